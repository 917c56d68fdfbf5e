// Tests live prices against the stored alerts and carries out their triggers. Symbols are bare
// ("XAUUSD"). A price that fires nothing costs no access to the store.
#pragma once

#include "base/core/clock.h"
#include "chart/alerts/alert_policy.h"
#include "chart/alerts/alert_texts.h"

#include <QObject>
#include <optional>

namespace morvane {

class AlertRepository;

class AlertController : public QObject {
    Q_OBJECT

public:
    AlertController(AlertRepository& store, const Clock& clock);

    // Compares the price with the symbol's previous one, so the first of a symbol fires nothing.
    void maybe_check_price_alerts(const QString& symbol, double price);
    // Reads the symbol's alerts again. Every change to a stored alert must end with this.
    void refresh_price_alerts_for_symbol(const QString& symbol);

    // The symbol's latest live price, whether or not it has alerts.
    std::optional<double> last_price(const QString& symbol) const;

Q_SIGNALS:
    // A trigger raises all three, in this order. The first comes before the store is written, so
    // that a busy database does not hold the news back.
    void triggered(const morvane::AlertNotice& notice);
    void alerts_refreshed(const QString& symbol, const morvane::PriceAlerts& active);
    void flash_wanted(const QString& symbol, std::int64_t alert_id);

private:
    const PriceAlerts& _active_alerts(const QString& symbol);
    void _handle_price_alert_trigger(const PriceAlertRecord& alert, double price, EpochSeconds now);

    AlertRepository& _store;
    const Clock& _clock;
    QHash<QString, PriceAlerts> _cache; // the active ones; no entry until they have been read
    QHash<QString, double> _last_price;
    AlertFireTimes _last_fired;
};

} // namespace morvane
