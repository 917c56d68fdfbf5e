// The manager in which the trader fetches demo accounts from the site and picks the one to trade
// with. It never switches accounts itself: it names the chosen account and closes.
#pragma once

#include "base/core/time_units.h"
#include "trading/accounts/ui/linked_account_tabs.h"

#include <QDialog>
#include <functional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;

namespace morvane {

class Clock;
class DemoAccountRepository;
class Workers;
struct AccountsFetchResult;

struct TradeAccountsDialogParts {
    DemoAccountRepository& demo_accounts;
    Workers& workers;
    const Clock& clock;
    QString site_base;
    std::function<QString()> desktop_token;
    Millis fetch_timeout = 12s;
    // The remote and broker tabs; without them those tabs stay closed.
    std::optional<LinkedAccountTabParts> linked;
};

class TradeAccountsDialog : public QDialog {
    Q_OBJECT

public:
    TradeAccountsDialog(TradeAccountsDialogParts parts, QWidget* parent,
                        const QString& initial_section = "remote",
                        bool disable_remote_broker_accounts = false);

    void set_current_selection_key(const QString& key);

    // For tests: the demo tab's parts.
    QListWidget& demo_list() const { return *_demo_list; }
    QPushButton& fetch_button() const { return *_fetch; }
    QString demo_status() const;
    // Null without the parts that they need.
    RemoteAccountsTab* remote_tab() const { return _remote; }
    BrokerAccountsTab* broker_tab() const { return _broker; }

    void fetch_demo_accounts();
    void select_current_demo_account();

Q_SIGNALS:
    void accounts_changed();
    void selection_requested(const QString& key);

private:
    // Each page is made where the tab widget keeps its pages, `pages`.
    QWidget* _build_demo_tab(QWidget* pages);
    QWidget* _build_disabled_tab(QWidget* pages, const QString& hint);
    void _load_demo_list();
    void _clear_demo_details();
    void _on_demo_item(QListWidgetItem* item);
    void _on_demo_fetched(const AccountsFetchResult& result);
    void _message(bool warning, const QString& title, const QString& text,
                  const QString& informative = {}, const QString& details = {});

    TradeAccountsDialogParts _parts;
    QString _initial_section;
    bool _remote_broker_disabled;
    QString _current_demo_account_no;
    bool _demo_fetching = false;

    QTabWidget* _tabs;
    RemoteAccountsTab* _remote = nullptr;
    BrokerAccountsTab* _broker = nullptr;
    QLabel* _title_hint;
    QListWidget* _demo_list;
    QPushButton* _fetch;
    QPushButton* _select_demo;
    QLabel* _demo_status;
    QLabel* _name;
    QLabel* _email;
    QLabel* _number;
    QLabel* _margin;
    QLabel* _leverage;
    QLabel* _fetched_at;
};

// The text that the details of a message box show of a demo fetch.
QString build_demo_fetch_details(const AccountsFetchResult& result, std::optional<int> cached);

} // namespace morvane
