/*
 * Connects the broker sessions to the rest of the window: account selection and trade monitor get
 * their connector, chart panels their gateway monitor figures, and the live trades their polls and
 * error texts. The broker's clock gets two sources, a stream snapshot and a request through the
 * trade client, together with a scope describing the selected account. That scope is computed once
 * at the end of the wiring and again after each change of selection, connection or panels.
 */
#include "app/panel/ui/chart_panel.h"
#include "app/panel/ui/gateway_monitor.h"
#include "app/shell/ui/services.h"
#include "app/shell/ui/wiring/wiring.h"
#include "base/core/text.h"

namespace morvane {
namespace {

// What the broker's clock knows of the selection: set on the GUI thread whenever the selection,
// its connection or the primary chart changes, and read from there by workers.
void update_broker_time_scope(Services& s) {
    const SelectedTradeAccount& selected = s.trade_account.selection();
    // The scope is handed over as one complete value, so account, connection and chart symbol come
    // from the same moment. For an account that is not a broker's the key is left empty, while the
    // monitor key and the connection are filled in all the same.
    s.broker_time->set_scope(
        {.broker_selected = selected.is_broker(),
         .selected_account_key = selected.is_broker() ? selected.key : QString(),
         .monitor_key = s.trade_account.monitor_account_key(),
         .connection = s.trade_account.connection(),
         // The stream's snapshot is asked under the broker's name, as the stream was subscribed.
         .chart_symbol = s.broker_sessions.stream_symbol(s.trade_account.local_account_id()),
         .display_zone = s.settings.get_time_zone()});
}

// Narrows the session's figures to what the monitor takes. The 64-bit count is capped before the
// cast, so 3,000,000,000 becomes 2,147,483,647 on a platform with 32-bit int instead of wrapping
// to a negative number. The pulse text is reduced to a flag that is true when the text is not
// empty.
GatewayDelay delay_of(const GatewayTimingFigures& figures) {
    return {.delay_ms = double(figures.delay_ms),
            .count = int(std::min<std::int64_t>(figures.count, std::numeric_limits<int>::max())),
            .pulse = !figures.pulse.isEmpty()};
}

// Copies the texts and flags unchanged and passes each of the six timings through delay_of. A
// field added to the monitor's status has to be filled here as well, or the panels show its
// default.
GatewayMonitorStatus monitor_status_of(const GatewayMonitorValues& values) {
    return {.stream_line = values.stream_line,
            .command_line = values.command_line,
            .session = values.session,
            .session_note = values.session_note,
            .session_danger = values.session_danger,
            .stream_event = delay_of(values.timings.stream_event),
            .position_event = delay_of(values.timings.position_event),
            .snapshot = delay_of(values.timings.snapshot),
            .common = delay_of(values.timings.common),
            .command_api_ack = delay_of(values.timings.command_api_ack),
            .command_first_response = delay_of(values.timings.command_first_response),
            .broker_offset_text = values.broker_offset_text,
            .broker_time_text = values.broker_time_text,
            .broker_utc_text = values.broker_utc_text,
            .broker_time_missing = values.broker_time_missing,
            .error_message = values.error_message};
}

// The monitor of every open chart panel shows the selected session; each panel on its own, so
// that one that fails leaves the others showing.
void wire_gateway_monitors(Services& s) {
    QObject::connect(&s.broker_sessions, &BrokerSessionController::monitor_values_changed,
                     &s.broker_sessions, [&s](const GatewayMonitorValues& values) {
                         // Converted once, ahead of the loop, so that all panels get the same
                         // figures.
                         const GatewayMonitorStatus status = monitor_status_of(values);
                         for (ChartPanel* panel : s.panels.all())
                             if (panel)
                                 guarded_call("show the gateway monitor", [&] {
                                     panel->gateway_monitor().set_broker_gateway_monitor_status(
                                         status);
                                 });
                     });
    // Clearing goes through the same guarded loop, so a panel that throws while hiding its monitor
    // does not leave the later ones with figures of a session that is gone.
    QObject::connect(&s.broker_sessions, &BrokerSessionController::monitor_cleared,
                     &s.broker_sessions, [&s] {
                         for (ChartPanel* panel : s.panels.all())
                             if (panel)
                                 guarded_call("hide the gateway monitor", [&] {
                                     panel->gateway_monitor().clear_broker_gateway_monitor_status();
                                 });
                     });
    QObject::connect(&s.broker_sessions, &BrokerSessionController::live_poll_requested,
                     &s.live_trades, [&s] { s.live_trades.schedule_live_trades_poll(true); });
    // A connect that went through learns which symbols the account trades.
    QObject::connect(&s.broker_sessions, &BrokerSessionController::connect_finished,
                     &s.tradable_symbols, [&s](bool succeeded) {
                         // After a failed connect nothing is fetched, and the symbols cached
                         // earlier are left as they are.
                         if (succeeded)
                             s.tradable_symbols.refresh_remote_symbols_cache_async(
                                 s.symbol_account);
                     });
    QObject::connect(&s.broker_sessions, &BrokerSessionController::live_trades_error, &s.live_book,
                     [&s](const QString& message) {
                         // The message is stored before the notification, so that whoever redraws
                         // on the change already reads the new text.
                         s.live_book.set_last_error(message);
                         s.live_book.notify_changed();
                     });
}

} // namespace

// The connectors are set before the first scope is computed at the end. The two gateway hooks
// depend on the release switch, while the clock's sources and the scope updates are set up either
// way.
void wire_broker_sessions(Services& s) {
    s.trade_account.set_connector(&s.broker_sessions);
    s.trade_monitor_errors.set_connector(&s.broker_sessions);
    s.trade_monitor_errors.set_connect_in_flight(
        [&s] { return s.broker_sessions.connect_in_flight(); });
    wire_gateway_monitors(s);
    s.trade_history.set_broker_clock(&s.history_broker_clock);
    // With broker accounts off no gateway session exists, and the monitor keeps to its polls.
    if (!s.gates.remote_broker_disabled) {
        s.live_trades.set_gateway(&s.live_gateway);
        s.trade_monitor_errors.set_gateway_recovery(&s.live_gateway);
    }
    // The lambda keeps its own copy of the sessions pointer. A snapshot that is not ok gives an
    // empty JSON object, so the clock can tell that the stream has no time without handling an
    // error.
    s.broker_time->set_snapshot_source([sessions = s.gateway_sessions](
                                           const TradeSessionId& session, const QString& symbol) {
        const StreamSnapshotCopy copy = sessions->broker_gateway_stream_snapshot(session, symbol);
        return copy.ok ? copy.state.broker_time_context : Json::object();
    });
    s.broker_time->set_broker_time_request(
        [&client = s.trade_client](const TradeConnectionContext& connection) {
            return client.broker_time(connection, true);
        });

    // One lambda serves all four signals and recomputes the whole scope, so it does not matter
    // which of them comes first or whether several follow one action. The account selection is the
    // context object in each connection, which makes Qt run the update in that object's thread
    // even if a signal is emitted from another.
    const auto update = [&s] { update_broker_time_scope(s); };
    QObject::connect(&s.trade_account, &AccountSelection::selection_changed, &s.trade_account,
                     update);
    QObject::connect(&s.trade_account, &AccountSelection::connection_changed, &s.trade_account,
                     update);
    // A panel opened or selected can change the primary chart, and with it the symbol whose stream
    // snapshot is asked for.
    QObject::connect(&s.panels, &OpenPanels::opened, &s.trade_account, update);
    QObject::connect(&s.panels, &OpenPanels::selection_changed, &s.trade_account, update);
    // The signals tell only of later changes, so the present state is set once by hand.
    update();
}

} // namespace morvane
