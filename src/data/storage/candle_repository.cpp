/*
 * Stores and answers candles by symbol and timeframe, through SQL of its own and the shared
 * statements of `candle_tables`. Finished candles are in `candles`, the one still forming is in
 * `bar_current`, and `kv_store` remembers a UTC offset for each pair. `upsert_bars` keeps that
 * offset up to date as candles arrive, and `get_utc_offset` reads it back or derives it from the
 * candles. Each call does its work in a single read or write of the database.
 */
#include "data/storage/candle_repository.h"

#include "data/market/utc_offset.h"
#include "data/storage/candle_tables.h"
#include "data/storage/database.h"

#include <algorithm>

namespace morvane {
namespace {

// The least time by which a bar may lie ahead of the clock. `upsert_bars` allows two bars: 7200
// seconds for a timeframe of 3600, but for one of 1 second these 10 instead of 2.
constexpr EpochSeconds MIN_FUTURE_TOLERANCE = 10;
// Both the key of a pair and the pattern in `clear_all_candle_cache` are built from this, so that
// clearing finds every offset stored.
const QString UTC_OFFSET_PREFIX = "utc_offset_sec:";

QString utc_offset_key(const PairKey& pair) {
    return UTC_OFFSET_PREFIX + pair.symbol + ':' + pair.timeframe;
}

// The bars may come in any order. With offsets of 7200 at time 100, none at 200 and 10800 at 300,
// and `latest` at 250, the answer is 7200: the bar at 200 tells nothing and the one at 300 lies
// too far ahead. Bars at time 0 or before never count.
std::optional<int> newest_utc_offset(const Bars& bars, EpochSeconds latest) {
    std::optional<int> offset;
    EpochSeconds offset_time = 0;
    for (const CandlePayload& bar : bars) {
        if (bar.time > offset_time && bar.time <= latest && utc_offset_of(bar)) {
            offset = utc_offset_of(bar);
            offset_time = bar.time;
        }
    }
    return offset;
}

CandleCacheCounts count_records(Sql& sql) {
    return {.candles = sql.scalar("SELECT count(*) FROM candles").value_or(0),
            .bar_current = sql.scalar("SELECT count(*) FROM bar_current").value_or(0)};
}

} // namespace

Result<int> CandleRepository::upsert_bars(const PairKey& pair, const Bars& bars) {
    return _database.write([&](Sql& sql) {
        const EpochSeconds now = _clock.now();
        const EpochSeconds bar_seconds = parse_timeframe_seconds(pair.timeframe);
        const EpochSeconds latest = now + std::max(MIN_FUTURE_TOLERANCE, 2 * bar_seconds);
        const Result<int> written = candle_tables::upsert(sql, pair, bars, latest);

        // A batch that failed or wrote no candle leaves the remembered offset alone, and so does
        // one whose bars carry none.
        if (const auto offset = newest_utc_offset(bars, latest);
            offset && written.value_or(0) > 0) {
            sql.execute("REPLACE INTO kv_store (key, value, updated_at) VALUES (?, ?, ?)",
                        utc_offset_key(pair), *offset, now);
        }
        return written;
    });
}

Result<> CandleRepository::set_current_bar(const PairKey& pair, const CandlePayload& bar) {
    return _database.write([&](Sql& sql) { candle_tables::set_current(sql, pair, bar); });
}

Result<Bars> CandleRepository::get_bars(const PairKey& pair, EpochSeconds from) {
    return get_bars_range(pair, from, candle_tables::END_OF_TIME);
}

Result<Bars> CandleRepository::get_bars_range(const PairKey& pair, EpochSeconds from,
                                              EpochSeconds to) {
    return _database.read([&](Sql& sql) { return candle_tables::range(sql, pair, from, to); });
}

Result<std::vector<EpochSeconds>>
CandleRepository::get_bar_times_range(const PairKey& pair, EpochSeconds from, EpochSeconds to) {
    return _database.read([&](Sql& sql) {
        // The range includes `from` but not `to`, so that ranges laid end to end, such as 0 to 100
        // and 100 to 200, do not both list a candle at 100.
        return sql.rows(
            "SELECT t FROM candles WHERE symbol = ? AND tf = ? AND t >= ? AND t < ? ORDER BY t",
            [](const SqlRow& row) { return EpochSeconds{row.int64(0)}; }, pair.symbol,
            pair.timeframe, from, to);
    });
}

Result<std::optional<std::pair<EpochSeconds, EpochSeconds>>>
CandleRepository::get_bar_time_bounds(const PairKey& pair, EpochSeconds from, EpochSeconds to) {
    return _database.read([&](Sql& sql) -> std::optional<std::pair<EpochSeconds, EpochSeconds>> {
        // Shared by both queries, so that the two ends describe the same candles. It starts with a
        // space because it is joined straight to the SELECT.
        const char* where = " FROM candles WHERE symbol = ? AND tf = ? AND t >= ? AND t < ?";
        const auto first = sql.scalar((std::string("SELECT min(t)") + where).c_str(), pair.symbol,
                                      pair.timeframe, from, to);
        const auto last = sql.scalar((std::string("SELECT max(t)") + where).c_str(), pair.symbol,
                                     pair.timeframe, from, to);
        // `min` and `max` over no rows give null, which is how an empty range shows itself.
        if (!first || !last)
            return std::nullopt;
        return std::pair<EpochSeconds, EpochSeconds>{*first, *last};
    });
}

Result<BarPage> CandleRepository::get_bars_before_page(const PairKey& pair, EpochSeconds before,
                                                       int limit) {
    return _database.read(
        [&](Sql& sql) { return candle_tables::page_before(sql, pair, before, limit); });
}

Result<Bars> CandleRepository::get_recent_bars_with_current(const PairKey& pair, int limit) {
    return _database.read([&](Sql& sql) {
        // The current bar is fetched within the same read as the candles it is joined to.
        return candle_tables::recent_with(sql, pair, candle_tables::current(sql, pair), limit);
    });
}

Result<std::optional<CandlePayload>> CandleRepository::get_current_bar(const PairKey& pair) {
    return _database.read([&](Sql& sql) { return candle_tables::current(sql, pair); });
}

Result<std::optional<EpochSeconds>> CandleRepository::get_last_bar_time(const PairKey& pair) {
    return _database.read([&](Sql& sql) {
        return sql.scalar("SELECT max(t) FROM candles WHERE symbol = ? AND tf = ?", pair.symbol,
                          pair.timeframe);
    });
}

Result<std::optional<EpochSeconds>> CandleRepository::get_broker_open_ts(const PairKey& pair,
                                                                         EpochSeconds time) {
    return _database.read([&](Sql& sql) {
        return sql.scalar("SELECT broker_open_ts FROM candles WHERE symbol = ? AND tf = ? AND t = ?"
                          " AND broker_open_ts > 0",
                          pair.symbol, pair.timeframe, time);
    });
}

Result<std::optional<EpochSeconds>> CandleRepository::get_last_broker_open_ts(const PairKey& pair) {
    return _database.read([&](Sql& sql) {
        // The newest candle that has a broker time, which may be older than the one
        // `get_last_bar_time` answers.
        return sql.scalar("SELECT broker_open_ts FROM candles WHERE symbol = ? AND tf = ?"
                          " AND broker_open_ts > 0 ORDER BY t DESC LIMIT 1",
                          pair.symbol, pair.timeframe);
    });
}

Result<std::optional<int>>
CandleRepository::get_first_broker_offset(const PairKey& pair, EpochSeconds from, EpochSeconds to) {
    return _database.read([&](Sql& sql) -> std::optional<int> {
        // The offset is broker time less UTC time: 1700007200 - 1700000000 is 7200, two hours
        // ahead. The earliest usable candle of the range decides, and the difference is not put
        // through `plausible_offset` as it is in `get_utc_offset`.
        const auto offset =
            sql.scalar("SELECT broker_open_ts - t FROM candles WHERE symbol = ? AND tf = ?"
                       " AND t >= ? AND t < ? AND t > 0 AND broker_open_ts > 0 ORDER BY t LIMIT 1",
                       pair.symbol, pair.timeframe, from, to);
        if (!offset)
            return std::nullopt;
        return static_cast<int>(*offset);
    });
}

Result<int> CandleRepository::get_utc_offset(const PairKey& pair) {
    return _database.read([&](Sql& sql) {
        auto offset = sql.scalar("SELECT value FROM kv_store WHERE key = ?", utc_offset_key(pair));
        // The chart cache writes candles without remembering an offset.
        if (!offset) {
            offset = sql.scalar("SELECT broker_open_ts - t FROM candles WHERE symbol = ? AND tf = ?"
                                " AND broker_open_ts > 0 ORDER BY t DESC LIMIT 1",
                                pair.symbol, pair.timeframe);
        }
        // An answer of 0 can mean UTC as well as an unknown offset. The candles are asked only
        // when no offset is stored, so a stored one that `plausible_offset` rejects also gives 0.
        return plausible_offset(offset).value_or(0);
    });
}

Result<> CandleRepository::delete_current_bar(const PairKey& pair) {
    return _database.write([&](Sql& sql) { candle_tables::delete_current(sql, pair); });
}

Result<> CandleRepository::delete_bars_after(const PairKey& pair, EpochSeconds time) {
    // Succeeds without deleting anything, because a time of 0 would otherwise take every candle of
    // the pair that has a positive time.
    if (time <= 0)
        return {};
    // The candle at `time` itself stays, and neither the current bar nor the remembered offset is
    // touched.
    return _database.write([&](Sql& sql) {
        sql.execute("DELETE FROM candles WHERE symbol = ? AND tf = ? AND t > ?", pair.symbol,
                    pair.timeframe, time);
    });
}

Result<> CandleRepository::clear_symbol_timeframe_history(const PairKey& pair) {
    return _database.write([&](Sql& sql) { candle_tables::clear_pair(sql, pair); });
}

Result<CandleCacheCounts> CandleRepository::count_candle_cache_records() {
    return _database.read(count_records);
}

Result<CandleCacheCounts> CandleRepository::clear_all_candle_cache() {
    return _database.write([](Sql& sql) {
        // Counted before the deletes and in the same write, so that the answer tells how much was
        // removed.
        const CandleCacheCounts counts = count_records(sql);
        sql.execute("DELETE FROM candles");
        sql.execute("DELETE FROM bar_current");
        // The offsets must go with the candles, or `get_utc_offset` would still answer from them.
        // Other keys of `kv_store` stay. GLOB treats the underscores of the prefix as plain
        // characters, where LIKE would match any character there.
        sql.execute("DELETE FROM kv_store WHERE key GLOB ?", QString(UTC_OFFSET_PREFIX + '*'));
        return counts;
    });
}

} // namespace morvane
