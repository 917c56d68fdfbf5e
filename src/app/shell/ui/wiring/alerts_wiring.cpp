/*
 * Joins the loading events to the price alerts: the close of each live bar goes to the alert
 * check, a refresh request goes to the controller with its symbol, and an alert that triggers is
 * handed to the announcer.
 */
#include "app/shell/ui/services.h"
#include "app/shell/ui/wiring/wiring.h"
#include "data/loading/loading_events.h"

namespace morvane {

void wire_alerts(Services& s) {
    const LoadingEvents* loading = &s.loading.events();
    QObject::connect(loading, &LoadingEvents::live_price, &s.alerts,
                     [&s](const QString& symbol, const CandlePayload& bar) {
                         s.alerts.maybe_check_price_alerts(symbol, bar.close);
                     });
    QObject::connect(loading, &LoadingEvents::alerts_refresh_wanted, &s.alerts,
                     &AlertController::refresh_price_alerts_for_symbol);
    QObject::connect(&s.alerts, &AlertController::triggered,
                     [&s](const AlertNotice& notice) { s.alert_announcer.announce(notice); });
}

} // namespace morvane
