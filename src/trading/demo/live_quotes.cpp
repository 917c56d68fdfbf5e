/*
 * Turns pushed bars into ticks and keeps the newest one for each symbol, whichever timeframe it
 * came from. Only an accepted push replaces the tick and counts toward the warm-up that
 * for_market_actions waits for, whereas latest returns a tick from the first push on.
 */
#include "trading/demo/live_quotes.h"

#include "base/core/text.h"
#include "data/market/price.h"
#include "data/market/timeframe.h"

#include <algorithm>

namespace morvane::demo {
namespace {

constexpr int WARMUP_PUSHES = 2;

double positive_or(double value, double fallback) {
    return is_price(value) ? value : fallback;
}

// The last trade comes first, then the close, then the middle of bid and ask. A result of 0 makes
// push ignore the bar.
double price_of(const CandlePayload& bar) {
    const double mid = bar.bid > 0 && bar.ask > 0 ? (bar.bid + bar.ask) / 2 : 0;
    return positive_or(bar.last, positive_or(bar.close, positive_or(mid, 0)));
}

Tick tick_of(const CandlePayload& bar, const QString& timeframe) {
    const double price = price_of(bar);
    const double close = positive_or(bar.close, price);
    const double open = positive_or(bar.open, close);
    // High and low are widened to hold the open, the close and the price, so that a bar with
    // missing or late extremes still has a consistent range.
    return {.price = price,
            .high = std::max({positive_or(bar.high, price), open, close, price}),
            .low = std::min({positive_or(bar.low, price), open, close, price}),
            // `time_msc` may be the time of the last quote within the bar.
            .bar_start = bar.time > 0 ? bar.time * 1000 : bar.time_msc,
            .bar_length = bar_length_of(timeframe),
            .quoted_at = bar.time_msc > 0 ? bar.time_msc : bar.time * 1000};
}

} // namespace

EpochMillis bar_length_of(const QString& timeframe) {
    constexpr int UNKNOWN_LENGTH = 1'000'000'000;
    // Multiplied as EpochMillis, since the unknown length comes to 10^12 ms, too much for a 32-bit
    // int.
    return EpochMillis{1000} * parse_timeframe_seconds(timeframe, UNKNOWN_LENGTH);
}

bool LiveQuotes::push(const QString& symbol, const QString& timeframe, const CandlePayload& bar,
                      EpochMillis now) {
    const QString code = trimmed_upper(timeframe);
    Tick tick = tick_of(bar, code);
    if (symbol.isEmpty() || tick.price <= 0)
        return false;

    // A longer bar opened earlier without being older, so times compare only within a timeframe.
    Quote& quote = _quotes[symbol];
    EpochMillis& newest = quote.newest_by_timeframe[code];
    // After a one-minute quote of 10:30, an hourly bar that ends at 11:00 is accepted and one that
    // ended at 10:00 is not.
    const bool superseded = tick.quoted_at < newest ||
                            (code != quote.timeframe && tick.bar_end() <= quote.tick.quoted_at);
    if (tick.quoted_at > 0 && superseded)
        return false;

    // If the clock steps back, time still advances: after 5000, a push at 4000 is seen at 5001.
    tick.seen_at = now < quote.tick.seen_at ? quote.tick.seen_at + 1 : now;
    newest = tick.quoted_at;
    quote.tick = tick;
    quote.timeframe = code;
    ++quote.warmup_count;
    return true;
}

std::optional<Tick> LiveQuotes::latest(const QString& symbol) const {
    const auto found = _quotes.find(symbol);
    return found == _quotes.end() ? std::nullopt : std::optional(found->second.tick);
}

std::optional<Tick> LiveQuotes::for_market_actions(const QString& symbol) const {
    const auto found = _quotes.find(symbol);
    if (found == _quotes.end() || found->second.warmup_count < WARMUP_PUSHES)
        return std::nullopt;
    return found->second.tick;
}

} // namespace morvane::demo
