#include "trading/orders/money/auto_rr_policy.h"

#include "chart/drawings/model/shape_tags.h"
#include "chart/drawings/model/style_keys.h"

#include <cmath>

namespace morvane {
namespace {

namespace keys = drawings::keys;

bool both_name_and_differ(const QString& left, const QString& right) {
    return !left.isEmpty() && !right.isEmpty() && left != right;
}

bool positive(double value) {
    return std::isfinite(value) && value > 0;
}

} // namespace

bool is_auto_rr_box(const drawings::DrawingShape& shape) {
    return drawings::is_auto_rr_drawing_shape(shape);
}

bool box_matches_position(const drawings::DrawingShape& shape, const BoxOwner& owner) {
    if (!is_auto_rr_box(shape))
        return false;
    const drawings::ShapeStyle& style = shape.style;
    const QString uid = owner.uid.trimmed();
    const bool same_uid = !uid.isEmpty() && uid == style.get(keys::UID).trimmed();
    const bool same_ticket = owner.ticket > 0 && owner.ticket == style.get(keys::TICKET, 0);
    if (!same_uid && !same_ticket)
        return false;
    if (both_name_and_differ(owner.account_key.trimmed(), style.get(keys::ACCOUNT_KEY).trimmed()))
        return false;
    return !both_name_and_differ(owner.symbol.trimmed().toUpper(),
                                 style.get(keys::SYMBOL).trimmed().toUpper());
}

std::optional<AutoRrSnapshot> find_auto_rr_snapshot(const std::vector<CachedShapes>& lists,
                                                    const BoxOwner& owner,
                                                    std::optional<int> preferred_chart) {
    const QString symbol = owner.symbol.trimmed().toUpper();
    if (symbol.isEmpty() || (owner.uid.trimmed().isEmpty() && owner.ticket <= 0))
        return std::nullopt;
    std::optional<AutoRrSnapshot> best;
    int best_score = -1;
    std::vector<const drawings::ShapeList*> searched;
    for (const CachedShapes& list : lists) {
        if (list.shapes.isEmpty() ||
            std::ranges::any_of(searched, [&](auto* seen) { return *seen == list.shapes; }))
            continue;
        searched.push_back(&list.shapes);
        for (const drawings::DrawingShape& shape : list.shapes) {
            if (!box_matches_position(shape, owner))
                continue;
            const drawings::TwoPoints ends = shape.ends();
            if (!positive(ends.first.price) || !positive(ends.second.price))
                continue;
            const drawings::ShapeStyle& style = shape.style;
            const QString box_uid = style.get(keys::UID).trimmed();
            const QString box_key = style.get(keys::ACCOUNT_KEY).trimmed();
            const QString box_symbol = style.get(keys::SYMBOL).trimmed().toUpper();
            const std::optional<int> chart =
                shape.owner_slot + 1 > 0 ? std::optional(shape.owner_slot + 1) : list.chart_id;
            int score = !owner.uid.trimmed().isEmpty() && box_uid == owner.uid.trimmed() ? 16 : 8;
            if (!owner.account_key.trimmed().isEmpty() && box_key == owner.account_key.trimmed())
                score += 4;
            if (box_symbol == symbol)
                score += 2;
            if (preferred_chart && chart == preferred_chart)
                score += 6;
            else if (preferred_chart && list.chart_id == preferred_chart)
                score += 3;
            if (score <= best_score)
                continue;
            best_score = score;
            const std::int64_t ticket = style.get(keys::TICKET, 0);
            best = AutoRrSnapshot{
                .uid = box_uid.isEmpty() ? owner.uid.trimmed() : box_uid,
                .ticket = ticket > 0 ? ticket : owner.ticket,
                .account_key = box_key.isEmpty() ? owner.account_key.trimmed() : box_key,
                .symbol = box_symbol.isEmpty() ? symbol : box_symbol,
                .entry = ends.first.price,
                .initial_sl = ends.second.price,
                .chart_id = chart,
                .shape_id = shape.id.trimmed(),
                .candles = std::max(0, style.get(keys::CANDLES, 0)),
                .open_time = ends.first.time > 0 ? std::optional(ends.first.time) : std::nullopt};
        }
    }
    return best;
}

int auto_rr_candles_from(std::optional<std::int64_t> value, int fallback) {
    if (!value || *value == 0)
        return std::max(1, fallback > 0 ? fallback : 3);
    return static_cast<int>(std::max<std::int64_t>(1, *value));
}

QStringList remove_auto_rr_boxes(drawings::ShapeList& shapes, const BoxOwner& owner) {
    QStringList removed;
    shapes.removeIf([&](const drawings::DrawingShape& shape) {
        if (!box_matches_position(shape, owner))
            return false;
        if (!shape.id.trimmed().isEmpty())
            removed.push_back(shape.id.trimmed());
        return true;
    });
    return removed;
}

} // namespace morvane
