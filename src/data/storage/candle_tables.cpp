/*
 * Turns bars into rows of `candles` and `bar_current` and back. Each function works on the `Sql`
 * it is given and begins no transaction, so a caller can join several of them into one. Both kinds
 * of select list the same eight columns first, which one reader decodes, and the callers add what
 * differs. The newest bars are read backwards from a time and then turned round, and the current
 * bar is merged in only at their end.
 */
#include "data/storage/candle_tables.h"

#include "data/storage/sql.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace morvane::candle_tables {
namespace {

const QString DEFAULT_SOURCE = "mv_app";

// `bar_from` and `select_candles` read these columns by position, so a change of their order has
// to be made there too, and in the select of `current`.
constexpr const char* SELECT_CANDLES = "SELECT t, broker_open_ts, o, h, l, c, v, source, confirmed "
                                       "FROM candles WHERE symbol = ? AND tf = ? ";

// Reads the columns that both tables have.
CandlePayload bar_from(const SqlRow& row, int bar_seconds) {
    const EpochSeconds time = row.int64(0);
    return {.time = time,
            .broker_open_ts = row.int64(1),
            .open = row.real(2),
            .high = row.real(3),
            .low = row.real(4),
            .close = row.real(5),
            .volume = row.real(6),
            .source = row.text(7),
            .open_time_utc = time,
            .close_time_utc = time + bar_seconds};
}

// `condition` must hold exactly two placeholders. They come after those for the symbol and the
// timeframe, and take `first` and `second` in that order.
Bars select_candles(Sql& sql, const PairKey& pair, const char* condition, std::int64_t first,
                    std::int64_t second) {
    const auto candle_from = [bar_seconds =
                                  parse_timeframe_seconds(pair.timeframe)](const SqlRow& row) {
        CandlePayload bar = bar_from(row, bar_seconds);
        bar.confirmed = row.flag(8);
        return bar;
    };
    const std::string query = std::string(SELECT_CANDLES) + condition;
    return sql.rows(query.c_str(), candle_from, pair.symbol, pair.timeframe, first, second);
}

// Used for volume, bid and ask, where 0 can stand in for a missing number. SQLite would store a
// NaN as NULL.
double finite_or_zero(double value) {
    return std::isfinite(value) ? value : 0.0;
}

const QString& source_of(const CandlePayload& bar) {
    return bar.source.isEmpty() ? DEFAULT_SOURCE : bar.source;
}

} // namespace

// Stops at the first bar that lacks a price. The rows written before it are not taken back here,
// which is left to the transaction around the call.
Result<int> upsert(Sql& sql, const PairKey& pair, const Bars& bars, EpochSeconds latest) {
    if (!pair.is_valid())
        return 0;
    const auto current_time = sql.scalar("SELECT t FROM bar_current WHERE symbol = ? AND tf = ?",
                                         pair.symbol, pair.timeframe);

    // The texts come last, so that they stay bound from row to row.
    enum TextParameter { SOURCE = 9, SYMBOL, TIMEFRAME };
    // The eight values that change with each row take places 1 to 8, so source, symbol and
    // timeframe are 9, 10 and 11 as in the enum. A column added before them shifts all three.
    SqlStatement replace =
        sql.prepare("REPLACE INTO candles (t, broker_open_ts, o, h, l, c, v, confirmed,"
                    " source, symbol, tf) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    replace.bind_at(SYMBOL, pair.symbol);
    replace.bind_at(TIMEFRAME, pair.timeframe);

    // Starts empty, which `source_of` never answers, so the first bar that gets this far binds its
    // source.
    QString bound_source;
    int written = 0;
    for (const CandlePayload& bar : bars) {
        // A bar at exactly `latest` is still written. This test comes before the one on prices, so
        // a skipped bar without prices does not fail the others.
        if (bar.time <= 0 || bar.time > latest)
            continue;
        if (!bar.has_finite_prices())
            return fail("A bar of " + pair.symbol + " lacks one of its prices.");
        if (source_of(bar) != bound_source) {
            bound_source = source_of(bar);
            replace.bind_at(SOURCE, bound_source);
        }
        replace.bind(bar.time, bar.broker_open_ts, bar.open, bar.high, bar.low, bar.close,
                     finite_or_zero(bar.volume), bar.is_confirmed());
        written += replace.run();
        if (bar.time == current_time)
            delete_current(sql, pair);
    }
    return written;
}

void set_current(Sql& sql, const PairKey& pair, const CandlePayload& bar) {
    sql.execute(
        "REPLACE INTO bar_current (symbol, tf, t, broker_open_ts, o, h, l, c, v, source, bid, ask)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        pair.symbol, pair.timeframe, bar.time, bar.broker_open_ts, bar.open, bar.high, bar.low,
        bar.close, finite_or_zero(bar.volume), source_of(bar), finite_or_zero(bar.bid),
        finite_or_zero(bar.ask));
}

void delete_current(Sql& sql, const PairKey& pair) {
    sql.execute("DELETE FROM bar_current WHERE symbol = ? AND tf = ?", pair.symbol, pair.timeframe);
}

void clear_pair(Sql& sql, const PairKey& pair) {
    sql.execute("DELETE FROM candles WHERE symbol = ? AND tf = ?", pair.symbol, pair.timeframe);
    delete_current(sql, pair);
}

// Columns 8 and 9 are bid and ask here, whereas column 8 of a candle is its `confirmed` flag.
std::optional<CandlePayload> current(Sql& sql, const PairKey& pair) {
    const auto current_from = [&](const SqlRow& row) {
        CandlePayload bar = bar_from(row, parse_timeframe_seconds(pair.timeframe));
        bar.bid = row.real(8);
        bar.ask = row.real(9);
        return bar;
    };
    return sql.row("SELECT t, broker_open_ts, o, h, l, c, v, source, bid, ask FROM bar_current"
                   " WHERE symbol = ? AND tf = ?",
                   current_from, pair.symbol, pair.timeframe);
}

Bars range(Sql& sql, const PairKey& pair, EpochSeconds from, EpochSeconds to) {
    return select_candles(sql, pair, "AND t >= ? AND t < ? ORDER BY t", from, to);
}

BarPage page_before(Sql& sql, const PairKey& pair, EpochSeconds before, int limit) {
    // SQLite takes a negative LIMIT as no limit at all, so such a value must not reach the query.
    if (limit <= 0)
        return {};
    // One row more than asked for tells whether there are older ones.
    BarPage page{.bars = select_candles(sql, pair, "AND t < ? ORDER BY t DESC LIMIT ?", before,
                                        std::int64_t{limit} + 1)};
    // With limit 3 and candles at 1 to 5 before 6, the query gives 5, 4, 3, 2. Four rows are more
    // than 3, so the last, which is the oldest, goes, and the page becomes 3, 4, 5.
    page.has_more = std::ssize(page.bars) > limit;
    if (page.has_more)
        page.bars.pop_back();
    std::ranges::reverse(page.bars);
    return page;
}

Bars recent_with(Sql& sql, const PairKey& pair, const std::optional<CandlePayload>& current_bar,
                 int limit) {
    if (limit <= 0)
        return {};
    Bars bars = page_before(sql, pair, END_OF_TIME, limit).bars;
    if (!current_bar)
        return bars;

    // With candles at 10, 20, 30 and limit 3, a current bar at 40 is appended and 10 then dropped,
    // one at 30 replaces the last, and one at 25 is left out as outdated.
    if (bars.empty() || current_bar->time > bars.back().time)
        bars.push_back(*current_bar);
    else if (current_bar->time == bars.back().time)
        bars.back() = *current_bar;
    if (std::ssize(bars) > limit)
        bars.erase(bars.begin());
    return bars;
}

} // namespace morvane::candle_tables
