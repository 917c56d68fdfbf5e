#include "app/shell/ui/services.h"
#include "app/shell/ui/wiring/wiring.h"
#include "base/core/text.h"

namespace morvane {
namespace {

// What the broker's clock knows of the selection: set on the GUI thread whenever the selection,
// its connection or the primary chart changes, and read from there by workers.
void update_broker_time_scope(Services& s) {
    const SelectedTradeAccount& selected = s.trade_account.selection();
    s.broker_time->set_scope(
        {.broker_selected = selected.is_broker(),
         .selected_account_key = selected.is_broker() ? selected.key : QString(),
         .monitor_key = s.trade_account.monitor_account_key(),
         .connection = s.trade_account.connection(),
         .chart_symbol = text_or(s.panels.primary_chart_symbol().trimmed(), "EURUSD"),
         .display_zone = s.settings.get_time_zone()});
}

} // namespace

void wire_broker_sessions(Services& s) {
    s.trade_account.set_connector(&s.broker_sessions);
    s.trade_monitor_errors.set_connector(&s.broker_sessions);
    s.trade_monitor_errors.set_connect_in_flight(
        [&s] { return s.broker_sessions.connect_in_flight(); });
    s.broker_time->set_snapshot_source([sessions = s.gateway_sessions](
                                           const TradeSessionId& session, const QString& symbol) {
        const StreamSnapshotCopy copy = sessions->broker_gateway_stream_snapshot(session, symbol);
        return copy.ok ? copy.state.broker_time_context : Json::object();
    });
    s.broker_time->set_broker_time_request(
        [&client = s.trade_client](const TradeConnectionContext& connection) {
            return client.broker_time(connection, true);
        });

    const auto update = [&s] { update_broker_time_scope(s); };
    QObject::connect(&s.trade_account, &AccountSelection::selection_changed, &s.trade_account,
                     update);
    QObject::connect(&s.trade_account, &AccountSelection::connection_changed, &s.trade_account,
                     update);
    QObject::connect(&s.panels, &OpenPanels::opened, &s.trade_account, update);
    QObject::connect(&s.panels, &OpenPanels::selection_changed, &s.trade_account, update);
    update();
}

} // namespace morvane
