// The accounts manager's remote and broker tabs: remote accounts that the site provisioned, synced
// and checked here, and broker accounts that the user enters, tested through the gateway.
#pragma once

#include "base/core/json.h"
#include "base/core/result.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace morvane {

class BrokerGatewayTester;
class Clock;
class GatewayUrls;
class LinkedAccountRepository;
class Workers;

struct LinkedAccountTabParts {
    LinkedAccountRepository& linked_accounts;
    Workers& workers;
    const Clock& clock;
    const GatewayUrls& gateway_urls;
    QString site_base;
    std::function<QString()> desktop_token;
    QString client_instance_id;
    QString probe_password;
    // Null until the gateway connection is built: gateway tests then fail.
    std::shared_ptr<BrokerGatewayTester> gateway_tester;
    // Opens a link in the browser; false when it did not.
    std::function<bool(const QString& url)> open_url;
    // The release switch: nothing here is selected while it is on.
    bool disabled = false;
    // A broker account passed Test/Add and was saved.
    std::function<void(std::int64_t account_id)> test_add_passed;
};

class RemoteAccountsTab : public QWidget {
    Q_OBJECT

public:
    RemoteAccountsTab(LinkedAccountTabParts parts, QWidget* parent);

    void remember(std::optional<std::int64_t> id) { _current_id = id; }
    void load_remote_list();
    void refresh_from_site();
    void check_status();
    void select_current();
    void open_remote_accounts_page();

    QListWidget& list() const { return *_list; }
    QString status() const;

Q_SIGNALS:
    void accounts_changed();
    void selection_requested(const QString& key);

private:
    struct Target {
        QString host;
        int port = 0;
        QString login;
        QString token;
        QString server;
    };
    // Shows how storing the accounts fetched from the site went.
    void _fetched_accounts_stored(const Result<int>& stored);
    std::optional<Target> _validate();
    void _clear_details(const QString& status = "No remote account selected.");
    void _on_item(QListWidgetItem* item);
    void _write_runtime_status(std::int64_t id, const QString& container, const QString& binding,
                               const QString& message);
    void _set_status(const QString& text);

    LinkedAccountTabParts _parts;
    std::vector<Json> _accounts;
    std::optional<std::int64_t> _current_id;
    bool _loaded = false;
    QString _setup_url;
    QString _token;
    QString _http_url;
    QString _session_open_url;
    QString _broker_slug;
    QString _host;
    QString _port_text;
    QString _login;
    QString _server;
    bool _fetching = false;
    bool _checking = false;

    QListWidget* _list;
    QPushButton* _refresh;
    QPushButton* _open_page;
    QPushButton* _check;
    QPushButton* _select;
    QLabel* _status;
    std::map<QString, QLabel*> _values;
    QLineEdit* _email;
    QLineEdit* _password;
    QWidget* _email_row;
    QWidget* _password_row;
};

class BrokerAccountsTab : public QWidget {
    Q_OBJECT

public:
    BrokerAccountsTab(LinkedAccountTabParts parts, QWidget* parent);

    void remember(std::optional<std::int64_t> id) { _current_id = id; }
    void load_broker_list();
    void new_form();
    void test_and_add();
    void select_current();
    void delete_current();

    QListWidget& list() const { return *_list; }
    QLineEdit& account_number() const { return *_account; }
    QString status() const;

Q_SIGNALS:
    void accounts_changed();
    void selection_requested(const QString& key);

private:
    std::optional<Json> _validated_record();
    void _on_item(QListWidgetItem* item);

    LinkedAccountTabParts _parts;
    std::optional<std::int64_t> _current_id;
    bool _testing = false;

    QListWidget* _list;
    QPushButton* _delete;
    QPushButton* _test;
    QPushButton* _select;
    QLineEdit* _server_field;
    QComboBox* _broker;
    QLineEdit* _account;
    QLineEdit* _username;
    QLineEdit* _password;
    QLabel* _status;
};

} // namespace morvane
