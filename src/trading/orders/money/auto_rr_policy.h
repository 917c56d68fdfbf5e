// Which risk/reward box on the charts belongs to a managed position: finding the best one among
// the kept drawings of its symbol, and taking its boxes out of a list.
#pragma once

#include "chart/drawings/model/payload.h"
#include "trading/model/trade_codes.h"

#include <QStringList>
#include <optional>
#include <span>
#include <vector>

namespace morvane {

// The position a box is searched for. Empty texts and a ticket of 0 are unknown.
struct BoxOwner {
    QString uid;
    Ticket ticket = 0;
    QString account_key;
    QString symbol;
};

// A kept list of drawings of a symbol, with the chart it belongs to when it has one.
struct CachedShapes {
    drawings::ShapeList shapes;
    std::optional<int> chart_id;
};

// A box found for a position, with what the search was given where the box is silent.
struct AutoRrSnapshot {
    QString uid;
    Ticket ticket = 0;
    QString account_key;
    QString symbol;
    double entry = 0;
    double initial_sl = 0;
    std::optional<int> chart_id;
    QString shape_id;
    int candles = 0;
    std::optional<EpochSeconds> open_time;

    bool operator==(const AutoRrSnapshot&) const = default;
};

bool is_auto_rr_box(const drawings::DrawingShape& shape);
// By uid, else by ticket; account keys and symbols must agree where both name one.
bool box_matches_position(const drawings::DrawingShape& shape, const BoxOwner& owner);

// The box with the highest score, the earliest of equals; lists equal to an earlier one are
// searched once, under the earlier one's chart.
std::optional<AutoRrSnapshot> find_auto_rr_snapshot(const std::vector<CachedShapes>& lists,
                                                    const BoxOwner& owner,
                                                    std::optional<int> preferred_chart);

// Some shapes of a list, by their places in it, in its order.
struct ShapesAt {
    const CachedShapes* list = nullptr;
    std::span<const qsizetype> at;
};

// The same search over only the given shapes of each list, where they lie; lists whose given
// shapes equal those of an earlier one are searched once.
std::optional<AutoRrSnapshot> find_auto_rr_snapshot(std::span<const ShapesAt> lists,
                                                    const BoxOwner& owner,
                                                    std::optional<int> preferred_chart);

// A candle count of at least 1; the fallback for a missing or zero value.
int auto_rr_candles_from(std::optional<std::int64_t> value, int fallback = 3);

// Takes the owner's boxes out of the list and returns the ids of those that had one.
QStringList remove_auto_rr_boxes(drawings::ShapeList& shapes, const BoxOwner& owner);

} // namespace morvane
