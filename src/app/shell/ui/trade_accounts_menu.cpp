/*
 * Keeps the account menu in step with the cached accounts and the selection. A refresh drops the
 * old entries, reads the caches, applies the release gates, adds new entries and hands the same
 * accounts to the dock. After that it either just updates the check marks and announces the
 * selection, or lets _reapply() select the persisted account again, with the data-only source as
 * the fallback. Choosing an entry calls AccountSelection, whose signals lead back here.
 */
#include "app/shell/ui/trade_accounts_menu.h"

#include "app/shell/ui/menus.h"
#include "app/shell/ui/window_commands.h"
#include "base/core/guarded_call.h"
#include "base/core/trace.h"
#include "data/storage/demo_account_repository.h"
#include "data/storage/linked_account_repository.h"
#include "trading/accounts/account_labels.h"
#include "trading/accounts/cached_accounts.h"
#include "trading/accounts/trade_account_selection.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSignalBlocker>

namespace morvane {

TradeAccountsMenu::TradeAccountsMenu(const Menus& menus, WindowCommands& commands,
                                     AccountSelection& selection,
                                     DemoAccountRepository& demo_accounts,
                                     LinkedAccountRepository& linked_accounts)
    : _menus(menus),
      _commands(commands),
      _selection(selection),
      _demo_accounts(demo_accounts),
      _linked_accounts(linked_accounts) {
    connect(&_selection, &AccountSelection::selection_changed, this,
            [this](const SelectedTradeAccount& selected) {
                sync_trade_accounts_menu_checks(selected.key);
            });
    // Passes false, so a changed list of accounts does not select the account anew.
    connect(&_selection, &AccountSelection::accounts_changed, this,
            [this] { refresh_trade_accounts_menu(false); });
}

void TradeAccountsMenu::refresh_trade_accounts_menu(bool reapply_selection) {
    for (QAction* action : _actions) {
        // Taken out at once, because the deletion below waits for the event loop and old entries
        // would stand beside the new ones until then.
        if (_menus.trade_accounts)
            _menus.trade_accounts->removeAction(action);
        // Choosing an entry can lead to a refresh through accounts_changed, so the action may
        // still be emitting its signal and must not be deleted on the spot.
        action->deleteLater();
    }
    _actions.clear();

    const CachedAccounts accounts = read_cached_accounts(_demo_accounts, _linked_accounts);
    const auto& [demo, remote, broker] = accounts;
    // The two gates act differently: remote_broker_disabled keeps the entries but greys them out
    // with their commands, while remote_under_development leaves the remote entries out of the
    // menu.
    const ReleaseGates gates = _selection.gates();
    const bool off = gates.remote_broker_disabled;
    _commands.action(Command::RemoteAccounts)->setEnabled(!off);
    _commands.action(Command::BrokerAccounts)->setEnabled(!off);

    // Collected with or without a menu, since _reapply() uses the numbers to tell whether a demo
    // account still exists.
    QStringList demo_numbers;
    if (QMenu* menu = _menus.trade_accounts) {
        const auto add = [&](const QString& label, const TradeAccountKey& key, bool enabled,
                             std::function<void()> select) {
            auto* action = new QAction(label, menu);
            action->setCheckable(true);
            guarded_call("set an account entry", [&] {
                // The key is what the check marks and _reapply() later compare to find the entry
                // of an account.
                action->setData(key);
                if (_menus.trade_accounts_group)
                    _menus.trade_accounts_group->addAction(action);
                action->setEnabled(enabled);
            });
            // The choice runs long after the loops below have ended, which is why their lambdas
            // hold the number or id by value.
            connect(action, &QAction::triggered, this, [select = std::move(select)] {
                guarded_call("select a trade account", select);
            });
            menu->addAction(action);
            _actions.push_back(action);
        };
        for (const CachedDemoAccount& account : demo) {
            // An account number of " 1001 " is used as "1001" in the entry, the key and the list;
            // a blank one gets no entry.
            const QString number = account.account_no.trimmed();
            if (number.isEmpty())
                continue;
            demo_numbers << number;
            add(format_demo_account_label(account), make_morvane_demo_key(number), true,
                [this, number] { _selection.select_demo(number); });
        }
        if (!gates.remote_under_development) {
            for (const Json& account : remote) {
                // A missing id becomes 0 and is skipped like a negative one, since only positive
                // ids name an account here.
                const std::int64_t id = first_integer(account, {"id"}).value_or(0);
                if (id > 0) {
                    add(format_trade_account_label(account), make_morvane_remote_key(id), !off,
                        [this, id] { _selection.select_remote(id); });
                }
            }
        }
        for (const Json& account : broker) {
            const std::int64_t id = first_integer(account, {"id"}).value_or(0);
            if (id > 0) {
                add(format_broker_account_label(account), make_broker_account_key(id), !off,
                    [this, id] { _selection.select_broker(id); });
            }
        }
    } else {
        for (const CachedDemoAccount& account : demo)
            demo_numbers << account.account_no.trimmed();
    }

    // Runs without a menu too, as the dock shows the accounts on its own.
    if (_refresh_dock)
        guarded_call("refresh the accounts dock", [&] { _refresh_dock(accounts); });
    const TradeAccountKey key = _selection.get_selected_trade_account_state();
    const SelectedTradeAccount persisted = parse_selected_trade_account_state(key);
    if (!reapply_selection) {
        guarded_call("check the selected account",
                     [&] { sync_trade_accounts_menu_checks(persisted.key); });
        // Announces the unchanged selection again for listeners that depend on the accounts. The
        // constructor's connection hears it as well and sets the check marks once more; it starts
        // no refresh, so this does not loop.
        Q_EMIT _selection.selection_changed(_selection.selection());
        return;
    }
    _reapply(persisted, demo_numbers);
}

void TradeAccountsMenu::_reapply(const SelectedTradeAccount& persisted,
                                 const QStringList& demo_numbers) {
    const ReleaseGates gates = _selection.gates();
    // Tells whether the menu has an entry for the persisted account, and checks it if so. The
    // blocker keeps setChecked() from emitting toggled().
    const auto check_without_signals = [&] {
        for (QAction* action : _actions) {
            if (action->data().toString() == persisted.key) {
                const QSignalBlocker blocker(action);
                action->setChecked(true);
                return true;
            }
        }
        return false;
    };
    // Comes first, so a closed gate sends a remote or broker account to the data-only source
    // before anything is looked up.
    if (persisted.requires_proxy() && gates.remote_broker_disabled) {
        _selection.select_morvane();
    } else if (persisted.is_morvane_data_only()) {
        _selection.select_morvane();
    } else if (persisted.is_demo()) {
        // Both sides must match exactly; the collected numbers are trimmed.
        if (demo_numbers.contains(persisted.account_no)) {
            check_without_signals();
            _selection.select_demo(persisted.account_no);
        } else {
            _selection.select_morvane();
        }
    } else if (persisted.is_broker() || persisted.is_remote()) {
        if (persisted.is_remote() && persisted.local_account_id <= 0) {
            _selection.select_morvane();
            return;
        }
        // Selects the fallback first and then tells the user why, which the other fallbacks in
        // this method do not do.
        if (persisted.is_remote() && gates.remote_under_development) {
            _selection.select_morvane();
            _selection.notify_trade_account_gate(GateNotice::RemoteUnderDevelopment);
            return;
        }
        bool present = check_without_signals();
        // No entry does not mean no account, as there may be no menu at all, so the cache is asked
        // before giving up.
        if (!present) {
            const auto cached =
                persisted.is_broker()
                    ? _linked_accounts.get_broker_account_cache(persisted.local_account_id)
                    : _linked_accounts.get_remote_account_cache(persisted.local_account_id);
            // Two questions in one: whether the read succeeded and whether it found an account. A
            // failed read counts as not found.
            present = cached && cached->has_value();
        }
        if (!present)
            _selection.select_morvane();
        else if (persisted.is_broker())
            _selection.select_broker(persisted.local_account_id);
        else
            _selection.select_remote(persisted.local_account_id);
    } else if (persisted.is_tarnix()) {
        _selection.select_tarnix_placeholder();
    } else {
        _selection.select_morvane();
    }
}

void TradeAccountsMenu::sync_trade_accounts_menu_checks(const TradeAccountKey& selected_key) {
    const QString key = selected_key.trimmed();
    for (QAction* action : _actions) {
        // The marks follow the selection here, so setting them must not look like a change made by
        // the user.
        const QSignalBlocker blocker(action);
        // An entry without data reads as an empty string and would match an empty key without the
        // first test.
        action->setChecked(!key.isEmpty() && action->data().toString().trimmed() == key);
    }
    // This action belongs to the window commands and is not in _actions, so the loop above does
    // not reach it.
    QAction* data_only = _commands.action(Command::DataOnlyAccount);
    const QSignalBlocker blocker(data_only);
    data_only->setChecked(key == MORVANE_DATA_ONLY_KEY);
}

} // namespace morvane
