// The Accounts dock's content: the data-only source and the cached demo, remote and broker
// accounts, each group with the entry that opens the manager on its section. A pick goes to the
// account selection; the tree always shows the selection as its selected row.
#pragma once

#include "base/theming/theme_mode.h"
#include "trading/accounts/cached_accounts.h"

#include <QWidget>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace morvane {

class AccountSelection;
class DemoAccountRepository;
class LinkedAccountRepository;

class AccountsDockView : public QWidget {
    Q_OBJECT

public:
    AccountsDockView(AccountSelection& selection, DemoAccountRepository& demo_accounts,
                     LinkedAccountRepository& linked_accounts, ThemeMode theme,
                     QWidget* parent = nullptr);

    // Reads the account caches and shows them.
    void refresh_trade_accounts_dock();
    // Shows the caches as the caller has just read them. The rows are kept, and a new theme draws
    // them again without reading the store.
    void show_trade_accounts(CachedAccounts accounts);
    void sync_trade_accounts_dock_selection();
    void apply_theme(ThemeMode theme);

    QTreeWidget& tree() const { return *_tree; }
    QString hint_text() const;
    // Every row that a pick acts on, in tree order.
    std::vector<QTreeWidgetItem*> leaf_items() const;

private:
    void _draw();
    void _on_selection_changed();

    AccountSelection& _selection;
    DemoAccountRepository& _demo_accounts;
    LinkedAccountRepository& _linked_accounts;
    ThemeMode _theme;
    CachedAccounts _accounts;
    QTreeWidget* _tree;
    QLabel* _hint;
    bool _syncing = false;
};

} // namespace morvane
