#include "chart/alerts/alert_controller.h"

#include "base/core/guarded_call.h"
#include "base/core/trace.h"
#include "data/market/price.h"
#include "data/market/symbol.h"
#include "data/storage/alert_repository.h"

namespace morvane {

AlertController::AlertController(AlertRepository& store, const Clock& clock)
    : _store(store), _clock(clock) {}

void AlertController::maybe_check_price_alerts(const QString& symbol, double price) {
    const QString key = normalized_symbol(symbol);
    if (key.isEmpty() || !is_price(price))
        return;
    const std::optional<double> previous = last_price(key);
    _last_price.insert(key, price);
    if (!previous)
        return;

    const EpochSeconds now = _clock.now();
    const PriceAlerts fired =
        triggered_price_alerts(_active_alerts(key), *previous, price, _last_fired, now);
    for (const PriceAlertRecord& alert : fired) {
        _last_fired.insert(alert.id, now);
        (void)guarded_call("trigger a price alert",
                           [&] { _handle_price_alert_trigger(alert, price, now); });
    }
}

void AlertController::refresh_price_alerts_for_symbol(const QString& symbol) {
    const QString key = normalized_symbol(symbol);
    if (key.isEmpty())
        return;
    _cache.remove(key);
    // A copy, since a receiver may refresh again.
    const PriceAlerts active = _active_alerts(key);
    Q_EMIT alerts_refreshed(key, active);
}

std::optional<double> AlertController::last_price(const QString& symbol) const {
    const auto found = _last_price.constFind(normalized_symbol(symbol));
    return found == _last_price.cend() ? std::nullopt : std::optional(*found);
}

const PriceAlerts& AlertController::_active_alerts(const QString& symbol) {
    if (const auto cached = _cache.constFind(symbol); cached != _cache.cend())
        return *cached;
    const auto stored = _store.list_price_alerts(symbol, /*include_inactive=*/false);
    succeeded_or_traced("read the price alerts", stored);
    return *_cache.insert(symbol, stored.value_or(PriceAlerts{}));
}

void AlertController::_handle_price_alert_trigger(const PriceAlertRecord& alert, double price,
                                                  EpochSeconds now) {
    Q_EMIT triggered(alert_notice(alert, price));

    const PriceAlertEventRecord event{.symbol = alert.symbol,
                                      .alert_id = alert.id,
                                      .condition = alert.condition,
                                      .threshold = alert.price,
                                      .hit_price = price,
                                      .note = alert.note.trimmed(),
                                      .triggered_at = now};
    succeeded_or_traced("log a price alert", _store.log_price_alert_event(event));
    succeeded_or_traced("mark a price alert", _store.mark_price_alert_triggered(alert.id));
    if (alert.is_one_shot) {
        succeeded_or_traced("switch a price alert off",
                            _store.set_price_alert_active(alert.id, false));
    }

    refresh_price_alerts_for_symbol(alert.symbol);
    Q_EMIT flash_wanted(alert.symbol, alert.id);
}

} // namespace morvane
