// Every trade command, and the fields of those that change the book.
#pragma once

#include "trading/commands/trade_transport.h"
#include "trading/model/trade_requests.h"

namespace morvane {

namespace trade_command {

inline constexpr TradeCommand CONNECT{
    .name = "mt5.connect", .tcp_timeout = 10s, .empty_reply_error = "empty response from proxy"};
inline constexpr TradeCommand ACCOUNT_INFO{.name = "account.info"};
inline constexpr TradeCommand BROKER_TIME{.name = "broker.time", .http_timeout = 20s};
inline constexpr TradeCommand SYMBOLS_TRADEABLE{.name = "symbols.tradeable", .tcp_timeout = 10s};
inline constexpr TradeCommand SYMBOLS_LIST{.name = "symbols.list", .tcp_timeout = 10s};
inline constexpr TradeCommand SYMBOL_TICK{.name = "symbol.tick"};
inline constexpr TradeCommand SYMBOL_INFO{.name = "symbol.info"};
inline constexpr TradeCommand SYMBOL_COSTS{
    .name = "symbol.costs", .http_timeout = 60s, .tcp_timeout = 20s};
inline constexpr TradeCommand POSITIONS_LIST{.name = "positions.list",
                                             .unexplained_error = "proxy error"};
inline constexpr TradeCommand ORDERS_PENDING{.name = "orders.pending"};
inline constexpr TradeCommand HISTORY_GET{
    .name = "history.get", .http_timeout = 60s, .tcp_timeout = 30s};
inline constexpr TradeCommand ORDER_CREATE{.name = "order.create", .has_client_request_id = true};
inline constexpr TradeCommand POSITION_CREATE_MAGIC{.name = "position.create.magic",
                                                    .has_client_request_id = true};
inline constexpr TradeCommand ORDER_MODIFY{.name = "order.modify", .tcp_timeout = 20s};
inline constexpr TradeCommand ORDER_CANCEL{.name = "order.cancel", .tcp_timeout = 20s};
inline constexpr TradeCommand POSITION_MODIFY{.name = "position.modify",
                                              .empty_reply_error = "error"};
inline constexpr TradeCommand POSITION_CLOSE{.name = "position.close",
                                             .http_timeout = 60s,
                                             .tcp_timeout = 20s,
                                             .empty_reply_error = "error"};

} // namespace trade_command

inline const QString SYMBOL_REQUIRED = "symbol is required";
inline const QString ORDER_TICKET_REQUIRED = "order ticket is required";

// Each fails when the request is unfit to send. A number that is not finite must never go out:
// JSON would write it as null, which means "unchanged" or "all of it".
Result<Json> command_fields(const OrderRequest& order);
Result<Json> command_fields(const MagicOrderRequest& order);
Result<Json> command_fields(const PendingOrderChange& change);
Result<Json> command_fields(const PendingOrderCancel& request);
Result<Json> command_fields(const PositionChange& change);
Result<Json> command_fields(const PositionClose& request);

// Holds "symbol" in upper case, unless that is blank.
Json symbol_fields(const QString& symbol);

bool is_positive_amount(double value);

} // namespace morvane
