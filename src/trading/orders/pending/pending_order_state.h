// The record of one pending order that the system knows of: the broker's ticket tied to the chart
// that draws its lines, with what the lines and the book show and how it was sized.
#pragma once

#include "base/core/json.h"
#include "base/core/time_units.h"
#include "trading/model/trade_codes.h"
#include "trading/orders/risk_sizing_policy.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

namespace morvane {

// A line drag of the order's levels, from the preview to the broker's answer. Levels that the
// drag does not change are none among the desired values.
struct PendingOrderDrag {
    std::uint64_t token = 0; // Only the send that carries it may go out.
    bool dirty = false;      // Queued and not yet sent.
    bool inflight = false;
    Millis hold_until{0}; // Until then the drag's levels win over the book's; monotonic.
    bool change_sl = false;
    bool change_tp = false;
    std::optional<double> prev_price, prev_sl, prev_tp, prev_volume;
    std::optional<double> desired_price, desired_sl, desired_tp;

    bool operator==(const PendingOrderDrag&) const = default;
};

struct PendingOrderState {
    QString client_tag;
    int chart_id = 0;
    QString symbol;
    Side side = Side::Buy;
    double volume = 0;        // As shown; the risk-sized volume at placement.
    double broker_volume = 0; // As the broker holds it.
    RiskOrderType trade_type = RiskOrderType::Limit;
    OrderKind order_kind = OrderKind::BuyLimit;
    double price = 0;
    std::optional<double> sl;
    std::optional<double> tp;
    QString account_key;
    QString comment;
    QString state = "placed";
    Ticket order_ticket = 0;
    EpochMillis created_ms = 0;
    EpochMillis placed_ms = 0;
    // Until then the chart's echoes of its lines are not acted on; on the monotonic clock.
    Millis ignore_until{0};
    // When a poll of the account last listed the order, and since when the polls miss it; both
    // on the monotonic clock, 0 for never.
    Millis last_seen{0};
    Millis missing_since{0};
    std::optional<RiskSizingMeta> risk_sizing_meta;
    std::optional<PendingOrderDrag> drag;
    // Its own price, levels and volume are shown in place of the book's: so it is for every
    // record that was placed, sized or edited here.
    bool book_authoritative = true;
    Json extra = Json::object(); // Keys that others added, kept as they are.
};

// The records by client tag, in the order in which they were added.
class PendingOrderStates {
public:
    const PendingOrderState* find(const QString& client_tag) const;
    // Replaces the record of the same tag in its place, or adds it at the end.
    void put(PendingOrderState state);
    bool remove(const QString& client_tag);
    const std::vector<PendingOrderState>& all() const { return _states; }
    // In the given order; of two records with one tag the later wins, in the earlier's place.
    void replace_all(std::vector<PendingOrderState> states);
    void clear() {
        _states.clear();
        _by_tag.clear();
        ++_revision;
    }
    // Changes with every put, removal and clearing.
    std::uint64_t revision() const { return _revision; }

    // Whether a modification of the order is out and not yet answered: only one goes out at a
    // time, whether it comes from a drag of its lines or from an edit.
    bool is_modifying(const QString& client_tag) const { return _modifying.contains(client_tag); }
    void set_modifying(const QString& client_tag, bool modifying);

private:
    void _reindex();

    std::vector<PendingOrderState> _states;
    QHash<QString, std::size_t> _by_tag; // Where each tag's record stands in `_states`.
    std::uint64_t _revision = 0;
    QSet<QString> _modifying; // Outlives a clearing: the answers still come.
};

} // namespace morvane
