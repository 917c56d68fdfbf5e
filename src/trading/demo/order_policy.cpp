/*
 * Checks requests to open, change or close against a symbol's spec and the market price, and
 * returns the record to store or an error. Nothing is written here, and a change to a position is
 * returned as an event instead of being applied. Prices and volumes are rounded before they are
 * compared, so the checks see the values that will be kept. Level checks share their half-point
 * tolerance with the fill rules, so a level that would trigger immediately is refused.
 */
#include "trading/demo/order_policy.h"

#include "base/core/numbers.h"
#include "base/core/text.h"
#include "data/market/price.h"
#include "trading/demo/fill_policy.h"

#include <algorithm>
#include <cmath>

namespace morvane::demo {
namespace {

// In milliseconds, so seven seconds.
constexpr EpochMillis DUPLICATE_WINDOW = 7000;
const QString INVALID_STOPS = "invalid stops";

struct Levels {
    double sl;
    double tp;
};

// A level that is no price is refused: reading it as 0 would silently take a stop-loss away.
Result<Levels> rounded_levels(double sl, double tp, const DemoSymbolSpec& spec) {
    // The finite check is needed besides the sign checks, because NaN compares false with
    // everything and would pass them. Zero is allowed and means no level.
    if (!std::isfinite(sl) || !std::isfinite(tp) || sl < 0 || tp < 0)
        return fail(INVALID_STOPS);
    return Levels{spec.round_price(sl), spec.round_price(tp)};
}

QString order_comment(const OrderRequest& request) {
    return text_or(request.comment.trimmed(), DEFAULT_ORDER_COMMENT);
}

Result<> check_entry_side(const PendingOrderRow& order, const DemoSymbolSpec& spec,
                          double market_price) {
    const bool below = order.kind == OrderKind::BuyLimit || order.kind == OrderKind::SellStop;
    // Positive when the entry lies on the side that its kind requires. A buy limit at 1.0990 with
    // the market at 1.1000 gives 0.0010.
    const double distance = below ? market_price - order.price : order.price - market_price;
    // An entry at the market price, or within half a point of it, is refused, since order_fills
    // would treat it as reached already.
    if (distance > spec.point / 2)
        return {};
    return fail(format_text(
        "{} entry must be {} current {} ({})",
        order_kind_name(order.kind).toUpper().replace('_', ' '), below ? "below" : "above",
        side_of(order.kind) == Side::Buy ? "Ask" : "Bid", fixed_text(market_price, spec.digits)));
}

// A level on the wrong side of the entry would close the position at once, for a false profit.
Result<PendingOrderRow> with_levels(PendingOrderRow order, double sl, double tp,
                                    const DemoSymbolSpec& spec) {
    const auto levels = rounded_levels(sl, tp, spec);
    const Side side = side_of(order.kind);
    // The levels are measured from the entry and not from the market, because the position will
    // open at the entry.
    if (!levels || reaches_stop_loss(side, levels->sl, order.price, spec.point) ||
        reaches_take_profit(side, levels->tp, order.price, spec.point))
        return fail(INVALID_STOPS);
    order.sl = levels->sl;
    order.tp = levels->tp;
    return order;
}

} // namespace

Error market_not_active(const QString& symbol) {
    return {"Live market data is not active for " + symbol};
}

Result<Position> plan_market_order(const OrderRequest& request, const DemoSymbolSpec& spec,
                                   double market_price) {
    if (market_price <= 0)
        return fail("market price is not available");
    // A level that the request leaves out becomes 0, which is no level.
    const auto levels = rounded_levels(request.sl.value_or(0), request.tp.value_or(0), spec);
    if (!levels)
        return fail(levels.error());

    const Side side = side_of(request.kind);
    // A level equal to the entry is refused as well, since it counts as reached.
    if (reaches_stop_loss(side, levels->sl, market_price, spec.point)) {
        return fail(side == Side::Buy ? "for BUY, stop loss must be below entry"
                                      : "for SELL, stop loss must be above entry");
    }
    if (reaches_take_profit(side, levels->tp, market_price, spec.point)) {
        return fail(side == Side::Buy ? "for BUY, take profit must be above entry"
                                      : "for SELL, take profit must be below entry");
    }
    // Times and initial levels keep their defaults here. armed_times depends on them, so they must
    // be set before the position is scanned.
    return Position{{.symbol = spec.symbol,
                     .side = side,
                     .volume = spec.quantize_volume(request.volume),
                     .price_open = market_price,
                     .sl = levels->sl,
                     .tp = levels->tp,
                     .magic = MAGIC,
                     .comment = order_comment(request)}};
}

Result<PendingOrderRow> plan_pending_order(const OrderRequest& request, const DemoSymbolSpec& spec,
                                           double market_price) {
    // A missing price becomes 0 and is refused below. The setup time is not filled in, although
    // repeats_order compares it.
    const PendingOrderRow order{.symbol = spec.symbol,
                                .kind = request.kind,
                                .volume = spec.quantize_volume(request.volume),
                                .price = spec.round_price(request.price.value_or(0)),
                                .magic = MAGIC,
                                .comment = order_comment(request)};
    if (!is_price(order.price))
        return fail("entry price is required");
    if (const auto checked = check_entry_side(order, spec, market_price); !checked)
        return fail(checked.error());
    return with_levels(order, request.sl.value_or(0), request.tp.value_or(0), spec);
}

// Both orders need their setup times. For an order set up at 20,000 ms, an earlier one of 13,000
// is still within the window and one of 12,999 is not. Volumes may differ by a quarter of a step
// and prices by half a point, so rounding noise does not hide a repeat.
bool repeats_order(const PendingOrderRow& order, const PendingOrderRow& earlier,
                   const DemoSymbolSpec& spec) {
    const auto same_price = [&](double a, double b) { return std::abs(a - b) <= spec.point / 2; };
    return earlier.time_setup_msc >= order.time_setup_msc - DUPLICATE_WINDOW &&
           earlier.symbol == order.symbol && earlier.kind == order.kind &&
           earlier.comment == order.comment &&
           std::abs(earlier.volume - order.volume) <= spec.volume_step / 4 &&
           same_price(earlier.price, order.price) && same_price(earlier.sl, order.sl) &&
           same_price(earlier.tp, order.tp);
}

Result<LevelEvent> plan_position_change(const Position& position, const PositionChange& change,
                                        const DemoSymbolSpec& spec,
                                        std::optional<double> market_price) {
    const auto levels =
        rounded_levels(change.sl.value_or(position.sl), change.tp.value_or(position.tp), spec);
    if (!levels)
        return fail(levels.error());

    // A level that the market has already crossed would close the position at a price never traded.
    if (market_price) {
        // Only a level that moves is checked. Otherwise a new take-profit would be refused because
        // the market had crossed the old stop-loss, which this request does not touch.
        const bool sl_crossed =
            level_moved(position.sl, levels->sl, spec.point) &&
            reaches_stop_loss(position.side, levels->sl, *market_price, spec.point);
        const bool tp_crossed =
            level_moved(position.tp, levels->tp, spec.point) &&
            reaches_take_profit(position.side, levels->tp, *market_price, spec.point);
        if (sl_crossed || tp_crossed)
            return fail(INVALID_STOPS);
    }
    // The event carries no time yet. armed_time later reads that time to decide from when the new
    // level counts.
    return LevelEvent{
        .old_sl = position.sl, .new_sl = levels->sl, .old_tp = position.tp, .new_tp = levels->tp};
}

Result<PendingOrderRow> plan_pending_change(PendingOrderRow order, const PendingOrderChange& change,
                                            const DemoSymbolSpec& spec,
                                            std::optional<double> market_price) {
    const double old_price = order.price;
    order.price = spec.round_price(change.price.value_or(old_price));
    if (!is_price(order.price))
        return fail("entry price is invalid");
    // Only a moved entry needs a live price, so the levels can still be changed while no market
    // data arrives.
    if (level_moved(old_price, order.price, spec.point)) {
        if (!market_price)
            return fail(market_not_active(spec.symbol));
        if (const auto checked = check_entry_side(order, spec, *market_price); !checked)
            return fail(checked.error());
    }
    // Levels that were kept are checked again too, as the entry may have passed them: a buy limit
    // with its stop-loss at 1.09 cannot move from 1.10 to 1.08 unless the stop-loss moves as well.
    return with_levels(order, change.sl.value_or(order.sl), change.tp.value_or(order.tp), spec);
}

Result<double> plan_close_volume(const Position& position, std::optional<double> volume,
                                 const DemoSymbolSpec& spec) {
    if (position.volume <= 0)
        return fail("position volume is invalid");
    // Without a volume the whole position is closed, exactly as stored and without rounding, so no
    // remainder is left.
    const double wanted = volume ? spec.quantize_volume(*volume) : position.volume;
    if (wanted <= 0)
        return fail("close volume is invalid");
    // Asking for more than is open closes what there is: 2.0 on a position of 0.5 gives 0.5.
    return std::min(wanted, position.volume);
}

} // namespace morvane::demo
