/*
 * Turns a trade panel's state into a small JSON record and back, with `trade_type_name` used in
 * both directions, so a stored name reads back as the same type.
 */
#include "app/panel/trade_ui_state.h"

#include "base/core/json.h"
#include "base/core/text.h"

namespace morvane {

QString trade_type_name(TradeType type) {
    if (type == TradeType::Limit)
        return "limit";
    return type == TradeType::Stop ? "stop" : "market";
}

TradeUiState TradeUiState::from_json(const Json& record) {
    TradeUiState state;
    if (record.contains("open"))
        state.open = is_truthy(field(record, "open"));
    const QString name = trimmed_lower(as_text(field(record, "trade_type")));
    // Market needs no match: it is the default already, so an unknown name ends there too.
    for (const TradeType type : {TradeType::Limit, TradeType::Stop}) {
        if (name == trade_type_name(type))
            state.trade_type = type;
    }
    return state;
}

Json TradeUiState::to_json() const {
    return {{"open", open}, {"trade_type", trade_type_name(trade_type)}};
}

} // namespace morvane
