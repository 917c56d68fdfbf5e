#include "base/core/clock.h"
#include "base/core/trace.h"
#include "base/core/workers.h"
#include "data/storage/linked_account_repository.h"
#include "trading/accounts/account_labels.h"
#include "trading/accounts/broker_gateway_tester.h"
#include "trading/accounts/relay_probes.h"
#include "trading/accounts/remote_account_texts.h"
#include "trading/accounts/ui/account_form_parts.h"
#include "trading/accounts/ui/account_message_box.h"
#include "trading/accounts/ui/linked_account_tabs.h"
#include "trading/desktop_api/account_lists.h"
#include "trading/desktop_api/gateway_urls.h"
#include "trading/model/account_selection.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QUrl>
#include <QVBoxLayout>

namespace morvane {
namespace {

constexpr int ID_ROLE = Qt::UserRole;
constexpr int LINKED_READ_LIMIT = 50;
constexpr int REMOTE_LIMIT = 10;
constexpr int RUNTIME_READ_LIMIT = 200;
const QString TITLE = "Remote Account";

const QStringList ROWS{"Remote Account",
                       "Broker Server",
                       "Assigned Host / Slot",
                       "Website Status",
                       "Meta Trader Account Binding Status",
                       "Container"};

QString dash_or(const QString& text) {
    return text.trimmed().isEmpty() ? QString("-") : text.trimmed();
}

bool is_web_link(const QString& link) {
    const QString scheme = QUrl(link).scheme().toLower();
    return scheme == "http" || scheme == "https";
}

// What the status check does, on a worker.
struct StatusCheck {
    QString host;
    int port = 0;
    QString token;
    QString http_url;
    QString desktop_token;
    QString session_open_url;
    GatewayOpenRequest gateway;
    ProbeRequest probe;
    std::shared_ptr<BrokerGatewayTester> tester;

    ProbeResult run(const std::stop_token& stop) const {
        if (!session_open_url.isEmpty()) {
            if (!tester)
                return {.error = GATEWAY_NOT_CONNECTED_ERROR};
            const auto opened = tester->open_session(gateway, stop);
            if (!opened)
                return {.error = opened.error().message};
            return {.ok = true};
        }
        if (!http_url.isEmpty())
            return proxy_mt5_connect_probe_http(http_url, desktop_token, probe, stop);
        return proxy_mt5_connect_probe(host, port, token, probe, stop);
    }
};

} // namespace

RemoteAccountsTab::RemoteAccountsTab(LinkedAccountTabParts parts, QWidget* parent)
    : QWidget(parent), _parts(std::move(parts)) {
    const AccountTab frame =
        make_account_tab(this,
                         "Remote accounts are managed on the Morvane website. Use Refresh From "
                         "Site to sync your provisioned accounts. The Windows app only reports "
                         "and consumes the account state.",
                         "remoteAccountsList");
    _list = frame.list;
    QWidget* left = frame.left;
    QVBoxLayout* left_layout = frame.left_layout;
    QWidget* right = frame.right;
    _refresh = make_hand_button("Refresh From Site", left);
    left_layout->addWidget(_refresh);

    auto* right_layout = new QVBoxLayout(right);
    QFormLayout* form = make_account_form();
    for (const QString& row : ROWS) {
        QLabel* value = make_value_label(right);
        value->setMinimumHeight(24);
        value->setContentsMargins(0, 2, 0, 2);
        _values[row] = value;
        form->addRow(row, value);
        if (row == "Broker Server") {
            _email = new QLineEdit(right);
            _email->setPlaceholderText("Broker Email");
            _password = new QLineEdit(right);
            _password->setPlaceholderText("Broker Password");
            _password->setEchoMode(QLineEdit::Password);
            form->addRow("Broker Email", _email);
            form->addRow("Broker Password", _password);
            _email_row = form->labelForField(_email);
            _password_row = form->labelForField(_password);
        }
    }
    right_layout->addLayout(form);
    _status = add_account_status(
        right, right_layout, "Click Refresh From Site to load your provisioned remote accounts.");
    _open_page = make_hand_button("Open Remote Accounts Page", right);
    _check = make_hand_button("Check Status", right);
    _select = make_hand_button("Select This Account", right);
    auto* close = add_account_buttons(right, right_layout, {_open_page, _check, _select});

    connect(_refresh, &QPushButton::clicked, this, &RemoteAccountsTab::refresh_from_site);
    connect(_check, &QPushButton::clicked, this, &RemoteAccountsTab::check_status);
    connect(_select, &QPushButton::clicked, this, &RemoteAccountsTab::select_current);
    connect(_open_page, &QPushButton::clicked, this, &RemoteAccountsTab::open_remote_accounts_page);
    connect(_list, &QListWidget::itemDoubleClicked, this, &RemoteAccountsTab::select_current);
    connect(_list, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* item) { _on_item(item); });
    connect(close, &QPushButton::clicked, this, [this] {
        if (QWidget* dialog = window())
            dialog->close();
    });
    _clear_details();
    _set_status("Click Refresh From Site to load your provisioned remote accounts.");
    load_remote_list();
}

QString RemoteAccountsTab::status() const {
    return _status->text();
}

void RemoteAccountsTab::_set_status(const QString& text) {
    _status->setText(text);
}

void RemoteAccountsTab::load_remote_list() {
    auto accounts = _parts.linked_accounts.list_remote_accounts_cache(LINKED_READ_LIMIT);
    _accounts = accounts ? std::move(*accounts) : std::vector<Json>();
    if (_accounts.size() > REMOTE_LIMIT)
        _accounts.resize(REMOTE_LIMIT);
    QListWidgetItem* current = nullptr;
    {
        const QSignalBlocker blocker(_list);
        _list->clear();
        for (const Json& account : _accounts) {
            const std::int64_t id = first_integer(account, {"id"}).value_or(0);
            auto* item = new QListWidgetItem(format_trade_account_label(account), _list);
            item->setData(ID_ROLE, QVariant::fromValue<qlonglong>(id));
            const QString visual = remote_account_runtime_visual_state(account);
            if (visual == "container_disconnected") {
                item->setForeground(QColor("#FCA5A5"));
                item->setBackground(QColor("#5A1A1A"));
            } else if (visual == "mt5_not_connected") {
                item->setForeground(QColor("#FBBF24"));
                item->setBackground(QColor("#4A3210"));
            }
            if (_current_id && id == *_current_id)
                current = item;
        }
    }
    if (!current && _list->count() > 0)
        current = _list->item(0);
    if (current) {
        _list->setCurrentItem(current);
        _on_item(current);
    } else {
        _clear_details("No provisioned remote accounts are cached yet. Click Refresh From Site.");
    }
}

void RemoteAccountsTab::_clear_details(const QString& status) {
    _current_id.reset();
    _loaded = false;
    for (QString* value : {&_setup_url, &_token, &_http_url, &_session_open_url, &_broker_slug,
                           &_host, &_port_text, &_login, &_server})
        value->clear();
    for (auto& [row, label] : _values)
        label->clear();
    _email->clear();
    _password->clear();
    _set_status(status);
    for (QPushButton* button : {_open_page, _check, _select})
        button->setEnabled(false);
}

void RemoteAccountsTab::_on_item(QListWidgetItem* item) {
    const std::int64_t id = item ? item->data(ID_ROLE).toLongLong() : 0;
    const auto found = std::ranges::find_if(_accounts, [&](const Json& account) {
        return first_integer(account, {"id"}).value_or(0) == id;
    });
    if (id <= 0 || found == _accounts.end())
        return;
    const Json& account = *found;
    _current_id = id;
    _token = first_text(account, {"connection_token", "socket_token", "auth_token", "proxy_token"});
    _http_url = first_text(
        account, {"http_proxy_url", "trade_socket_url", "desktop_socket_url", "relay_url"});
    _session_open_url = first_text(account, {"broker_gateway_session_open_url"});
    _broker_slug = first_text(account, {"broker_slug"});
    QString host = first_text(account, {"proxy_host"});
    int port = static_cast<int>(first_integer(account, {"proxy_port"}).value_or(0));
    if (host.isEmpty() || port <= 0) {
        QString endpoint = first_text(account, {"proxy_endpoint"});
        if (endpoint.isEmpty())
            endpoint = first_text(account, {"ip_address"});
        const HostPort parsed = parse_host_port(endpoint);
        host = parsed.host;
        port = parsed.port;
    }
    _host = host;
    _port_text = host.isEmpty() ? QString() : QString::number(port > 0 ? port : DEFAULT_PROXY_PORT);
    _login = first_text(account, {"login", "account_number"});
    _server = first_text(account, {"server_name", "broker_server_name"});

    const QString website_status = first_text(account, {"status"}).toUpper();
    QString slot;
    const QString assigned = first_text(account, {"assigned_host_name"});
    const auto slot_no = first_integer(account, {"assigned_slot_no"}).value_or(0);
    slot = slot_no > 0 ? (assigned.isEmpty() ? "slot #" + QString::number(slot_no)
                                             : assigned + " / slot #" + QString::number(slot_no))
                       : assigned;
    const QString binding = format_remote_binding_status(account);
    _values["Remote Account"]->setText(format_trade_account_label(account));
    _values["Broker Server"]->setText(dash_or(_server));
    _values["Assigned Host / Slot"]->setText(dash_or(slot));
    _values["Website Status"]->setText(dash_or(website_status));
    _values["Meta Trader Account Binding Status"]->setText(binding);
    _values["Container"]->setText(dash_or(first_text(account, {"container_name"})));
    _password->clear();
    _email->setText(first_text(account, {"broker_email"}));
    _loaded = true;

    _setup_url = remote_dashboard_url(_parts.site_base);
    if (_setup_url.isEmpty())
        _setup_url = first_text(account, {"portal_url"});
    if (_setup_url.isEmpty())
        _setup_url = first_text(account, {"setup_url"});

    QString status =
        "Website status: " + dash_or(website_status) + ". MetaTrader binding: " + binding;
    const bool gateway = is_broker_gateway_account(account);
    if (gateway)
        status += " Broker gateway opens a server-owned mv_broker session for this account.";
    _email->setVisible(gateway);
    _password->setVisible(gateway);
    if (_email_row)
        _email_row->setVisible(gateway);
    if (_password_row)
        _password_row->setVisible(gateway);
    const QString visual = remote_account_runtime_visual_state(account);
    if (visual == "container_disconnected")
        status += " The remote container is not reachable right now.";
    else if (visual == "mt5_not_connected")
        status += " Use Open Remote Accounts Page to complete or repair the MetaTrader login.";
    if (!_setup_url.isEmpty()) {
        status += is_truthy(field(account, "has_vnc_setup"))
                      ? " If this is the first MT5 login, use Open Remote Accounts Page to finish "
                        "broker/server setup."
                      : " Use Open Remote Accounts Page to manage this account on the website.";
    }
    _set_status(status);
    _open_page->setEnabled(!_setup_url.isEmpty());
    const bool can_connect = is_truthy(field(account, "can_connect"));
    _check->setEnabled(can_connect);
    _select->setEnabled(can_connect);
}

void RemoteAccountsTab::refresh_from_site() {
    QString base = _parts.site_base.trimmed();
    while (base.endsWith('/'))
        base.chop(1);
    const QString token = _parts.desktop_token ? _parts.desktop_token().trimmed() : QString();
    if (base.isEmpty()) {
        _set_status("Morvane site base URL is not configured.");
        return;
    }
    if (token.isEmpty()) {
        _set_status("Desktop token is missing. Set your token first, then refresh again.");
        return;
    }
    if (_fetching)
        return;
    _fetching = true;
    for (QPushButton* button : {_refresh, _check, _select})
        button->setEnabled(false);
    _set_status("Fetching remote accounts from the website...");
    const AccountsRequest request{.site_base = base, .token = token};
    const GatewayUrls urls = _parts.gateway_urls;
    _parts.workers.run(
        this,
        [request, urls](std::stop_token stop) -> Result<AccountsFetchResult> {
            return fetch_remote_accounts_detailed(request, urls, stop);
        },
        [this, base](Result<AccountsFetchResult> answer) {
            _fetching = false;
            _refresh->setEnabled(true);
            AccountsFetchResult result;
            if (answer) {
                result = std::move(*answer);
            } else {
                result.base_url = base;
                result.error = answer.error().message;
            }
            if (result.ok) {
                // Told once the list is in the file, which may wait for another writer.
                const Result<int> queued = _parts.linked_accounts.replace_remote_accounts_cache(
                    result.items, [self = QPointer(this)](const Result<int>& stored) {
                        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, stored] {
                            if (self)
                                self->_fetched_accounts_stored(stored);
                        });
                    });
                if (!queued)
                    _fetched_accounts_stored(queued);
                return;
            }
            load_remote_list();
            const QString code = remote_support_code(result);
            _set_status("Could not sync remote accounts. Existing cached items were kept if "
                        "available. Support code: " +
                        code + ".");
            show_account_message(
                this, true, "Remote Accounts Sync", "Could not sync remote accounts.",
                remote_sync_reason(result) + "\nSupport code: " + code,
                build_remote_fetch_details(result, static_cast<int>(_accounts.size())));
        });
}

void RemoteAccountsTab::_fetched_accounts_stored(const Result<int>& stored) {
    load_remote_list();
    if (!stored) {
        const QString text = "Could not save the fetched accounts: " + stored.error().message;
        _set_status(text);
        show_account_message(this, true, "Remote Accounts Sync", text);
        return;
    }
    _set_status(QString("Loaded %1 remote account(s) from the website.").arg(*stored));
    Q_EMIT accounts_changed();
}

std::optional<RemoteAccountsTab::Target> RemoteAccountsTab::_validate() {
    Target target{.host = _host, .login = _login, .token = _token, .server = _server};
    bool is_number = true;
    target.port = _port_text.isEmpty() ? DEFAULT_PROXY_PORT : _port_text.toInt(&is_number);
    if (!is_number)
        target.port = 0;
    if (!_http_url.isEmpty()) {
        target.host = _http_url;
        if (target.port <= 0)
            target.port = 443;
    }
    if (!_session_open_url.isEmpty()) {
        target.host = _session_open_url;
        target.port = 443;
        target.token = _parts.desktop_token ? _parts.desktop_token().trimmed() : QString();
    }
    const auto refuse = [this](const QString& text) {
        show_account_message(this, true, TITLE, text);
        return std::nullopt;
    };
    if (target.host.isEmpty()) {
        return refuse("This remote account is not ready yet. Open the Remote Accounts page on "
                      "the website, then refresh from site.");
    }
    if (target.port < 1 || target.port > 65535) {
        return refuse("This remote account has an invalid connection status. Refresh from site "
                      "or contact support.");
    }
    if (target.login.isEmpty()) {
        return refuse("The remote account metadata is incomplete. Refresh from site or resolve "
                      "it on the website.");
    }
    if (target.token.isEmpty() && _http_url.isEmpty())
        return refuse("Remote account access is not ready. Refresh from site and try again.");
    if (!_session_open_url.isEmpty() && _broker_slug.isEmpty()) {
        return refuse("Broker gateway metadata is incomplete. Refresh from site or contact "
                      "support.");
    }
    if (target.server.isEmpty()) {
        return refuse("Broker server metadata is incomplete. Resolve the remote account on the "
                      "website, then refresh from site.");
    }
    return target;
}

void RemoteAccountsTab::check_status() {
    const auto target = _validate();
    if (!target || _checking || !_current_id)
        return;
    _checking = true;
    _check->setEnabled(false);
    _set_status(
        "Checking MetaTrader account binding. The first check can take up to 30 seconds...");
    const QString desktop_token =
        _parts.desktop_token ? _parts.desktop_token().trimmed() : QString();
    const QString instance =
        _parts.client_instance_id.isEmpty() ? QString("test") : _parts.client_instance_id + ":test";
    StatusCheck check{.host = target->host,
                      .port = target->port,
                      .token = target->token,
                      .http_url = _http_url,
                      .desktop_token = desktop_token,
                      .session_open_url = _session_open_url,
                      .gateway = {.session_open_url = _session_open_url,
                                  .client_token = desktop_token,
                                  .broker_slug = _broker_slug,
                                  .trading_account = target->login,
                                  .client_instance_id = instance,
                                  .broker_email = _email->text().trimmed(),
                                  .broker_password = _password->text()},
                      .probe = {.login = target->login,
                                .server = target->server,
                                .placeholder_password = _parts.probe_password},
                      .tester = _parts.gateway_tester};
    const std::int64_t id = *_current_id;
    _parts.workers.run(
        this, [check](std::stop_token stop) -> Result<ProbeResult> { return check.run(stop); },
        [this, id](Result<ProbeResult> answer) {
            _checking = false;
            const ProbeResult result =
                answer ? *answer : ProbeResult{.error = answer.error().message};
            const bool had_link = !_setup_url.isEmpty();
            if (result.ok) {
                _write_runtime_status(id, "connected", "connected",
                                      "MetaTrader account is connected.");
                _set_status("MetaTrader account is connected. This remote account is ready to "
                            "select.");
            } else {
                const RemoteProbeFailure failure = remote_probe_failure_status(result.error);
                _write_runtime_status(id, failure.container_status, failure.binding_status,
                                      failure.user_text + " Support code: " + failure.support_code);
                QString line = failure.user_text + " Support code: " + failure.support_code + ".";
                QString box = failure.user_text + "\n\nSupport code: " + failure.support_code;
                if (had_link) {
                    line +=
                        "\nUse Open Remote Accounts Page to review this account on the website.";
                    box +=
                        "\n\nUse Open Remote Accounts Page to review this account on the website.";
                }
                _set_status(line);
                show_account_message(this, true, "Remote Account Status", box);
            }
            _open_page->setEnabled(!_setup_url.isEmpty());
            const bool current = _current_id && _loaded;
            _check->setEnabled(current);
            _select->setEnabled(current);
        });
}

void RemoteAccountsTab::_write_runtime_status(std::int64_t id, const QString& container,
                                              const QString& binding, const QString& message) {
    if (id <= 0)
        return;
    // Only a whole list may be written back, since it replaces the cache.
    auto accounts = _parts.linked_accounts.list_remote_accounts_cache(RUNTIME_READ_LIMIT);
    if (!succeeded_or_traced("read the remote accounts", accounts))
        return;
    auto entry = std::ranges::find_if(*accounts, [&](const Json& account) {
        return first_integer(account, {"id"}).value_or(0) == id;
    });
    if (entry == accounts->end())
        return;
    (*entry)["remote_container_status"] = normalize_remote_runtime_status(container).toStdString();
    (*entry)["mt5_binding_status"] = normalize_remote_runtime_status(binding).toStdString();
    (*entry)["mt5_binding_message"] = message.trimmed().toStdString();
    (*entry)["last_binding_checked_at"] = _parts.clock.now();
    const bool stored =
        succeeded_or_traced("store the remote accounts",
                            _parts.linked_accounts.replace_remote_accounts_cache(*accounts));
    _current_id = id;
    load_remote_list();
    if (stored)
        Q_EMIT accounts_changed();
}

void RemoteAccountsTab::open_remote_accounts_page() {
    if (_setup_url.isEmpty()) {
        show_account_message(this, false, "Remote Accounts Page",
                             "No remote accounts page link is available yet.");
        return;
    }
    // A link from the site is opened only when it is a web page.
    const bool opened = is_web_link(_setup_url) && _parts.open_url && _parts.open_url(_setup_url);
    if (!opened) {
        show_account_message(this, false, "Remote Accounts Page",
                             "Open this remote accounts page in your browser:\n\n" + _setup_url);
    }
}

void RemoteAccountsTab::select_current() {
    if (_parts.disabled || !_current_id)
        return;
    if (!_validate())
        return;
    Q_EMIT selection_requested(make_morvane_remote_key(*_current_id));
}

} // namespace morvane
