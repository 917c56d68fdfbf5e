// What order entry tells the trader about a trade command: the reason of a failure in words a
// trader can act on, and the ticket of a success. Pure functions, for every account family.
#pragma once

#include "base/core/json.h"
#include "trading/model/trade_result.h"

#include <QString>

namespace morvane {

inline const QString TRADE_DEFAULT_ERROR_TEXT = "Trade request could not be completed.";
inline const QString TRADE_BROKER_SYNCING_TEXT =
    "Broker data is still syncing. Please try again in a moment.";
inline const QString TRADE_PREPARING_TEXT =
    "Trade connection is still preparing. Please try again in a moment.";
inline const QString TRADE_SETTLING_TEXT =
    "Previous order is still settling. Please wait for broker confirmation.";

// Any shape: a text, a reply or error map, a JSON text, a list.
bool broker_time_error_is_transient(const Json& value);

// At most 180 characters; `fallback` when nothing can be read.
QString trade_user_error_message(const Json& value,
                                 const QString& fallback = TRADE_DEFAULT_ERROR_TEXT);
// A command that went out and whose fate is unknown may still fill: the trader is told to wait
// rather than to send it again, unless the gateway's own text says why the fate is unknown.
QString trade_user_error_message(const TradeError& error,
                                 const QString& fallback = TRADE_DEFAULT_ERROR_TEXT);

// Empty when the result names no ticket.
QString trade_result_ticket_text(const Json& value);

} // namespace morvane
