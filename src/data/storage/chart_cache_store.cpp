/*
 * Keeps a pair's bars in two places, closed ones among the candles and the newest unconfirmed one
 * as the current bar, and joins them again on reading. `replace_bars` decides that split, while
 * `upsert_bars` adds to the candles alone. The health verdict is reached on the joined series, so
 * the current bar counts as one of its bars.
 */
#include "data/storage/chart_cache_store.h"

#include "data/storage/candle_tables.h"
#include "data/storage/database.h"

#include <algorithm>

namespace morvane {
namespace {

// Needs at least one bar, since `size() - 1` would wrap round on none. For times 60, 120, 240,
// 300, 360 and a step of 60 it counts 3: the gap of 120 before 240 ends the run.
int contiguous_tail(const Bars& bars, int bar_seconds) {
    int count = 1;
    for (std::size_t i = bars.size() - 1; i > 0 && bars[i].time - bars[i - 1].time == bar_seconds;
         --i)
        ++count;
    return count;
}

CacheHealth health_of(const Bars& bars, int bar_seconds, int seed_limit, int min_usable_bars) {
    if (bars.empty())
        return {.reason = "empty"};

    CacheHealth health{.bar_count = static_cast<int>(bars.size()),
                       .contiguous_tail_bars = contiguous_tail(bars, bar_seconds),
                       .latest_time = bars.back().time,
                       .latest_broker_open_ts = bars.back().broker_open_ts};
    // The first test that fails gives the reason, so a series that is both short and broken is
    // called shallow.
    if (health.latest_broker_open_ts <= 0) {
        health.reason = "missing_broker_ts";
    } else if (health.bar_count < seed_limit) {
        // The tail need not be longer than the series: with a seed limit of 20 and a minimum of
        // 60, 20 bars without a gap are enough.
        health.reason = "shallow_cache";
    } else if (health.contiguous_tail_bars < std::min(min_usable_bars, health.bar_count)) {
        health.reason = "fragmented_tail";
    } else {
        health.reason = "ok";
        health.usable = true;
    }
    return health;
}

// Points into `bars`, or is null without such a bar. Of two with the same time the later one in
// the list wins.
const CandlePayload* newest_unconfirmed(const Bars& bars) {
    const CandlePayload* newest = nullptr;
    for (const CandlePayload& bar : bars) {
        if (!bar.is_confirmed() && bar.time > 0 && (!newest || bar.time >= newest->time))
            newest = &bar;
    }
    return newest;
}

} // namespace

Result<std::unique_ptr<ChartCacheStoreV2>> ChartCacheStoreV2::open(const QString& db_path) {
    auto database = Database::open(db_path);
    if (!database)
        return fail(database.error());
    return std::make_unique<ChartCacheStoreV2>(std::move(*database));
}

ChartCacheStoreV2::ChartCacheStoreV2(std::unique_ptr<Database> database)
    : _database(std::move(database)) {}

// Defined here because the header only declares `Database`, and destroying the `unique_ptr` needs
// the whole type.
ChartCacheStoreV2::~ChartCacheStoreV2() = default;

void ChartCacheStoreV2::close() {
    _database->close();
}

Result<CacheHealth> ChartCacheStoreV2::assess_pair_health(const PairKey& pair, int bar_seconds,
                                                          int seed_limit, int min_usable_bars) {
    const Result<Bars> bars = get_recent_bars_with_current(pair, seed_limit);
    if (!bars)
        return fail(bars.error());
    return health_of(*bars, bar_seconds, seed_limit, min_usable_bars);
}

Result<Bars> ChartCacheStoreV2::get_recent_bars_with_current(const PairKey& pair, int limit) {
    return _database->read([&](Sql& sql) {
        std::optional<CandlePayload> current = candle_tables::current(sql, pair);
        if (current)
            current->confirmed = false;
        return candle_tables::recent_with(sql, pair, current, limit);
    });
}

Result<BarPage> ChartCacheStoreV2::get_bars_before_page(const PairKey& pair, EpochSeconds before,
                                                        int limit) {
    return _database->read(
        [&](Sql& sql) { return candle_tables::page_before(sql, pair, before, limit); });
}

Result<> ChartCacheStoreV2::replace_bars(const PairKey& pair, const Bars& bars) {
    const CandlePayload* current = newest_unconfirmed(bars);
    // A current bar is only read back at the end of the series, so one that has later bars after it
    // is kept among the candles too.
    const bool current_is_last =
        current && current->time == std::ranges::max(bars, {}, &CandlePayload::time).time;
    // Of bars at 60, 120 and an unconfirmed 180, the limit 179 keeps 180 out of the candles. If
    // instead 120 is the unconfirmed one and 180 is confirmed, all three become candles.
    const EpochSeconds latest_candle =
        current_is_last ? current->time - 1 : candle_tables::END_OF_TIME;

    return _database->write([&](Sql& sql) -> Result<> {
        candle_tables::clear_pair(sql, pair);
        if (const Result<int> written = candle_tables::upsert(sql, pair, bars, latest_candle);
            !written)
            return fail(written.error());
        // Has to follow the upsert, which drops a current bar that has the time of a bar it
        // writes.
        if (current)
            candle_tables::set_current(sql, pair, *current);
        return {};
    });
}

// Unconfirmed bars go among the candles here with their label, and do not become the current bar.
Result<> ChartCacheStoreV2::upsert_bars(const PairKey& pair, const Bars& bars) {
    const Result<int> written =
        _database->write([&](Sql& sql) { return candle_tables::upsert(sql, pair, bars); });
    if (!written)
        return fail(written.error());
    return {};
}

} // namespace morvane
