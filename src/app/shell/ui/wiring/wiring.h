// One function for each feature, which connects it to the others, binds its commands and adds its
// steps to the shutdown. None of them starts anything.
#pragma once

namespace morvane {

struct Services;

void wire_window(Services& s);
void wire_data_servers(Services& s);
void wire_feeds(Services& s);
void wire_loading(Services& s);
void wire_workspace(Services& s);
void wire_tool_templates(Services& s);
void wire_chart_sync(Services& s);
void wire_preferences(Services& s);
void wire_symbols(Services& s);
void wire_status(Services& s);
void wire_alerts(Services& s);
void wire_replay(Services& s);
void wire_trade_account(Services& s);
void wire_live_trades(Services& s);
void wire_demo_engine(Services& s);
void wire_quote_lines(Services& s);
void wire_trade_marks(Services& s);
void wire_trade_history(Services& s);
void wire_updates(Services& s);
void wire_support(Services& s);
void wire_broker_gateway(Services& s);
void wire_broker_sessions(Services& s);
void wire_order_entry(Services& s);
void wire_trade_lines(Services& s);
void wire_pending_orders(Services& s);

} // namespace morvane
