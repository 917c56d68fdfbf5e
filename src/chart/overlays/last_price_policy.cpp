/*
 * Works out the text, price and colour of the last-price line, and the time left in the current
 * candle. Both are computed purely from their arguments, with the clock passed in as a fact. The
 * countdown first tests how fresh the feed is, then hands the remaining seconds to the formatter.
 */
#include "chart/overlays/last_price_policy.h"

#include "base/core/text.h"

#include <algorithm>

namespace morvane {
namespace {

constexpr EpochSeconds FEED_FRESH_SECONDS = 5;

} // namespace

LastPriceState last_price_line_state_plan(const Candle& last,
                                          const std::optional<LastPriceOverride>& outside,
                                          const ChartAppearance& appearance,
                                          const PriceFormat& format) {
    const QColor movement =
        last.close >= last.open ? appearance.up_color() : appearance.down_color();
    if (!outside)
        return {last.close, format.text(last.close), movement};
    return {outside->price, text_or(outside->text, format.text(outside->price)),
            outside->color.value_or(movement)};
}

QString last_price_countdown_text_plan(const CountdownFacts& facts) {
    const EpochSeconds length = facts.timeframe_seconds;
    if (length <= 0 || facts.bar_time <= 0)
        return {};
    // Without a live update the age of the feed counts as 0, so bars from a load pass the
    // freshness tests.
    const EpochSeconds updated = facts.last_live_update.value_or(facts.now);
    EpochSeconds close = facts.bar_time + length;

    if (facts.now < close) {
        if (facts.now - updated > FEED_FRESH_SECONDS)
            return {};
    } else {
        // The next candle's first tick is late. Count on for it only briefly, and only if the feed
        // was alive at the close.
        const EpochSeconds overdue = facts.now - close;
        if (close - updated > FEED_FRESH_SECONDS + 1 || overdue > FEED_FRESH_SECONDS)
            return {};
        // Moves to the first close after now. With a length of 3 and 5 seconds overdue, it adds (5
        // / 3 + 1) * 3 = 6, which leaves 1 second.
        close += (overdue / length + 1) * length;
    }
    return format_last_price_remaining_time(close - facts.now, length >= SECONDS_PER_HOUR);
}

QString format_last_price_remaining_time(EpochSeconds seconds, bool show_hours) {
    const EpochSeconds total = std::max<EpochSeconds>(seconds, 0);
    const EpochSeconds hours = total / SECONDS_PER_HOUR;
    const QString rest = format_text("{:02}:{:02}", total % SECONDS_PER_HOUR / SECONDS_PER_MINUTE,
                                     total % SECONDS_PER_MINUTE);
    // With hours shown, 3725 seconds give "01:02:05" and 125 give "02:05".
    return show_hours && hours > 0 ? format_text("{:02}:{}", hours, rest) : rest;
}

} // namespace morvane
