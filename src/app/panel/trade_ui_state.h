// What a chart's trade panel remembers, and what it reports when Sell or Buy is pressed.
#pragma once

#include "base/core/json_fwd.h"
#include "base/core/time_units.h"
#include "trading/model/trade_codes.h"

#include <QString>
#include <optional>

namespace morvane {

enum class TradeType { Market, Limit, Stop };

QString trade_type_name(TradeType type); // "market", "limit" or "stop"

struct TradeUiState {
    bool open = true;
    TradeType trade_type = TradeType::Market;

    // Whatever is missing or unknown takes its default.
    static TradeUiState from_json(const Json& record);
    Json to_json() const;

    bool operator==(const TradeUiState&) const = default;
};

// The newest price that a chart has shown, with the open time of its bar.
struct LastPrice {
    double price = 0.0;
    EpochSeconds time = 0;

    bool operator==(const LastPrice&) const = default;
};

struct TradePanelAction {
    QString symbol;
    Side side = Side::Buy;
    double volume = 0.0;
    TradeType trade_type = TradeType::Market;
    // Absent until the chart has shown a bar of this symbol.
    std::optional<LastPrice> chart_price;

    bool operator==(const TradePanelAction&) const = default;
};

} // namespace morvane
