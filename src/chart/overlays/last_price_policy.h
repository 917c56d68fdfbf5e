// Decides what the last-price line shows, and the countdown to the candle's close beneath it.
#pragma once

#include "chart/canvas/chart_appearance.h"
#include "chart/series/candle.h"
#include "chart/series/price_format.h"

#include <QColor>
#include <QString>
#include <optional>

namespace morvane {

// A price from outside, such as a broker's bid, that stands in for the last close.
struct LastPriceOverride {
    double price = 0.0;
    QString text;                // empty: the price as the axis writes it
    std::optional<QColor> color; // not set: that of the last candle

    bool operator==(const LastPriceOverride&) const = default;
};

struct LastPriceState {
    double price = 0.0;
    QString price_text;
    QColor color;
};

LastPriceState last_price_line_state_plan(const Candle& last,
                                          const std::optional<LastPriceOverride>& outside,
                                          const ChartAppearance& appearance,
                                          const PriceFormat& format);

struct CountdownFacts {
    EpochSeconds now = 0;
    EpochSeconds bar_time = 0;
    EpochSeconds timeframe_seconds = 0;
    // Not set when the bars came from a load, which counts as fresh.
    std::optional<EpochSeconds> last_live_update;
};

// Empty when the feed has gone quiet: a countdown would then promise a candle that may not come.
QString last_price_countdown_text_plan(const CountdownFacts& facts);

// "mm:ss", or "hh:mm:ss" when hours are shown and there are any.
QString format_last_price_remaining_time(EpochSeconds seconds, bool show_hours);

} // namespace morvane
