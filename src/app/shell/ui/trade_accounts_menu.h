// The hidden Trade Accounts menu: one checkable entry per cached account, mirroring the selection.
// Its refresh also redraws the Accounts dock and, where the accounts may have changed, selects the
// stored account again, which connects it.
#pragma once

#include "trading/model/account_selection.h"

#include <QObject>
#include <functional>
#include <vector>

class QAction;

namespace morvane {

class AccountSelection;
class DemoAccountRepository;
class LinkedAccountRepository;
class WindowCommands;
struct CachedAccounts;
struct Menus;

class TradeAccountsMenu : public QObject {
    Q_OBJECT

public:
    TradeAccountsMenu(const Menus& menus, WindowCommands& commands, AccountSelection& selection,
                      DemoAccountRepository& demo_accounts,
                      LinkedAccountRepository& linked_accounts);

    // The Accounts dock, once it exists. It is given the caches as the menu read them.
    void set_dock_refresh(std::function<void(const CachedAccounts&)> refresh) {
        _refresh_dock = std::move(refresh);
    }

    void refresh_trade_accounts_menu(bool reapply_selection = true);
    void sync_trade_accounts_menu_checks(const TradeAccountKey& selected_key);

private:
    void _reapply(const SelectedTradeAccount& persisted, const QStringList& demo_numbers);

    const Menus& _menus;
    WindowCommands& _commands;
    AccountSelection& _selection;
    DemoAccountRepository& _demo_accounts;
    LinkedAccountRepository& _linked_accounts;
    std::function<void(const CachedAccounts&)> _refresh_dock;
    std::vector<QAction*> _actions;
};

} // namespace morvane
