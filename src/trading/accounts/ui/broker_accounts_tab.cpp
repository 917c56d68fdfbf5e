#include "base/core/clock.h"
#include "base/core/trace.h"
#include "base/core/workers.h"
#include "data/storage/linked_account_repository.h"
#include "trading/accounts/account_labels.h"
#include "trading/accounts/broker_gateway_tester.h"
#include "trading/accounts/ui/account_form_parts.h"
#include "trading/accounts/ui/account_message_box.h"
#include "trading/accounts/ui/linked_account_tabs.h"
#include "trading/desktop_api/gateway_urls.h"
#include "trading/desktop_api/session_open.h"
#include "trading/model/account_selection.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace morvane {
namespace {

constexpr int ID_ROLE = Qt::UserRole;
constexpr int BROKER_LIMIT = 200;
const QString TITLE = "Broker Account";
const QString NEW_FORM_STATUS = "Enter broker account no, then click Test & Add.";

} // namespace

BrokerAccountsTab::BrokerAccountsTab(LinkedAccountTabParts parts, QWidget* parent)
    : QWidget(parent), _parts(std::move(parts)) {
    const AccountTab frame =
        make_account_tab(this,
                         "Broker accounts are stored locally in this Windows app. Test & Add "
                         "creates an mv_broker session and verifies the secure stream/command "
                         "sockets.",
                         "brokerAccountsList");
    _list = frame.list;
    QWidget* left = frame.left;
    QVBoxLayout* left_layout = frame.left_layout;
    QWidget* right = frame.right;
    auto* new_button = make_hand_button("New", left);
    _delete = make_hand_button("Delete", left);
    auto* left_buttons = new QHBoxLayout;
    left_buttons->addWidget(new_button);
    left_buttons->addWidget(_delete);
    left_layout->addLayout(left_buttons);

    auto* right_layout = new QVBoxLayout(right);
    QFormLayout* form = make_account_form();
    const QString public_base = _parts.gateway_urls.public_http_base();
    _server_field = new QLineEdit(right);
    _server_field->setPlaceholderText(public_base);
    _broker = new QComboBox(right);
    for (const SupportedBroker& broker : list_supported_brokers(_parts.gateway_urls))
        _broker->addItem(broker.name, broker.slug);
    _account = new QLineEdit(right);
    _account->setPlaceholderText("Account no");
    _username = new QLineEdit(right);
    _username->setPlaceholderText("broker-username");
    _password = new QLineEdit(right);
    _password->setPlaceholderText("broker-password");
    _password->setEchoMode(QLineEdit::Password);
    form->addRow("Morvane broker server", _server_field);
    form->addRow("Broker", _broker);
    form->addRow("Account no", _account);
    form->addRow("broker-username", _username);
    form->addRow("broker-password", _password);
    right_layout->addLayout(form);
    _status = add_account_status(right, right_layout, NEW_FORM_STATUS);
    _test = make_hand_button("Test && Add", right);
    _select = make_hand_button("Select This Account", right);
    auto* close = add_account_buttons(right, right_layout, {_test, _select});

    const auto fill_server = [this] {
        if (_server_field->text().trimmed().isEmpty()) {
            _server_field->setText(_parts.gateway_urls.normalize_broker_gateway_http_base(
                _parts.gateway_urls.default_session_open_url(), WhenEmpty::UsePublicGateway));
        }
    };
    connect(_broker, &QComboBox::currentIndexChanged, this, fill_server);
    fill_server();
    connect(new_button, &QPushButton::clicked, this, &BrokerAccountsTab::new_form);
    connect(_delete, &QPushButton::clicked, this, &BrokerAccountsTab::delete_current);
    connect(_test, &QPushButton::clicked, this, &BrokerAccountsTab::test_and_add);
    connect(_select, &QPushButton::clicked, this, &BrokerAccountsTab::select_current);
    connect(_list, &QListWidget::itemDoubleClicked, this, &BrokerAccountsTab::select_current);
    connect(_list, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* item) { _on_item(item); });
    connect(close, &QPushButton::clicked, this, [this] {
        if (QWidget* dialog = window())
            dialog->close();
    });
    load_broker_list();
}

QString BrokerAccountsTab::status() const {
    return _status->text();
}

void BrokerAccountsTab::load_broker_list() {
    const auto accounts = _parts.linked_accounts.list_broker_accounts_cache(BROKER_LIMIT);
    QListWidgetItem* current = nullptr;
    {
        const QSignalBlocker blocker(_list);
        _list->clear();
        if (accounts) {
            for (const Json& account : *accounts) {
                const std::int64_t id = first_integer(account, {"id"}).value_or(0);
                auto* item = new QListWidgetItem(format_broker_account_label(account), _list);
                item->setData(ID_ROLE, QVariant::fromValue<qlonglong>(id));
                if (_current_id && id == *_current_id)
                    current = item;
            }
        }
    }
    if (!current && _list->count() > 0)
        current = _list->item(0);
    if (current) {
        _list->setCurrentItem(current);
        _on_item(current);
    } else {
        new_form();
    }
}

void BrokerAccountsTab::new_form() {
    _current_id.reset();
    _broker->setCurrentIndex(0);
    _account->clear();
    _username->clear();
    _password->clear();
    _server_field->setText(_parts.gateway_urls.public_http_base());
    _status->setText(NEW_FORM_STATUS);
    _select->setEnabled(false);
    _delete->setEnabled(false);
}

void BrokerAccountsTab::_on_item(QListWidgetItem* item) {
    const std::int64_t id = item ? item->data(ID_ROLE).toLongLong() : 0;
    const auto cached = id > 0 ? _parts.linked_accounts.get_broker_account_cache(id)
                               : Result<std::optional<Json>>(std::nullopt);
    if (!cached || !cached->has_value()) {
        new_form();
        return;
    }
    const Json& account = **cached;
    _current_id = id;
    const int broker = _broker->findData(first_text(account, {"broker_slug"}));
    if (broker >= 0)
        _broker->setCurrentIndex(broker);
    _account->setText(first_text(account, {"account_number", "login"}));
    _username->setText(first_text(account, {"broker_username", "broker_email"}));
    _password->setText(as_text(field(account, "broker_password")));
    _server_field->setText(_parts.gateway_urls.normalize_broker_gateway_http_base(
        first_text(account, {"broker_gateway_session_open_url"}), WhenEmpty::UsePublicGateway));
    const QString state = first_text(account, {"connection_status", "status"});
    const QString error = first_text(account, {"last_error"});
    _status->setText(state.isEmpty()
                         ? QString("Saved locally. Click Select This Account to reconnect, or "
                                   "Test & Add to verify again.")
                         : "Last status: " + state + (error.isEmpty() ? QString() : " - " + error));
    _select->setEnabled(true);
    _delete->setEnabled(true);
}

std::optional<Json> BrokerAccountsTab::_validated_record() {
    const QString base = _parts.gateway_urls.normalize_broker_gateway_http_base(
        _server_field->text(), WhenEmpty::UsePublicGateway);
    const QString open_url =
        _parts.gateway_urls.normalize_broker_gateway_session_open_url({}, base);
    if (base.isEmpty() || open_url.isEmpty()) {
        show_account_message(this, true, TITLE, "Morvane broker server is required.");
        return std::nullopt;
    }
    const QString number = _account->text().trimmed();
    if (number.isEmpty()) {
        show_account_message(this, true, TITLE, "Account no is required.");
        return std::nullopt;
    }
    const SupportedBroker broker =
        get_supported_broker(_parts.gateway_urls, _broker->currentData().toString());
    const QString user = _username->text().trimmed();
    const QString password = _password->text();
    return Json{{"id", _current_id.value_or(0)},
                {"broker_slug", broker.slug.toStdString()},
                {"broker_name", broker.name.toStdString()},
                {"broker_gateway_url", base.toStdString()},
                {"broker_gateway_session_open_url", open_url.toStdString()},
                {"account_number", number.toStdString()},
                {"login", number.toStdString()},
                {"broker_username", user.toStdString()},
                {"broker_email", user.toStdString()},
                {"broker_password", password.toStdString()},
                {"password", password.toStdString()},
                {"display_name", (number + " / " + broker.name).toStdString()},
                {"socket_transport", "broker_gateway_wss"}};
}

void BrokerAccountsTab::test_and_add() {
    auto record = _validated_record();
    if (!record || _testing)
        return;
    _testing = true;
    _test->setEnabled(false);
    _select->setEnabled(false);
    _status->setText("Creating mv_broker session and testing stream/command sockets...");
    const GatewayOpenRequest request{
        .session_open_url = first_text(*record, {"broker_gateway_session_open_url"}),
        .client_token = _parts.desktop_token ? _parts.desktop_token().trimmed() : QString(),
        .broker_slug = first_text(*record, {"broker_slug"}),
        .trading_account = first_text(*record, {"account_number"}),
        .client_instance_id =
            (_parts.client_instance_id.isEmpty() ? QString("test")
                                                 : _parts.client_instance_id + ":test"),
        .broker_email = first_text(*record, {"broker_username"}),
        .broker_password = as_text(field(*record, "broker_password"))};
    std::shared_ptr<BrokerGatewayTester> tester = _parts.gateway_tester;
    _parts.workers.run(
        this,
        [request, tester](std::stop_token stop) -> Result<GatewayTestResult> {
            if (!tester)
                return GatewayTestResult{.error = GATEWAY_NOT_CONNECTED_ERROR};
            return tester->test_sockets(request, stop);
        },
        [this, record = std::move(*record)](Result<GatewayTestResult> answer) mutable {
            _testing = false;
            _test->setEnabled(true);
            const GatewayTestResult result =
                answer ? *answer : GatewayTestResult{.error = answer.error().message};
            if (!result.ok) {
                const QString error = result.error.isEmpty() ? QString("error") : result.error;
                _status->setText("Broker gateway test failed: " + error);
                show_account_message(this, true, TITLE,
                                     "Could not establish the secure broker socket.\n\n" + error);
                _select->setEnabled(_current_id.has_value());
                return;
            }
            if (!result.facts.manager_server.isEmpty())
                record["server_name"] = result.facts.manager_server.toStdString();
            record["connection_status"] = "connected";
            record["last_error"] = "";
            record["last_checked_at"] = _parts.clock.now();
            const Result<std::int64_t> id =
                _parts.linked_accounts.upsert_broker_account_cache(record);
            if (!id || *id <= 0) {
                show_account_message(this, true, TITLE,
                                     "The broker account could not be saved locally.");
                return;
            }
            _current_id = *id;
            if (_parts.test_add_passed)
                _parts.test_add_passed(*id);
            load_broker_list();
            Q_EMIT accounts_changed();
            _status->setText(
                "Broker socket test passed. Account was saved and will be selected now.");
            Q_EMIT selection_requested(make_broker_account_key(*id));
        });
}

void BrokerAccountsTab::select_current() {
    if (_parts.disabled || !_current_id)
        return;
    Q_EMIT selection_requested(make_broker_account_key(*_current_id));
}

void BrokerAccountsTab::delete_current() {
    if (!_current_id)
        return;
    const Result<bool> deleted = _parts.linked_accounts.delete_broker_account_cache(*_current_id);
    if (!succeeded_or_traced("delete a broker account", deleted) || !*deleted)
        return;
    _current_id.reset();
    load_broker_list();
    Q_EMIT accounts_changed();
}

} // namespace morvane
