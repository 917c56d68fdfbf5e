/*
 * Works on lists of alerts without keeping anything: some functions pick the alerts that a move
 * fires or a chart draws, others work out how the active list looks after a change or a firing. A
 * list to be altered is taken by value and handed back, so the caller's own stays as it was until
 * it takes the result. The fire times are only read here; the throttle counts from what the caller
 * has put into them.
 */
#include "chart/alerts/alert_policy.h"

#include "data/market/price.h"

#include <algorithm>
#include <iterator>
#include <tuple>

namespace morvane {
namespace {

// With a throttle of 3 seconds, an alert that fired at 100 is held back at 100, 101 and 102, and
// is free again at 103.
bool is_throttled(std::int64_t id, const AlertFireTimes& last_fired, EpochSeconds now) {
    const auto fired = last_fired.constFind(id);
    // A time in the future means that the clock was set back, which must not silence the alert.
    return fired != last_fired.cend() && now >= *fired && now - *fired < ALERT_THROTTLE_SECONDS;
}

// A field that is not set keeps its value. A note that is set to an empty text does clear the old
// one.
void apply(PriceAlertRecord& alert, const PriceAlertChanges& changes) {
    alert.price = changes.price.value_or(alert.price);
    alert.condition = changes.condition.value_or(alert.condition);
    alert.is_active = changes.is_active.value_or(alert.is_active);
    alert.is_one_shot = changes.is_one_shot.value_or(alert.is_one_shot);
    alert.note = changes.note.value_or(alert.note);
    alert.sync_all_charts = changes.sync_all_charts.value_or(alert.sync_all_charts);
}

} // namespace

bool price_alert_crossed(AlertCondition condition, double previous, double current, double level) {
    // At a level of 100, the move 99 to 100 crosses up and 100 to 101 then does not, so a rise
    // that pauses on the level counts once. A jump from 99 to 105 counts as well. A price that is
    // not a number fails each comparison and fires nothing.
    const bool up = previous < level && current >= level;
    const bool down = previous > level && current <= level;
    // Each direction is ruled out only by the condition for the opposite one, so `cross` takes
    // both.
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

PriceAlerts active_alerts_changed(PriceAlerts active, std::int64_t id,
                                  const PriceAlertChanges& changes, EpochSeconds now) {
    // A price that is not one is left out, as the store leaves it.
    const bool price_kept = changes.price && is_price(*changes.price);
    // Also true when nothing at all is set: no price is kept then either, and the list goes back
    // unchanged.
    const bool only_price = changes == PriceAlertChanges{.price = changes.price};
    const auto alert = std::ranges::find(active, id, &PriceAlertRecord::id);
    // The store refuses a change that leaves nothing to change.
    if (alert == active.end() || (only_price && !price_kept))
        return active;
    // apply() writes any price that is set, even a refused one, so the old one is held here and
    // put back, while the other fields of the same change stay.
    const double price = alert->price;
    apply(*alert, changes);
    if (!price_kept)
        alert->price = price;
    alert->updated_at = now;
    // Erasing and sorting move the records, so `alert` must not be used from here on.
    std::erase_if(active, [](const PriceAlertRecord& record) { return !record.is_active; });
    std::ranges::stable_sort(active, [](const PriceAlertRecord& a, const PriceAlertRecord& b) {
        return std::tuple(a.price, a.id) < std::tuple(b.price, b.id);
    });
    return active;
}

PriceAlerts active_alerts_fired(PriceAlerts active, std::int64_t id, EpochSeconds now) {
    const auto alert = std::ranges::find(active, id, &PriceAlertRecord::id);
    if (alert == active.end())
        return active;
    // Neither the price nor the id changes, so the order holds without sorting again.
    alert->triggered_at = now;
    alert->updated_at = now;
    if (alert->is_one_shot)
        active.erase(alert);
    return active;
}

} // namespace morvane
