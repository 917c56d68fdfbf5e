// The stored price alerts and the log of their triggers. Symbols are trimmed and upper-cased.
#pragma once

#include "base/core/clock.h"
#include "base/core/result.h"
#include "data/storage/price_alert_records.h"

#include <vector>

namespace morvane {

class Database;

class AlertRepository {
public:
    static constexpr int EVENTS_KEPT_PER_SYMBOL = 500;

    AlertRepository(Database& database, const Clock& clock) : _database(database), _clock(clock) {}

    // Of one symbol or of all: by symbol, then active first, then price, then id.
    Result<std::vector<PriceAlertRecord>>
    list_price_alerts(const std::optional<QString>& symbol = {}, bool include_inactive = true);
    Result<std::optional<PriceAlertRecord>> get_price_alert(std::int64_t id);

    // Answers the new id; the record's own id and times are ignored. Fails without a symbol or a
    // positive price.
    Result<std::int64_t> create_price_alert(const PriceAlertRecord& alert);

    // These fail for an id of 0 or less, but succeed for one that no alert has. An update skips a
    // price that is not positive, and fails when nothing is left to change.
    Result<> update_price_alert(std::int64_t id, PriceAlertChanges changes);
    Result<> set_price_alert_active(std::int64_t id, bool active);
    Result<> mark_price_alert_triggered(std::int64_t id, std::optional<EpochSeconds> time = {});
    Result<> delete_price_alert(std::int64_t id);

    // Appends the event and drops the symbol's oldest beyond EVENTS_KEPT_PER_SYMBOL.
    Result<> log_price_alert_event(const PriceAlertEventRecord& event);
    // Newest first.
    Result<std::vector<PriceAlertEventRecord>> list_price_alert_events(const QString& symbol,
                                                                       int limit = 200);
    Result<> clear_price_alert_events(const QString& symbol);

private:
    Database& _database;
    const Clock& _clock;
};

} // namespace morvane
