/*
 * Works out, for a stop or target line and the order line it belongs to, the side of the trade,
 * how close to the order price the level may come, and the profit or loss at a given price. Side,
 * volume and point data are read from the level first and from the order second; for the order
 * price the order line itself leads. The order may be null throughout, and then the level's own
 * style has to supply everything. The label takes its text from the badge, and the stored style
 * takes its text from the label, so all three agree on one figure.
 */
#include "chart/trade_marks/pending_level_policy.h"

#include "chart/drawings/model/shape_tags.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/trade_marks/trade_amount_policy.h"

#include <cmath>

namespace morvane {
namespace {

namespace keys = drawings::keys;
using drawings::DrawingShape;
using drawings::ShapeStyle;

bool is_level(const DrawingShape& shape) {
    const QString role = shape.style.choice(keys::ROLE);
    return role == "sl" || role == "tp";
}

// Zero stands for an unset ticket, so a result of 0 means that neither key holds one.
std::int64_t order_ticket(const ShapeStyle& style) {
    const std::int64_t ticket = style.get(keys::ORDER_TICKET);
    return ticket != 0 ? ticket : style.get(keys::TICKET);
}

double non_zero_or(double value, double fallback) {
    return value != 0.0 ? value : fallback;
}

// The order line's present price comes first, so a level is measured from where that line is now;
// the stored entry prices, the level's before the order's, only stand in for a zero. Callers read
// a result that is not above zero as no order price.
double order_price(const DrawingShape& level, const DrawingShape* order) {
    double price = order ? order->price() : 0.0;
    price = non_zero_or(price, trade_style_number(level.style, keys::ENTRY_PRICE).value_or(0.0));
    if (order)
        price =
            non_zero_or(price, trade_style_number(order->style, keys::ENTRY_PRICE).value_or(0.0));
    return std::isfinite(price) ? price : 0.0;
}

// A number on the level wins whatever its value, so callers check for zero themselves.
std::optional<double> either(const DrawingShape& level, const DrawingShape* order,
                             drawings::StyleKey<double> key) {
    if (auto own = trade_style_number(level.style, key))
        return own;
    return order ? trade_style_number(order->style, key) : std::nullopt;
}

} // namespace

// Returns the first match in list order. The pointer leads into `shapes`, so it holds only as long
// as that list is left unchanged.
const DrawingShape* pending_entry_shape(const drawings::ShapeList& shapes,
                                        const DrawingShape& level) {
    const QString tag = level.style.get(keys::CLIENT_TAG).trimmed();
    const std::int64_t ticket = order_ticket(level.style);
    const QString account = level.style.get(keys::ACCOUNT_KEY).trimmed();
    for (const DrawingShape& shape : shapes) {
        if (drawings::shape_tag(shape) != drawings::ShapeTag::PendingOrderLine ||
            shape.style.choice(keys::ROLE) != "order")
            continue;
        const QString other_tag = shape.style.get(keys::CLIENT_TAG).trimmed();
        // When both lines carry a client tag, the tags alone decide: a mismatch rules the line out
        // even if the tickets agree. Tickets count only when at least one tag is missing.
        if (!tag.isEmpty() && !other_tag.isEmpty()) {
            if (tag == other_tag)
                return &shape;
            continue;
        }
        const QString other_account = shape.style.get(keys::ACCOUNT_KEY).trimmed();
        // An unnamed account matches any other; two named accounts must be equal, so a ticket
        // number shared by two accounts does not join their lines.
        const bool same_account =
            account.isEmpty() || other_account.isEmpty() || account == other_account;
        // Without the test for a positive ticket, two lines that both lack one would match as 0 ==
        // 0.
        if (ticket > 0 && order_ticket(shape.style) == ticket && same_account)
            return &shape;
    }
    return nullptr;
}

// Two passes, so that a side named on either line beats the kind of order on both: a level whose
// kind starts with "sell" still gives "buy" if the order line names that side.
QString pending_trade_side(const ShapeStyle& level, const ShapeStyle* order) {
    for (const ShapeStyle* style : {&level, order}) {
        if (!style)
            continue;
        const QString side = style->choice(keys::SIDE);
        if (side == "buy" || side == "sell")
            return side;
    }
    for (const ShapeStyle* style : {&level, order}) {
        if (!style)
            continue;
        const QString kind = style->choice(keys::ORDER_KIND);
        if (kind.startsWith("buy"))
            return "buy";
        if (kind.startsWith("sell"))
            return "sell";
    }
    return {};
}

std::optional<double> pending_constrain_level_price(const DrawingShape& level,
                                                    const DrawingShape* order, double price,
                                                    double chart_min_move) {
    if (!std::isfinite(price))
        return std::nullopt;
    if (!is_level(level))
        return price;
    const double at = order_price(level, order);
    const QString side = pending_trade_side(level.style, order ? &order->style : nullptr);
    // Without an order price or a side there is no telling which way is wrong, so the price passes
    // unchanged.
    if (!(at > 0.0) || side.isEmpty())
        return price;

    double step = either(level, order, keys::POINT).value_or(0.0);
    // The chart's smallest move stands in for a missing point, and 0.01 for a missing move; the
    // lower bound keeps the step above zero.
    if (!(step > 0.0))
        step = std::max(chart_min_move > 0.0 ? chart_min_move : 0.01, 1e-12);
    // True for a buy's target and a sell's stop, which both lie above the order. For a buy at 100
    // with a step of 0.5, a target dragged to 99 goes to 100.5 and a stop dragged to 101 goes to
    // 99.5.
    const bool above = (level.style.choice(keys::ROLE) == "tp") == (side == "buy");
    return above ? std::max(price, at + step) : std::min(price, at - step);
}

std::optional<PendingLevelBadge> pending_level_live_badge(const DrawingShape& level,
                                                          const DrawingShape* order, double price) {
    if (!is_level(level))
        return std::nullopt;
    const double at = order_price(level, order);
    const QString side = pending_trade_side(level.style, order ? &order->style : nullptr);
    if (!(at > 0.0) || side.isEmpty())
        return std::nullopt;

    const double d = side == "buy" ? price - at : at - price;
    std::optional<double> volume = trade_style_number(level.style, keys::VOLUME);
    // An empty optional compares as less than any number, so this covers a missing volume as well
    // as a zero one.
    if (!(volume > 0.0) && order)
        volume = trade_style_number(order->style, keys::VOLUME);
    const auto point = either(level, order, keys::POINT);
    const auto point_value = either(level, order, keys::POINT_VALUE_USD);
    double amount = d;
    // A buy at 100 with its stop at 98, point 0.5, point value 2 and volume 3 gives -2 / 0.5 * 2 *
    // 3 = -24. A missing volume counts as 1; without usable point data the amount stays a plain
    // price distance.
    if (point && point_value && std::abs(*point) > 1e-12 && std::abs(*point_value) > 1e-12)
        amount = d / *point * *point_value * (volume > 0.0 ? *volume : 1.0);
    // The role gives the sign: a target is what may be won, a stop what may be lost.
    amount = level.style.choice(keys::ROLE) == "tp" ? std::abs(amount) : -std::abs(amount);

    const bool broker = trade_level_is_broker_account(level.style, order ? &order->style : nullptr);
    const QString figure =
        trade_level_format_amount(amount, broker ? std::optional(2) : std::nullopt);
    if (amount > 1e-9)
        return PendingLevelBadge{"P/L +" + figure, "rgba(52,199,89,0.14)", "#34C759", "#6DFF98"};
    if (amount < -1e-9)
        return PendingLevelBadge{"P/L -" + figure, "rgba(255,69,58,0.14)", "#FF453A", "#FF6A62"};
    return PendingLevelBadge{"P/L " + figure, "rgba(154,164,178,0.14)", "#9AA4B2", "#D0D7E2"};
}

QString pending_level_live_label(const DrawingShape& level, const DrawingShape* order,
                                 double price) {
    if (!is_level(level))
        return level.style.get(keys::TEXT).trimmed();
    const QString name = level.style.choice(keys::ROLE).toUpper();
    const auto badge = pending_level_live_badge(level, order, price);
    return badge && !badge->text.isEmpty() ? name + "  " + badge->text : name;
}

// The level is a copy, so the caller's shape is untouched. Only the style changes: `price` feeds
// the text and is not written to the shape.
DrawingShape with_pending_level_live_style(DrawingShape level, const DrawingShape* order,
                                           double price) {
    if (!is_level(level))
        return level;
    level.style.set(keys::TEXT, pending_level_live_label(level, order, price));
    // The text now holds the figure. A badge left in place would be appended to it by
    // trade_line_strip_state, showing a second figure beside the new one.
    level.style.remove(keys::PROFIT_BADGE_TEXT)
        .remove(keys::PROFIT_BADGE_FILL)
        .remove(keys::PROFIT_BADGE_STROKE)
        .remove(keys::PROFIT_BADGE_TEXT_COLOR);
    return level;
}

} // namespace morvane
