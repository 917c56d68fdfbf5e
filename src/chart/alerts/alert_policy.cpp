#include "chart/alerts/alert_policy.h"

#include <algorithm>
#include <iterator>

namespace morvane {
namespace {

bool is_throttled(std::int64_t id, const AlertFireTimes& last_fired, EpochSeconds now) {
    const auto fired = last_fired.constFind(id);
    // A time in the future means that the clock was set back, which must not silence the alert.
    return fired != last_fired.cend() && now >= *fired && now - *fired < ALERT_THROTTLE_SECONDS;
}

} // namespace

bool price_alert_crossed(AlertCondition condition, double previous, double current, double level) {
    const bool up = previous < level && current >= level;
    const bool down = previous > level && current <= level;
    return (up && condition != AlertCondition::cross_down) ||
           (down && condition != AlertCondition::cross_up);
}

PriceAlerts triggered_price_alerts(const PriceAlerts& alerts, double previous, double current,
                                   const AlertFireTimes& last_fired, EpochSeconds now) {
    PriceAlerts triggered;
    for (const PriceAlertRecord& alert : alerts) {
        if (alert.is_active &&
            price_alert_crossed(alert.condition, previous, current, alert.price) &&
            !is_throttled(alert.id, last_fired, now))
            triggered.push_back(alert);
    }
    return triggered;
}

PriceAlerts price_alerts_for_chart(const PriceAlerts& alerts, int chart_id) {
    PriceAlerts drawn;
    std::ranges::copy_if(alerts, std::back_inserter(drawn), [&](const PriceAlertRecord& alert) {
        // A stored owner of 0 stands for the first chart.
        return alert.sync_all_charts || std::max(1, alert.owner_chart_id) == chart_id;
    });
    return drawn;
}

} // namespace morvane
