/*
 * Checks each new price of a symbol against its active alerts and announces those that fire. The
 * store is used through jobs on _thread, whose answers fill _cache, the lists that checks and
 * changes work on. A change to a cached alert shows at once; _change then queues the write with a
 * fresh reading behind it, and _take lets the newest reading replace the list. Moves that come
 * before a symbol's first reading wait in _waiting until it arrives.
 */
#include "chart/alerts/alert_controller.h"

#include "base/core/guarded_call.h"
#include "base/core/trace.h"
#include "data/market/price.h"
#include "data/market/symbol.h"
#include "data/storage/alert_repository.h"

namespace morvane {

AlertController::AlertController(AlertRepository& store, const Clock& clock)
    : _clock(clock), _thread(store) {}

void AlertController::maybe_check_price_alerts(const QString& symbol, double price) {
    const QString key = normalized_symbol(symbol);
    // A rejected price leaves the last one standing: 100, a rejected value, then 103 is checked as
    // a move from 100 to 103.
    if (key.isEmpty() || !is_price(price))
        return;
    // Must be looked up before the insert overwrites it. A symbol's first price has nothing to be
    // compared with and only starts the reading.
    const std::optional<double> previous = last_price(key);
    _last_price.insert(key, price);
    // Reading them now spares the next price the wait.
    if (!_cache.contains(key) && !_last_reading.contains(key))
        _reload(key);
    if (!previous)
        return;

    // The time is taken now, so a move that has to wait is still judged by when its price came.
    const Move move{.previous = *previous, .price = price, .now = _clock.now()};
    if (!_cache.contains(key)) {
        _waiting[key].push_back(move);
        return;
    }
    _check(key, move);
}

void AlertController::refresh_price_alerts_for_symbol(const QString& symbol) {
    const QString key = normalized_symbol(symbol);
    if (!key.isEmpty())
        _reload(key);
}

std::optional<double> AlertController::last_price(const QString& symbol) const {
    const auto found = _last_price.constFind(normalized_symbol(symbol));
    return found == _last_price.cend() ? std::nullopt : std::optional(*found);
}

// Searches only the lists read so far, so an alert of a symbol not yet read is not found.
std::optional<PriceAlertRecord> AlertController::active_price_alert(std::int64_t id) const {
    for (const PriceAlerts& active : _cache) {
        if (const auto alert = std::ranges::find(active, id, &PriceAlertRecord::id);
            alert != active.end())
            return *alert;
    }
    return std::nullopt;
}

void AlertController::create_price_alert(const PriceAlertRecord& alert, QObject* receiver,
                                         Stored done) {
    _change(
        normalized_symbol(alert.symbol),
        [alert](AlertRepository& store) -> Result<> {
            if (const Result<std::int64_t> created = store.create_price_alert(alert); !created)
                return fail(created.error());
            return {};
        },
        receiver, std::move(done));
}

void AlertController::update_price_alert(const QString& symbol, std::int64_t id,
                                         PriceAlertChanges changes, QObject* receiver,
                                         Stored done) {
    const QString key = normalized_symbol(symbol);
    // Without a cached list, value() gives an empty one and _show drops the result. An alert being
    // switched on is not among the active ones, so it appears only with the reading that follows.
    _show(key, active_alerts_changed(_cache.value(key), id, changes, _clock.now()));
    _change(
        key,
        [id, changes](AlertRepository& store) { return store.update_price_alert(id, changes); },
        receiver, std::move(done));
}

void AlertController::set_price_alert_active(const QString& symbol, std::int64_t id, bool active,
                                             QObject* receiver, Stored done) {
    update_price_alert(symbol, id, {.is_active = active}, receiver, std::move(done));
}

void AlertController::delete_price_alert(const QString& symbol, std::int64_t id, QObject* receiver,
                                         Stored done) {
    const QString key = normalized_symbol(symbol);
    PriceAlerts active = _cache.value(key);
    std::erase_if(active, [id](const PriceAlertRecord& alert) { return alert.id == id; });
    _show(key, std::move(active));
    _change(
        key, [id](AlertRepository& store) { return store.delete_price_alert(id); }, receiver,
        std::move(done));
}

// `symbol` must be in _cache; both callers see to that. `fired` is a list of its own, since the
// handler replaces the cached one during the loop.
void AlertController::_check(const QString& symbol, const Move& move) {
    const PriceAlerts fired = triggered_price_alerts(*_cache.constFind(symbol), move.previous,
                                                     move.price, _last_fired, move.now);
    for (const PriceAlertRecord& alert : fired) {
        // Noted before the handler runs, as its signals may bring the next price back into this
        // method.
        _last_fired.insert(alert.id, move.now);
        (void)guarded_call("trigger a price alert",
                           [&] { _handle_price_alert_trigger(alert, move.price, move.now); });
    }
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
    const QString key = normalized_symbol(alert.symbol);
    // Switched off here at once, the alert cannot fire again while the store is busy.
    _show(key, active_alerts_fired(_cache.value(key), alert.id, now));
    // The job holds copies, as it runs later on the store's thread. A step that fails is traced
    // and does not stop the next, so an alert is still marked when its log entry could not be
    // written.
    _change(key,
            [event, id = alert.id, one_shot = alert.is_one_shot, now](AlertRepository& store) {
                succeeded_or_traced("log a price alert", store.log_price_alert_event(event));
                succeeded_or_traced("mark a price alert",
                                    store.mark_price_alert_triggered(id, now));
                if (one_shot) {
                    succeeded_or_traced("switch a price alert off",
                                        store.set_price_alert_active(id, false));
                }
                return Result<>{};
            },
            nullptr, {});
    Q_EMIT flash_wanted(alert.symbol, alert.id);
}

// Does nothing for a symbol without a cached list: putting one in would make the symbol count as
// read, and moves would be checked against an incomplete list.
void AlertController::_show(const QString& symbol, PriceAlerts active) {
    const auto cached = _cache.find(symbol);
    if (cached == _cache.end())
        return;
    *cached = std::move(active);
    // A copy, since a receiver may change them again.
    const PriceAlerts shown = *cached;
    Q_EMIT alerts_refreshed(symbol, shown);
}

void AlertController::_change(const QString& symbol,
                              std::function<Result<>(AlertRepository&)> write, QObject* receiver,
                              Stored done) {
    _thread.run(receiver ? receiver : this, std::move(write),
                [done = std::move(done)](const Result<>& stored) {
                    if (done)
                        done(stored);
                });
    // Queued after the write, so that the reading shows it. After a failed write, it brings the
    // list back to what is stored.
    if (!symbol.isEmpty())
        _reload(symbol);
}

void AlertController::_reload(const QString& symbol) {
    const std::uint64_t reading = ++_readings;
    // Marks the one reading whose answer _take accepts. If 4 and then 7 were started for a symbol,
    // the answer to 4 is dropped.
    _last_reading.insert(symbol, reading);
    _thread.run(
        this,
        [symbol](AlertRepository& store) {
            return store.list_price_alerts(symbol, /*include_inactive=*/false);
        },
        [this, symbol, reading](const Result<PriceAlerts>& stored) {
            _take(symbol, reading, stored);
        });
}

void AlertController::_take(const QString& symbol, std::uint64_t reading,
                            const Result<PriceAlerts>& stored) {
    // A later reading comes after a later change, and shows it.
    if (_last_reading.value(symbol) != reading)
        return;
    // A failed reading is traced and cached as an empty list, so the symbol counts as read from
    // then on.
    succeeded_or_traced("read the price alerts", stored);
    _cache.insert(symbol, stored.value_or(PriceAlerts{}));
    const PriceAlerts active = _cache.value(symbol);
    Q_EMIT alerts_refreshed(symbol, active);
    // The moves are checked in order of arrival, each against the list the one before it left.
    // Prices 100, 101 and 102 before the first answer leave two moves, 100 to 101 and 101 to 102.
    for (const Move& move : _waiting.take(symbol))
        _check(symbol, move);
}

} // namespace morvane
