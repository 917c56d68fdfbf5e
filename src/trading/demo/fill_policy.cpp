/*
 * Tests live and stored bars against the prices of pending orders and against the stop-loss and
 * take-profit of positions. A live bar goes through order_fills or live_level_hit, and stored bars
 * through scan_order or scan_position. For positions, armed_times must run first, because its
 * result tells both checks which prices are too old to count. No state is kept here: a scan takes
 * a mark, returns the one to pass next time, and needs its bars oldest first.
 */
#include "trading/demo/fill_policy.h"

#include <algorithm>
#include <cmath>

namespace morvane::demo {
namespace {

// In milliseconds, so five minutes. It is the least gap between the clocks that is tolerated,
// however short the bar.
constexpr EpochMillis MIN_CLOCK_SKEW = 300'000;

// Half a point absorbs the noise of prices rounded to the symbol's digits.
bool at_or_above(double price, double level, double point) {
    return price >= level - point / 2;
}

// Negated, it means higher by more than half a point, which is how range_grew_toward_order uses
// it.
bool at_or_below(double price, double level, double point) {
    return price <= level + point / 2;
}

// The other kinds, buy limit and sell stop, wait for a fall. This one choice decides whether a
// bar's high or its low matters.
bool waits_for_a_rise(OrderKind kind) {
    return kind == OrderKind::BuyStop || kind == OrderKind::SellLimit;
}

bool reaches_order(const PendingOrderRow& order, double price, double point) {
    return waits_for_a_rise(order.kind) ? at_or_above(price, order.price, point)
                                        : at_or_below(price, order.price, point);
}

// The setup time is our clock's and the bar's start is the server's. They are compared only while
// the time of the push shows that the two clocks roughly agree.
bool whole_bar_follows_setup(const PendingOrderRow& order, const Tick& tick) {
    // For a one-minute bar the floor of 300,000 ms wins over 120,000, while an hourly bar allows
    // two hours. Stored bars are read with seen_at equal to their start, so this part of the test
    // holds for them. An order without a setup time never passes.
    const EpochMillis max_skew = std::max(MIN_CLOCK_SKEW, 2 * tick.bar_length);
    return order.time_setup_msc > 0 && order.time_setup_msc <= tick.bar_start &&
           std::abs(tick.seen_at - tick.bar_start) <= max_skew;
}

// For a baseline that had already reached the order: only an extreme more than half a point beyond
// the old one proves that the price came back after the setup.
bool range_grew_toward_order(const PendingOrderRow& order, const Tick& baseline, const Tick& tick,
                             double point) {
    return waits_for_a_rise(order.kind) ? !at_or_below(tick.high, baseline.high, point)
                                        : !at_or_above(tick.low, baseline.low, point);
}

// The binary search needs the bars sorted by their end. A bar that ends exactly at the given time
// is left out.
std::span<const Tick> bars_ending_after(std::span<const Tick> bars, EpochMillis time) {
    return {std::ranges::upper_bound(bars, time, {}, &Tick::bar_end), bars.end()};
}

EpochMillis armed_time(const Position& position, double level, double initial_level,
                       std::span<const LevelEvent> events, double LevelEvent::* from,
                       double LevelEvent::* to, double point) {
    if (level <= 0)
        return 0;
    // Without a matching event, a level that differs from the initial one counts from the last
    // update, and an unchanged one from the opening.
    EpochMillis armed = level_moved(initial_level, level, point)
                            ? std::max(position.time_msc, position.time_update_msc)
                            : position.time_msc;
    for (const LevelEvent& event : events) {
        // Events that moved only the other level are skipped. The last match wins, so events must
        // come oldest first. A stop-loss that went from 1.10 to 1.20 at time 100 and back to 1.10
        // at time 200 is armed from 200, although it equals the initial level again.
        if (level_moved(event.*from, event.*to, point) && !level_moved(event.*to, level, point))
            armed = event.time_msc;
    }
    return armed;
}

} // namespace

bool pending_trigger_from_range(const PendingOrderRow& order, const Tick& tick, double point) {
    return reaches_order(order, waits_for_a_rise(order.kind) ? tick.high : tick.low, point);
}

bool order_fills(const PendingOrderRow& order, const std::optional<Tick>& baseline,
                 const Tick& tick, double point) {
    // The current price needs no proof of its age, unlike the range below, which may hold prices
    // from before the order.
    if (reaches_order(order, tick.price, point))
        return true;
    if (!pending_trigger_from_range(order, tick, point))
        return false;
    if (whole_bar_follows_setup(order, tick))
        return true;
    // A baseline of another bar says nothing about what this bar had done before the setup, so the
    // range is not trusted.
    if (!baseline || tick.bar_start <= 0 || baseline->bar_start != tick.bar_start)
        return false;
    // A buy stop at 1.2000 fills on a high of 1.2005 if the baseline's high was 1.1990. If the
    // baseline's high was 1.2005 already, the same bar fills nothing.
    return !pending_trigger_from_range(order, *baseline, point) ||
           range_grew_toward_order(order, *baseline, tick, point);
}

OrderScan scan_order(const PendingOrderRow& order, const std::optional<Tick>& baseline,
                     EpochMillis mark, std::span<const Tick> stored_bars, double point) {
    // The span is fixed before the loop starts, so raising the mark inside it affects only the
    // next scan.
    for (const Tick& bar : bars_ending_after(stored_bars, std::max(mark, order.time_setup_msc))) {
        // Even the close of such a bar may be older than the order.
        const bool may_predate_order = bar.is_partial && bar.bar_start < order.time_setup_msc;
        // The mark moves to the bar's start, not its end, so this bar is read again next time,
        // when its range may have grown.
        if (may_predate_order || !pending_trigger_from_range(order, bar, point))
            mark = std::max(mark, bar.bar_start);
        else if (order_fills(order, baseline, bar, point))
            return {std::max(bar.bar_start, order.time_setup_msc), mark};
        else
            mark = bar.bar_end(); // It reached the price before the order existed.
    }
    return {std::nullopt, mark};
}

// A quarter of a point is less than any real step: with a point of 0.01, a change of 0.002 is no
// move and one of 0.01 is. The tiny floor keeps rounding noise from counting when the point is
// close to zero.
bool level_moved(double from, double to, double point) {
    return std::abs(to - from) > std::max(point / 4, 1e-12);
}

ArmedTimes armed_times(const Position& position, std::span<const LevelEvent> events, double point) {
    return {.sl = armed_time(position, position.sl, position.initial_sl, events,
                             &LevelEvent::old_sl, &LevelEvent::new_sl, point),
            .tp = armed_time(position, position.tp, position.initial_tp, events,
                             &LevelEvent::old_tp, &LevelEvent::new_tp, point)};
}

// A level of 0 means that none is set and is never reached. The order checks also call this with
// an entry price, to refuse levels that would be hit at once.
bool reaches_stop_loss(Side side, double sl, double price, double point) {
    return sl > 0 &&
           (side == Side::Buy ? at_or_below(price, sl, point) : at_or_above(price, sl, point));
}

bool reaches_take_profit(Side side, double tp, double price, double point) {
    return tp > 0 &&
           (side == Side::Buy ? at_or_above(price, tp, point) : at_or_below(price, tp, point));
}

std::optional<LevelHit> live_level_hit(const Position& position, ArmedTimes armed, const Tick& tick,
                                       double point) {
    // Only the current price is tested, never the bar's high and low, since those may be older
    // than the level.
    const EpochMillis time = tick.effective_time();
    if (time >= armed.sl && reaches_stop_loss(position.side, position.sl, tick.price, point))
        return LevelHit{position.sl, DealReason::StopLoss, time};
    if (time >= armed.tp && reaches_take_profit(position.side, position.tp, tick.price, point))
        return LevelHit{position.tp, DealReason::TakeProfit, time};
    return std::nullopt;
}

PositionScan scan_position(const Position& position, ArmedTimes armed, EpochMillis mark,
                           std::span<const Tick> stored_bars, double point) {
    const Side side = position.side;
    EpochMillis examined = mark;
    for (const Tick& bar : bars_ending_after(stored_bars, mark)) {
        const double worst = side == Side::Buy ? bar.low : bar.high;
        const double best = side == Side::Buy ? bar.high : bar.low;
        // The bar must start after the level was armed. A bar that was already running may owe its
        // extreme to earlier prices.
        const bool sl_hit =
            bar.bar_start > armed.sl && reaches_stop_loss(side, position.sl, worst, point);
        const bool tp_hit =
            bar.bar_start > armed.tp && reaches_take_profit(side, position.tp, best, point);
        // A buy with levels 1.10 and 1.20 and a bar from 1.09 to 1.21 ends here. Later bars are
        // not looked at, and the old mark is returned so that the same bars can be scanned again.
        if (sl_hit && tp_hit)
            return {.ambiguous = true, .mark = mark};
        if (sl_hit)
            return {.hit = LevelHit{position.sl, DealReason::StopLoss, bar.bar_start},
                    .mark = mark};
        if (tp_hit)
            return {.hit = LevelHit{position.tp, DealReason::TakeProfit, bar.bar_start},
                    .mark = mark};
        // As in scan_order, the mark stops at the start of the last bar, which will be examined
        // again.
        examined = std::max(examined, bar.bar_start);
    }
    return {.mark = examined};
}

} // namespace morvane::demo
