// Decides which alerts a move of the price fires, and which alerts a chart draws.
#pragma once

#include "data/storage/price_alert_records.h"

#include <QHash>
#include <vector>

namespace morvane {

using PriceAlerts = std::vector<PriceAlertRecord>;
using AlertFireTimes = QHash<std::int64_t, EpochSeconds>; // by alert id

// A price that jitters around a level must not fire its alert on every tick.
inline constexpr std::int64_t ALERT_THROTTLE_SECONDS = 3;

// A move that ends on the level crosses it; one that starts on it does not.
bool price_alert_crossed(AlertCondition condition, double previous, double current, double level);

// Copies of the active alerts that the move fires, in the order given.
PriceAlerts triggered_price_alerts(const PriceAlerts& alerts, double previous, double current,
                                   const AlertFireTimes& last_fired, EpochSeconds now);

// The chart's own alerts, and those that are shared with every chart of the symbol.
PriceAlerts price_alerts_for_chart(const PriceAlerts& alerts, int chart_id);

// The active alerts of a symbol as the store holds them once it has made the change: in the order
// of price, then id, and without the alert if the change switches it off. An alert that is not in
// the list stays out, since what it is like is not known here.
PriceAlerts active_alerts_changed(PriceAlerts active, std::int64_t id,
                                  const PriceAlertChanges& changes, EpochSeconds now);
// The same once the alert has fired at `now`: a one-shot alert is switched off.
PriceAlerts active_alerts_fired(PriceAlerts active, std::int64_t id, EpochSeconds now);

} // namespace morvane
