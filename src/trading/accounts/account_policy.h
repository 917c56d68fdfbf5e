// What the release switch lets the user do with each kind of trade account, and what is said when
// it does not.
#pragma once

#include "trading/model/account_selection.h"
#include "trading/model/release_gates.h"
#include "trading/model/trade_session.h"

namespace morvane {

enum class GateNotice { None, RemoteBrokerDisabled, RemoteUnderDevelopment };
QString gate_notice_text(GateNotice notice);

struct TradeAccountGatePlan {
    bool allowed = true;
    bool fallback_to_morvane = false; // Select the data-only source instead.
    GateNotice notify = GateNotice::None;

    bool operator==(const TradeAccountGatePlan&) const = default;
};

// A part of the accounts manager, and of the accounts dock.
enum class AccountsSection { Demo, Remote, Broker, Tarnix };

TradeAccountGatePlan remote_trade_account_selection_plan(ReleaseGates gates);
TradeAccountGatePlan broker_trade_account_selection_plan(ReleaseGates gates);
TradeAccountGatePlan trade_accounts_manager_open_plan(AccountsSection section, ReleaseGates gates);
// For the section's accounts and for its entry that opens the manager.
bool trade_accounts_dock_item_enabled(AccountsSection section, ReleaseGates gates);

bool trade_account_can_trade(const SelectedTradeAccount& selection, ReleaseGates gates);
QString selected_trade_account_unavailable_message(const SelectedTradeAccount& selection,
                                                   ReleaseGates gates);

// Where the chosen account is kept, in `app_state`.
inline const QString SELECTED_TRADE_ACCOUNT_STATE_KEY = "trade_accounts.selected";

// The selection that a stored key stands for at start.
struct ResolvedSelection {
    SelectedTradeAccount selection;
    bool should_persist = false; // The stored key was refused: store `selection.key` in its place.
    GateNotice reason = GateNotice::None;
};
ResolvedSelection resolve_selected_trade_account_state(const QString& stored_key,
                                                       ReleaseGates gates);

// The entry to highlight in the accounts dock.
TradeAccountKey selection_key_for_account_dock_sync(const QString& selected_key,
                                                    ReleaseGates gates);

// True for a remote or broker account that has no session of its own. A demo session left over from
// an earlier selection must not take its trades.
bool lacks_remote_session(const SelectedTradeAccount& selection, const TradeSessionId& session);
QString remote_account_not_connected_message(const SelectedTradeAccount& selection);

} // namespace morvane
