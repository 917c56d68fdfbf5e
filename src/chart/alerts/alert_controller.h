// Tests live prices against the stored alerts and carries out their triggers. Symbols are bare
// ("XAUUSD"). A price that fires nothing costs no access to the store.
//
// The store is only reached through a thread of its own, in the order of the calls: a change shows
// in the symbol's alerts at once, and the store's list, read back after it, then takes its place,
// which puts back what a failed write did not keep.
#pragma once

#include "base/core/clock.h"
#include "chart/alerts/alert_policy.h"
#include "chart/alerts/alert_texts.h"
#include "data/storage/alert_repository_thread.h"

#include <QObject>
#include <optional>

namespace morvane {

class AlertRepository;

class AlertController : public QObject {
    Q_OBJECT

public:
    // Each answers on this thread, unless `receiver` is gone, with the store's result.
    using Stored = std::function<void(const Result<>&)>;

    AlertController(AlertRepository& store, const Clock& clock);

    // Compares the price with the symbol's previous one, so the first of a symbol fires nothing.
    // Until the symbol's alerts have been read, its prices wait for them.
    void maybe_check_price_alerts(const QString& symbol, double price);
    // Reads the symbol's alerts again, and announces them when they come.
    void refresh_price_alerts_for_symbol(const QString& symbol);

    // The symbol's latest live price, whether or not it has alerts.
    std::optional<double> last_price(const QString& symbol) const;
    // One of the active alerts as they are known here, with any change that is being stored.
    std::optional<PriceAlertRecord> active_price_alert(std::int64_t id) const;

    void create_price_alert(const PriceAlertRecord& alert, QObject* receiver = nullptr,
                            Stored done = {});
    void update_price_alert(const QString& symbol, std::int64_t id, PriceAlertChanges changes,
                            QObject* receiver = nullptr, Stored done = {});
    void set_price_alert_active(const QString& symbol, std::int64_t id, bool active,
                                QObject* receiver = nullptr, Stored done = {});
    void delete_price_alert(const QString& symbol, std::int64_t id, QObject* receiver = nullptr,
                            Stored done = {});

    // For reads and writes that the active alerts do not hang on, such as the trigger log: they
    // come after every change asked here before them.
    AlertRepositoryThread& store() { return _thread; }

Q_SIGNALS:
    // A trigger raises all three, in this order, before the store is written, so that a busy
    // database does not hold the news back.
    void triggered(const morvane::AlertNotice& notice);
    void alerts_refreshed(const QString& symbol, const morvane::PriceAlerts& active);
    void flash_wanted(const QString& symbol, std::int64_t alert_id);

private:
    struct Move {
        double previous;
        double price;
        EpochSeconds now;
    };

    void _check(const QString& symbol, const Move& move);
    void _handle_price_alert_trigger(const PriceAlertRecord& alert, double price, EpochSeconds now);
    // Shows `active` at once as the symbol's alerts, when they have been read.
    void _show(const QString& symbol, PriceAlerts active);
    // Stores the change and then reads the symbol's alerts back.
    void _change(const QString& symbol, std::function<Result<>(AlertRepository&)> write,
                 QObject* receiver, Stored done);
    void _reload(const QString& symbol);
    void _take(const QString& symbol, std::uint64_t reading, const Result<PriceAlerts>& stored);

    const Clock& _clock;
    QHash<QString, PriceAlerts> _cache; // the active ones; no entry until they have been read
    QHash<QString, std::uint64_t> _last_reading; // by symbol; only the last one's answer is taken
    std::uint64_t _readings = 0;
    QHash<QString, std::vector<Move>> _waiting; // prices that came before the alerts were read
    QHash<QString, double> _last_price;
    AlertFireTimes _last_fired;
    AlertRepositoryThread _thread; // last, so that its jobs have run before the rest goes
};

} // namespace morvane
