/*
 * Ties a pending order's record to the rows an account lists, by points rather than by one key.
 * Both finders first drop rows that contradict the record, then score the rest on tag, volume,
 * price and the like, and leave the choice to best_of, which returns a copy of the top row if it
 * reaches a least score. The level helpers give records, drags and projections one shared notion
 * of when two prices are equal, with zero, negative and non-finite values counting as no level.
 */
#include "trading/orders/pending/pending_order_policy.h"

#include "trading/model/row_readers.h"
#include "trading/orders/money/position_management_store.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace morvane {
namespace {

// Orders and positions with this magic only gain a few points; others remain candidates.
constexpr std::int64_t ORDER_MAGIC = 2026;

// The first positive number among the named fields wins; without one, the position's own order
// number stands in.
Ticket source_order_of(const PositionRow& position) {
    for (const char* key : {"source_order_id", "source_order"}) {
        if (const auto ticket = as_integer(field(position.fields, key)); ticket && *ticket > 0)
            return *ticket;
    }
    return position.order;
}

// Ranks by score, then by time, both descending; equal rows keep their list order.
template <class Row>
std::optional<Row> best_of(std::vector<std::tuple<double, EpochMillis, const Row*>> scored,
                           double least) {
    std::ranges::stable_sort(scored, [](const auto& a, const auto& b) {
        return std::get<0>(a) != std::get<0>(b) ? std::get<0>(a) > std::get<0>(b)
                                                : std::get<1>(a) > std::get<1>(b);
    });
    if (scored.empty() || std::get<0>(scored.front()) < least)
        return std::nullopt;
    // The tuples point into the caller's list, so the winner is handed out as a copy.
    return *std::get<2>(scored.front());
}

} // namespace

QString pending_client_tag_from_comment(const QString& comment) {
    // The prefix matches in any case, but the captured tag keeps its own case and is later
    // compared exactly. It ends at the first character outside the set: "morvane-zell:AB_12 x"
    // gives "AB_12".
    static const QRegularExpression tag("morvane-zell:([A-Za-z0-9_-]+)",
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = tag.match(comment.trimmed());
    return match.hasMatch() ? match.captured(1) : QString();
}

std::optional<double> pending_order_norm_level(std::optional<double> value) {
    return value && std::isfinite(*value) && *value > 0 ? value : std::nullopt;
}

bool pending_order_price_changed_enough(double old_price, double new_price) {
    if (!std::isfinite(old_price) || !std::isfinite(new_price))
        return true;
    // The tolerance grows with the price but not below 1e-8. At 2000 it is 0.00002, so a gap of
    // 0.00001 is no change; at 1.1 it is 0.000000011, and the same gap is one.
    const double tolerance =
        std::max(1e-8, 1e-8 * std::max({std::abs(old_price), std::abs(new_price), 1.0}));
    return std::abs(old_price - new_price) > tolerance;
}

bool pending_order_drag_values_match(std::optional<double> a, std::optional<double> b) {
    a = pending_order_norm_level(a);
    b = pending_order_norm_level(b);
    // Two missing levels match, so none and 0 are equal after normalizing; a missing level never
    // matches a price.
    if (!a || !b)
        return !a && !b;
    return !pending_order_price_changed_enough(*a, *b);
}

std::optional<OrderKind> normalize_pending_order_kind(Side side, RiskOrderType type) {
    switch (type) {
    case RiskOrderType::Limit:
        return side == Side::Buy ? OrderKind::BuyLimit : OrderKind::SellLimit;
    case RiskOrderType::Stop:
        return side == Side::Buy ? OrderKind::BuyStop : OrderKind::SellStop;
    case RiskOrderType::Market:
        break;
    }
    return std::nullopt;
}

std::optional<PendingOrderRow>
find_pending_order_for_state(const PendingOrderState& state,
                             const std::vector<PendingOrderRow>& rows) {
    const QString symbol = state.symbol.trimmed().toUpper();
    std::vector<std::tuple<double, EpochMillis, const PendingOrderRow*>> scored;
    for (const PendingOrderRow& row : rows) {
        if (!row.kind_is_known || is_market_order(row.kind))
            continue;
        const bool own_tag = !state.client_tag.isEmpty() &&
                             pending_client_tag_from_comment(row.comment) == state.client_tag;
        const bool both_tickets = state.order_ticket > 0 && row.ticket > 0;
        if (both_tickets && row.ticket != state.order_ticket && !own_tag)
            continue;
        double score = 0;
        if (both_tickets && row.ticket == state.order_ticket)
            score += 150;
        if (own_tag)
            score += 120;
        const QString row_symbol = row.symbol.trimmed().toUpper();
        if (!symbol.isEmpty() && !row_symbol.isEmpty()) {
            if (symbol != row_symbol)
                continue;
            score += 6;
        }
        // A different kind rules the row out even when its ticket or tag matches.
        if (row.kind != state.order_kind)
            continue;
        score += 16;
        if (row.magic == ORDER_MAGIC)
            score += 3;
        if (state.volume > 0 && row.volume > 0) {
            // An exact volume earns 6 and one within 15% of the record's earns 2; beyond that the
            // row is dropped. With a record of 1.00, a row of 0.90 stays and one of 0.80 goes.
            const double gap = std::abs(row.volume - state.volume);
            if (gap <= 1e-9)
                score += 6;
            else if (gap <= std::max(1e-9, 0.15 * state.volume))
                score += 2;
            else
                continue;
        }
        if (state.price > 0 && row.price > 0) {
            // Price ranks rows but never excludes one by itself. For a record at 2000, t is 0.04:
            // a row 0.03 away gets 12, one 0.10 away gets 6 - 2.5 = 3.5, and one 1.00 away loses
            // the full 6.
            const double t = std::max(1e-6, 2e-5 * state.price);
            const double d = std::abs(row.price - state.price);
            score += d <= t ? 12 : d <= 4 * t ? std::max(0.0, 6 - d / t) : -std::min(6.0, d / t);
        }
        scored.emplace_back(score, row.time_setup_msc, &row);
    }
    return best_of(std::move(scored), 8);
}

std::optional<PositionRow>
find_position_for_pending_state(const PendingOrderState& state,
                                const std::vector<PositionRow>& positions) {
    const QString symbol = state.symbol.trimmed().toUpper();
    const QString kind = open_trade_kind_from_comment(state.comment);
    std::vector<std::tuple<double, EpochMillis, const PositionRow*>> scored;
    for (const PositionRow& position : positions) {
        const QString position_symbol = position.symbol.trimmed().toUpper();
        if (!symbol.isEmpty() && !position_symbol.isEmpty() && symbol != position_symbol)
            continue;
        if (known_side(position) != state.side)
            continue;
        // A position that names the order it came from is this one's only when that is ours.
        if (const Ticket source = source_order_of(position); state.order_ticket > 0 && source > 0) {
            // A matching source order settles it at once, without looking at volume, price or
            // levels; only symbol and side were checked before.
            if (source == state.order_ticket)
                return position;
            continue;
        }
        double score = 0;
        if (!state.client_tag.isEmpty() &&
            pending_client_tag_from_comment(position.comment) == state.client_tag)
            score += 100;
        const QString position_kind = open_trade_kind_from_comment(position.comment);
        // Only two known kinds that differ rule a position out. A kind known on the position alone
        // still earns a little.
        if (!kind.isEmpty() && !position_kind.isEmpty()) {
            if (kind != position_kind)
                continue;
            score += 18;
        } else if (!position_kind.isEmpty()) {
            score += 3;
        }
        if (position.magic == ORDER_MAGIC)
            score += 5;
        // Stricter than for listed orders: where both volumes are known they must be equal, with
        // no 15% margin.
        if (state.volume > 0 && position.volume > 0) {
            if (std::abs(state.volume - position.volume) > 1e-9)
                continue;
            score += 4;
        }
        // A position without an opening price is compared by its current one.
        const double price = position.price_open > 0 ? position.price_open : position.price_current;
        if (state.price > 0 && price > 0) {
            const double t = std::max(1e-6, 2e-5 * state.price);
            const double d = std::abs(price - state.price);
            score += d <= t ? 10 : -std::min(8.0, d / t);
        }
        // A level counts only where both sides have one, so a position without a stop can still
        // match. The flag is needed because a continue inside the inner loop would merely go on to
        // the next level.
        bool levels_agree = true;
        for (const auto& [wanted, held] :
             {std::pair{state.sl, position.sl}, {state.tp, position.tp}}) {
            if (wanted && *wanted > 0 && held > 0) {
                if (std::abs(*wanted - held) > std::max(1e-6, 2e-5 * *wanted))
                    levels_agree = false;
                else
                    score += 4;
            }
        }
        if (!levels_agree)
            continue;
        // On equal scores the position updated last wins; the opening time stands in where no
        // update time is known.
        scored.emplace_back(score,
                            position.time_update_msc ? position.time_update_msc : position.time_msc,
                            &position);
    }
    // Side and symbol earn nothing, so equal volume alone gives 4 and finds no match. Volume and
    // magic give 9 and do, unless a distant price takes off 8 and leaves 1.
    return best_of(std::move(scored), 5);
}

} // namespace morvane
