#include "trading/accounts/account_policy.h"

namespace morvane {
namespace {

GateNotice notice_for(AccountsSection section, ReleaseGates gates) {
    if (section != AccountsSection::Demo && gates.remote_broker_disabled)
        return GateNotice::RemoteBrokerDisabled;
    if (section == AccountsSection::Remote && gates.remote_under_development)
        return GateNotice::RemoteUnderDevelopment;
    return GateNotice::None;
}

TradeAccountGatePlan selection_plan(AccountsSection section, ReleaseGates gates) {
    TradeAccountGatePlan plan = trade_accounts_manager_open_plan(section, gates);
    plan.fallback_to_morvane = !plan.allowed;
    return plan;
}

bool is_switched_off(const SelectedTradeAccount& selection, ReleaseGates gates) {
    return selection.requires_proxy() && gates.remote_broker_disabled;
}

} // namespace

QString gate_notice_text(GateNotice notice) {
    switch (notice) {
    case GateNotice::RemoteBrokerDisabled:
        return "Remote Account and Broker Account are temporarily disabled in this update.";
    case GateNotice::RemoteUnderDevelopment:
        return "Remote Accounts are under development in this release.";
    case GateNotice::None:
        break;
    }
    return {};
}

TradeAccountGatePlan remote_trade_account_selection_plan(ReleaseGates gates) {
    return selection_plan(AccountsSection::Remote, gates);
}

TradeAccountGatePlan broker_trade_account_selection_plan(ReleaseGates gates) {
    return selection_plan(AccountsSection::Broker, gates);
}

TradeAccountGatePlan trade_accounts_manager_open_plan(AccountsSection section, ReleaseGates gates) {
    const GateNotice notice = notice_for(section, gates);
    return {.allowed = notice == GateNotice::None, .notify = notice};
}

bool trade_accounts_dock_item_enabled(AccountsSection section, ReleaseGates gates) {
    return section == AccountsSection::Tarnix || notice_for(section, gates) == GateNotice::None;
}

bool trade_account_can_trade(const SelectedTradeAccount& selection, ReleaseGates gates) {
    return selection.can_trade() && !is_switched_off(selection, gates);
}

QString selected_trade_account_unavailable_message(const SelectedTradeAccount& selection,
                                                   ReleaseGates gates) {
    if (selection.is_morvane_data_only())
        return "Trading is disabled in 'Only data from morVane servers' mode.";
    if (selection.is_demo())
        return "Morvane Demo session is not ready.";
    if (is_switched_off(selection, gates))
        return gate_notice_text(GateNotice::RemoteBrokerDisabled);
    if (selection.is_broker())
        return "Broker gateway socket is not connected. Test and select the Broker account again.";
    if (selection.is_tarnix()) {
        return "Broker account setup is required. "
               "Add the TARNIX-Finance broker account from Trade Accounts.";
    }
    if (gates.remote_under_development)
        return gate_notice_text(GateNotice::RemoteUnderDevelopment);
    return "Trading is not available for the selected account.";
}

ResolvedSelection resolve_selected_trade_account_state(const QString& stored_key,
                                                       ReleaseGates gates) {
    const SelectedTradeAccount selection = parse_selected_trade_account_state(stored_key);
    if (is_switched_off(selection, gates))
        return {.should_persist = true, .reason = GateNotice::RemoteBrokerDisabled};
    return {.selection = selection};
}

TradeAccountKey selection_key_for_account_dock_sync(const QString& selected_key,
                                                    ReleaseGates gates) {
    return resolve_selected_trade_account_state(selected_key, gates).selection.key;
}

bool lacks_remote_session(const SelectedTradeAccount& selection, const TradeSessionId& session) {
    return selection.requires_proxy() && (session.trimmed().isEmpty() || is_demo_session(session));
}

QString remote_account_not_connected_message(const SelectedTradeAccount& selection) {
    if (selection.is_broker()) {
        return "Broker gateway socket is not connected. "
               "Open Broker Account, run Test & Add, then select the account again.";
    }
    return "Remote account is not connected to MetaTrader. Open the Remote Accounts page on the "
           "website, set the account there, then refresh from site.";
}

} // namespace morvane
