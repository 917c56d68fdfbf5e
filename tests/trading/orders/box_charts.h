// Charts that keep the boxes they are asked to draw as their own drawings, which are also the kept
// lists that money management searches.
#pragma once

#include "base/core/json.h"
#include "chart/drawings/model/shape.h"
#include "trading/orders/money/auto_rr_ports.h"

#include <map>

namespace morvane {

// The box runs from the entry at the open time to the stop, 60 seconds further for each candle: 3
// candles end 180 seconds later. The identity goes into the style, where searches and removals can
// match it. The owner slot is one below the chart id.
inline drawings::DrawingShape auto_rr_box(int chart_id, const AutoRrIdentity& identity,
                                          double entry, double sl, int candles) {
    return {.id = QString("box-%1-%2").arg(chart_id).arg(identity.ticket),
            .kind = drawings::ShapeKind::RiskReward,
            .owner_slot = chart_id - 1,
            .locked = true,
            .style = drawings::ShapeStyle(Json{{"tag", "auto_rr_snapshot"},
                                               {"uid", identity.uid},
                                               {"ticket", identity.ticket},
                                               {"account_key", identity.account_key},
                                               {"symbol", identity.symbol},
                                               {"candles", candles}}),
            .geometry = drawings::TwoPoints{{identity.open_time, entry},
                                            {identity.open_time + candles * 60, sl}}};
}

// Both ports work on the one map of drawings, so a box created through the first is found and
// removed through the second. A test fills symbols to say which charts exist and what they show.
class BoxCharts final : public AutoRrCharts, public AutoRrDrawings {
public:
    std::optional<QString> chart_symbol(int chart_id) const override {
        const auto found = symbols.find(chart_id);
        return found == symbols.end() ? std::nullopt : std::optional(found->second);
    }
    // Charts come in rising order of id, since the map is sorted, so results don't depend on the
    // order in which a test added them.
    std::vector<int> charts_of(const QString& symbol) const override {
        std::vector<int> charts;
        for (const auto& [chart, shown] : symbols)
            if (shown == symbol)
                charts.push_back(chart);
        return charts;
    }
    bool create_auto_rr(int chart_id, double entry, double sl, int candles,
                        const AutoRrIdentity& identity) override {
        // Counted before the refusal, so that a test also sees requests that were turned down.
        ++requests;
        if (refuse)
            return false;
        // Removing first makes a repeated request replace the box instead of adding a second. A
        // refused request returns earlier and leaves the old box in place.
        remove_auto_rr(chart_id, identity);
        drawings[chart_id].push_back(auto_rr_box(chart_id, identity, entry, sl, candles));
        return true;
    }
    void remove_auto_rr(int chart_id, const AutoRrIdentity& identity) override {
        remove_auto_rr_boxes(drawings[chart_id], {identity.uid, identity.ticket,
                                                  identity.account_key, identity.symbol});
    }
    std::vector<CachedShapes> cached_shapes(const QString& symbol,
                                            std::optional<int> preferred) override {
        std::vector<CachedShapes> lists;
        // The preferred chart comes first, even when it shows another symbol now, because the
        // search gives equal scores to the earlier list.
        if (preferred && drawings.contains(*preferred))
            lists.push_back({drawings[*preferred], preferred});
        // The preferred chart is left out here so its list isn't returned twice. With no
        // preference the comparison is true for every chart.
        for (const int chart : charts_of(symbol))
            if (chart != preferred)
                lists.push_back({drawings[chart], chart});
        return lists;
    }
    // Goes through every chart with drawings, whatever it shows now, and ignores the preferred
    // chart. The count in removed adds up over calls.
    void remove_boxes(const BoxOwner& owner, std::optional<int>) override {
        for (auto& [chart, shapes] : drawings)
            removed += remove_auto_rr_boxes(shapes, owner).size();
    }

    // Every box of the ticket on every chart.
    std::vector<drawings::DrawingShape> boxes_of(Ticket ticket) const {
        std::vector<drawings::DrawingShape> found;
        for (const auto& [chart, shapes] : drawings)
            for (const auto& shape : shapes)
                if (box_matches_position(shape, {.ticket = ticket}))
                    found.push_back(shape);
        return found;
    }

    std::map<int, QString> symbols;
    std::map<int, drawings::ShapeList> drawings;
    bool refuse = false;
    int requests = 0;
    qsizetype removed = 0;
};

} // namespace morvane
