/*
 * Answers the command check from the account selection and the session controller, and applies to
 * them what a reconnect brings. It binds itself to the check for exactly its own lifetime, with
 * the selection as the context of posted calls. A reconnect reads view, offers its connection with
 * the generation seen there, and reports the outcome last. The members take no lock and rely on
 * running on the GUI thread.
 */
#include "trading/accounts/gateway_command_host.h"

#include "data/storage/linked_account_repository.h"
#include "trading/accounts/account_labels.h"
#include "trading/accounts/broker_session_controller.h"
#include "trading/accounts/live_book.h"
#include "trading/accounts/trade_account_selection.h"

namespace morvane {

SelectionCommandHost::SelectionCommandHost(SelectionCommandHostParts parts,
                                           std::shared_ptr<GatewayCommandCheck> check)
    : _parts(std::move(parts)), _check(std::move(check)) {
    _check->bind(&_parts.selection, this);
}

// Calls already queued find no host after this and do nothing.
SelectionCommandHost::~SelectionCommandHost() {
    _check->bind(nullptr, nullptr);
}

GatewayCommandView SelectionCommandHost::view() const {
    const AccountSelection& selection = _parts.selection;
    const std::int64_t account_id = selection.local_account_id();
    GatewayCommandView view{.broker_selected = selection.selection().is_broker(),
                            .selected_account_id = account_id,
                            .current = selection.connection(),
                            .attempt_in_flight = _parts.sessions.connect_in_flight() ||
                                                 _parts.sessions.recovery_in_flight(),
                            .generation = _parts.sessions.generation(),
                            .monitor_key = selection.monitor_account_key()};
    // A blank stream symbol leaves the default of the view, EURUSD, in place.
    if (const QString symbol = _parts.sessions.stream_symbol(account_id).trimmed();
        !symbol.isEmpty())
        view.stream_symbol = symbol;
    return view;
}

bool SelectionCommandHost::adopt_connection(const TradeConnectionContext& connection,
                                            std::int64_t generation) {
    const AccountSelection& selection = _parts.selection;
    // An equal generation is not enough: a connect in flight will bring its own connection, so
    // this one gives way.
    if (_parts.sessions.generation() != generation || _parts.sessions.connect_in_flight())
        return false;
    // Tested after the generation and before any change, so a declined connection leaves the
    // selection untouched.
    if (!selection.selection().is_broker() ||
        !_parts.sessions.session_result_wanted(generation, connection.account_id))
        return false;
    _parts.selection.set_connection(connection);
    _parts.sessions.reset_broker_gateway_reconnect_state();
    return true;
}

std::optional<GatewayAccountInputs> SelectionCommandHost::account_inputs(const Json& account,
                                                                         const QString& symbol) {
    return _parts.sessions.broker_gateway_account_inputs(account, symbol);
}

void SelectionCommandHost::clear_connection() {
    _parts.selection.set_connection({});
}

void SelectionCommandHost::show_reconnected(const GatewayReconnected& reconnected) {
    AccountSelection& selection = _parts.selection;
    // The panels are set even when updates are off, because a lacking clock concerns the session
    // itself.
    if (!reconnected.broker_time_error.isEmpty()) {
        // The monitors tell the new session's state, with what its broker clock lacks.
        GatewayStripStatus status =
            _parts.sessions.broker_gateway_current_status(reconnected.session);
        // A transient error is shown as a note, not as a danger, and a note already present is
        // kept.
        if (reconnected.broker_time_transient) {
            if (status.session_note.isEmpty())
                status.session_note = "Syncing broker time";
            status.session_danger = false;
            status.error_message.clear();
        } else {
            status.session_danger = true;
            status.error_message = reconnected.broker_time_error;
        }
        _parts.sessions.set_broker_gateway_monitor_panels(status);
    }
    // A lasting error ends here whatever update_ui says, so the account is not shown as connected
    // and no monitor start is requested.
    if (!reconnected.broker_time_error.isEmpty() && !reconnected.broker_time_transient) {
        _parts.book.set_last_error(reconnected.broker_time_error);
        selection.set_trade_connection_states(ServerStatus::Connected, ServerStatus::Disconnected);
        return;
    }
    if (!reconnected.update_ui)
        return;
    selection.update_remote_account_runtime_status(reconnected.account_id, "connected", "connected",
                                                   "MetaTrader account is connected.");
    selection.set_trade_connection_states(ServerStatus::Connected, ServerStatus::Connected);
    const auto cached = _parts.accounts.get_broker_account_cache(reconnected.account_id);
    // The title needs the cached account for its label; without it the old title stays, and the
    // monitors are still asked to start.
    if (cached && cached->has_value())
        selection.set_window_title(format_broker_account_label(**cached) + " -> Connected");
    Q_EMIT selection.monitor_start_requested();
}

} // namespace morvane
