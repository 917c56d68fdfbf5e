/*
 * Picks the drawn risk/reward box that belongs to a position and takes such boxes out of a list.
 * Both searches feed the shapes of distinct lists to one BoxSearch, which drops boxes that fail
 * box_matches_position, scores the rest and keeps a snapshot of the best. Removal uses the same
 * match without scores, so it takes out boxes that a search would pass over. Nothing is kept
 * between calls.
 */
#include "trading/orders/money/auto_rr_policy.h"

#include "chart/drawings/model/shape_tags.h"
#include "chart/drawings/model/style_keys.h"

#include <algorithm>
#include <cmath>

namespace morvane {
namespace {

namespace keys = drawings::keys;

// An empty name conflicts with nothing: "A" against "" passes, "A" against "B" does not.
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

// A differing uid does not rule a box out when the tickets are equal; either one is enough.
bool box_matches_position(const drawings::DrawingShape& shape, const BoxOwner& owner) {
    if (!is_auto_rr_box(shape))
        return false;
    const drawings::ShapeStyle& style = shape.style;
    const QString uid = owner.uid.trimmed();
    // Without the empty check, an owner and a box that both lack a uid would match each other.
    const bool same_uid = !uid.isEmpty() && uid == style.get(keys::UID).trimmed();
    // A box without a ticket reads as 0, which the check on the owner's ticket keeps from
    // matching.
    const bool same_ticket = owner.ticket > 0 && owner.ticket == style.get(keys::TICKET, 0);
    if (!same_uid && !same_ticket)
        return false;
    if (both_name_and_differ(owner.account_key.trimmed(), style.get(keys::ACCOUNT_KEY).trimmed()))
        return false;
    // Symbols are compared without regard to case, account keys with it.
    return !both_name_and_differ(owner.symbol.trimmed().toUpper(),
                                 style.get(keys::SYMBOL).trimmed().toUpper());
}

namespace {

// The best box met so far among those offered in turn.
class BoxSearch {
public:
    // Keeps a reference to the owner, which must outlive the search; the texts are trimmed once
    // here and not for each box.
    BoxSearch(const BoxOwner& owner, std::optional<int> preferred_chart)
        : _owner(owner),
          _uid(owner.uid.trimmed()),
          _account_key(owner.account_key.trimmed()),
          _symbol(owner.symbol.trimmed().toUpper()),
          _preferred(preferred_chart) {}

    // Whether there is anything to search for.
    bool named() const { return !_symbol.isEmpty() && (!_uid.isEmpty() || _owner.ticket > 0); }

    void offer(const drawings::DrawingShape& shape, std::optional<int> list_chart) {
        if (!box_matches_position(shape, _owner))
            return;
        // The first end is the entry and the second the stop; a box lacking either price is of no
        // use as a snapshot.
        const drawings::TwoPoints ends = shape.ends();
        if (!positive(ends.first.price) || !positive(ends.second.price))
            return;
        const drawings::ShapeStyle& style = shape.style;
        const QString box_uid = style.get(keys::UID).trimmed();
        const QString box_key = style.get(keys::ACCOUNT_KEY).trimmed();
        const QString box_symbol = style.get(keys::SYMBOL).trimmed().toUpper();
        // Slots count from 0 and chart ids from 1: slot 2 is chart 3, and slot -1 falls back to
        // the list's chart.
        const std::optional<int> chart =
            shape.owner_slot + 1 > 0 ? std::optional(shape.owner_slot + 1) : list_chart;
        // The scores add up: a uid match alone gives 16, while a ticket match with the same
        // account, symbol and preferred chart gives 8 + 4 + 2 + 6 = 20 and wins.
        int score = !_uid.isEmpty() && box_uid == _uid ? 16 : 8;
        if (!_account_key.isEmpty() && box_key == _account_key)
            score += 4;
        if (box_symbol == _symbol)
            score += 2;
        // The lower bonus is for a box whose own slot names another chart although its list is the
        // preferred chart's.
        if (_preferred && chart == _preferred)
            score += 6;
        else if (_preferred && list_chart == _preferred)
            score += 3;
        // An equal score does not replace the best, so the order in which boxes are offered
        // settles ties.
        if (score <= _best_score)
            return;
        _best_score = score;
        const std::int64_t ticket = style.get(keys::TICKET, 0);
        _best = AutoRrSnapshot{.uid = box_uid.isEmpty() ? _uid : box_uid,
                               .ticket = ticket > 0 ? ticket : _owner.ticket,
                               .account_key = box_key.isEmpty() ? _account_key : box_key,
                               .symbol = box_symbol.isEmpty() ? _symbol : box_symbol,
                               .entry = ends.first.price,
                               .initial_sl = ends.second.price,
                               .chart_id = chart,
                               .shape_id = shape.id.trimmed(),
                               .candles = std::max(0, style.get(keys::CANDLES, 0)),
                               .open_time = ends.first.time > 0 ? std::optional(ends.first.time)
                                                                : std::nullopt};
    }

    // Moves the result out, so it can be called only on a search that is given up.
    std::optional<AutoRrSnapshot> best() && { return std::move(_best); }

private:
    const BoxOwner& _owner;
    const QString _uid;
    const QString _account_key;
    const QString _symbol;
    const std::optional<int> _preferred;
    std::optional<AutoRrSnapshot> _best;
    // Below the lowest score of a match, 8, so that the first match is taken.
    int _best_score = -1;
};

// Compares the shapes and not their places: places 0 and 2 of one list can equal 1 and 3 of
// another. Different counts are unequal.
bool same_shapes(const ShapesAt& a, const ShapesAt& b) {
    return std::ranges::equal(a.at, b.at, [&](qsizetype i, qsizetype j) {
        return a.list->shapes[i] == b.list->shapes[j];
    });
}

} // namespace

std::optional<AutoRrSnapshot> find_auto_rr_snapshot(const std::vector<CachedShapes>& lists,
                                                    const BoxOwner& owner,
                                                    std::optional<int> preferred_chart) {
    BoxSearch search(owner, preferred_chart);
    if (!search.named())
        return std::nullopt;
    // Pointers into the caller's lists, which spare copying them for the comparison.
    std::vector<const drawings::ShapeList*> searched;
    for (const CachedShapes& list : lists) {
        if (list.shapes.isEmpty() ||
            std::ranges::any_of(searched, [&](auto* seen) { return *seen == list.shapes; }))
            continue;
        searched.push_back(&list.shapes);
        for (const drawings::DrawingShape& shape : list.shapes)
            search.offer(shape, list.chart_id);
    }
    return std::move(search).best();
}

std::optional<AutoRrSnapshot> find_auto_rr_snapshot(std::span<const ShapesAt> lists,
                                                    const BoxOwner& owner,
                                                    std::optional<int> preferred_chart) {
    BoxSearch search(owner, preferred_chart);
    if (!search.named())
        return std::nullopt;
    std::vector<const ShapesAt*> searched;
    for (const ShapesAt& list : lists) {
        if (list.at.empty() ||
            std::ranges::any_of(searched, [&](auto* seen) { return same_shapes(*seen, list); }))
            continue;
        searched.push_back(&list);
        for (const qsizetype index : list.at)
            search.offer(list.list->shapes[index], list.list->chart_id);
    }
    return std::move(search).best();
}

// A missing value or 0 gives the fallback, or 3 if that is not positive; -4 gives 1 and 7 stays 7.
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
        // A box without an id is removed but not reported, so an empty result does not mean that
        // the list is unchanged.
        if (!shape.id.trimmed().isEmpty())
            removed.push_back(shape.id.trimmed());
        return true;
    });
    return removed;
}

} // namespace morvane
