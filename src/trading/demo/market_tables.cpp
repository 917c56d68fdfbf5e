/*
 * Reads symbols, specs, prices and bars from the database for the demo engine. Symbol lookups
 * prefer rows with complete metadata and fall back to the plain catalog or the built-in specs.
 * Price and bar lookups first collect the pairs of key and timeframe stored for a symbol, under
 * whatever exchange, and then query each pair. The order of those pairs matters, because a later
 * pair replaces an earlier one's bar of the same start.
 */
#include "trading/demo/market_tables.h"

#include "base/core/numbers.h"
#include "base/core/text.h"
#include "data/market/symbol.h"
#include "data/storage/database.h"
#include "data/storage/symbol_repository.h"
#include "trading/demo/live_quotes.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace morvane::demo {
namespace {

// A row that lacks any of these could not be used to round a price or value a position, so it is
// treated as if it were absent.
bool is_usable(const ChartSymbolMetadata& row) {
    return !display_symbol_from_full(row.symbol).isEmpty() && row.digits > 0 && row.point > 0 &&
           row.point_value_usd > 0;
}

QStringList symbols_with_metadata(Database& db) {
    QStringList symbols;
    if (const auto rows = SymbolRepository(db).list_chart_symbol_metadata()) {
        for (const ChartSymbolMetadata& row : *rows) {
            if (is_usable(row))
                symbols << display_symbol_from_full(row.symbol);
        }
    }
    return symbols;
}

QStringList catalog_names(Database& db) {
    QStringList names = SymbolRepository(db).get_symbols().value_or(QStringList());
    // The same symbol under two exchanges becomes one name here, so duplicates can only be removed
    // after this step.
    std::ranges::transform(names, names.begin(), display_symbol_from_full);
    names.removeAll(QString());
    names.removeDuplicates();
    return names;
}

struct StoredPair {
    QString key;
    QString timeframe;

    bool operator==(const StoredPair&) const = default;
};

// Steps from each distinct value to the next through the primary key; DISTINCT would read every
// bar.
std::vector<StoredPair> candle_pairs(Sql& sql, const auto& is_wanted) {
    std::vector<StoredPair> pairs;
    // The recursion ends when no greater key exists: min then gives NULL, which stops the next
    // step and is dropped by the outer WHERE.
    SqlStatement keys = sql.prepare(
        "WITH RECURSIVE keys(key) AS (SELECT min(symbol) FROM candles UNION ALL SELECT (SELECT "
        "min(symbol) FROM candles WHERE symbol > key) FROM keys WHERE key IS NOT NULL) "
        "SELECT key FROM keys WHERE key IS NOT NULL");
    while (keys.next()) {
        const QString key = keys.text(0);
        if (!is_wanted(key))
            continue;
        QString timeframe;
        // Each query seeks the first timeframe after the one just found, so the loop ends when
        // none is left.
        while (const auto next =
                   sql.row("SELECT tf FROM candles WHERE symbol = ? AND tf > ? ORDER BY tf LIMIT 1",
                           text_column, key, timeframe)) {
            timeframe = *next;
            pairs.push_back({key, timeframe});
        }
    }
    return pairs;
}

// The pairs of a symbol under any exchange, those of the default exchange last so that they win.
std::vector<StoredPair> stored_pairs(Sql& sql, const QString& symbol) {
    // The colon keeps a longer name from matching by its ending: for EURUSD, a key ending in
    // :EURUSD is wanted and XEURUSD is not.
    const QString suffix = ':' + symbol;
    const auto is_wanted = [&](const QString& key) {
        return key == symbol || key.endsWith(suffix, Qt::CaseInsensitive);
    };
    std::vector<StoredPair> pairs = candle_pairs(sql, is_wanted);
    // A pair may have a running bar but no candles yet, so this table is searched too.
    for (SqlStatement current = sql.prepare("SELECT symbol, tf FROM bar_current");
         current.next();) {
        const StoredPair pair{current.text(0), current.text(1)};
        if (is_wanted(pair.key) && std::ranges::find(pairs, pair) == pairs.end())
            pairs.push_back(pair);
    }
    std::ranges::stable_sort(pairs, {}, [&](const StoredPair& pair) {
        return std::pair(pair.key == suffix, pair.key == symbol);
    });
    return pairs;
}

// Expects the columns in the order time, open, high, low, close, confirmed, and a close above 0,
// which the query ensures. A missing open, high or low is replaced by the close.
Tick read_bar(const SqlRow& row, EpochMillis length) {
    const EpochMillis start = row.int64(0) * 1000;
    const double close = row.real(4);
    const auto price = [&](int column) { return row.real(column) > 0 ? row.real(column) : close; };
    return {.price = close,
            .high = std::max({price(1), price(2), close}),
            .low = std::min({price(1), price(3), close}),
            .bar_start = start,
            .bar_length = length,
            .quoted_at = start,
            .seen_at = start,
            .is_partial = row.integer(5) == 0};
}

std::vector<Tick> read_bars_after(Sql& sql, const QString& symbol, EpochMillis time) {
    const std::vector<StoredPair> pairs = stored_pairs(sql, symbol);
    if (pairs.empty())
        return {};
    // Only one timeframe is used, so that the bars do not overlap. The name breaks a tie between
    // two of equal length.
    const QString timeframe = std::ranges::min(pairs, {}, [](const StoredPair& pair) {
                                  return std::pair(bar_length_of(pair.timeframe), pair.timeframe);
                              }).timeframe;
    const EpochMillis length = bar_length_of(timeframe);
    // A bar ends after the time exactly when it starts after the time less one length. With a time
    // of 600,500 ms and one-minute bars this gives 540: the bar of 540 ended at 600,000 and is
    // left out, and the bar of 600 is read.
    const EpochSeconds after = std::max<EpochSeconds>(0, floor_div(time - length, 1000));

    // Keyed by start, the map removes duplicates between exchanges and yields the bars oldest
    // first, as the scans need them.
    std::map<EpochSeconds, Tick> by_time;
    for (const StoredPair& pair : pairs) {
        if (pair.timeframe != timeframe)
            continue;
        SqlStatement rows = sql.prepare("SELECT t, o, h, l, c, confirmed FROM candles "
                                        "WHERE symbol = ? AND tf = ? AND t > ? AND c > 0");
        for (rows.bind(pair.key, timeframe, after); rows.next();)
            by_time[rows.int64(0)] = read_bar(rows, length);
        // A bar that is still running may be among the candles already.
        if (const auto running =
                sql.scalar("SELECT t FROM bar_current WHERE symbol = ? AND tf = ? AND c > 0",
                           pair.key, timeframe))
            by_time.erase(*running);
    }

    std::vector<Tick> bars;
    bars.reserve(by_time.size());
    for (const auto& [start, bar] : by_time)
        bars.push_back(bar);
    return bars;
}

std::optional<Tick> read_best_price(Sql& sql, const QString& symbol) {
    // A sound bid and ask beat a mere close, then the later time and the higher price win.
    std::tuple<bool, EpochSeconds, double> best{false, 0, 0.0};
    for (const StoredPair& pair : stored_pairs(sql, symbol)) {
        // The inner SELECT confines the ORDER BY and LIMIT to the candles. Taking three of them
        // leaves a fallback when the newest has no usable close. Their bid and ask of 0 mark them
        // as unquoted.
        SqlStatement rows = sql.prepare(
            "SELECT t, c, bid, ask FROM bar_current WHERE symbol = ?1 AND tf = ?2 UNION ALL "
            "SELECT * FROM (SELECT t, c, 0, 0 FROM candles WHERE symbol = ?1 AND tf = ?2 "
            "ORDER BY t DESC LIMIT 3)");
        for (rows.bind(pair.key, pair.timeframe); rows.next();) {
            const double bid = rows.real(2);
            const double ask = rows.real(3);
            // With an ask below the bid the quote is ignored and the close is used instead.
            const bool is_quoted = bid > 0 && ask >= bid;
            const double price = is_quoted ? (bid + ask) / 2 : rows.real(1);
            // Tuples compare from left to right, so a quoted price of time 100 beats a mere close
            // of time 200.
            if (price > 0)
                best = std::max(best, std::tuple(is_quoted, rows.int64(0), price));
        }
    }
    const auto [is_quoted, time, price] = best;
    if (price <= 0)
        return std::nullopt;
    // High, low and bar length are not filled in, so this tick serves for its price and not as a
    // range.
    return Tick{.price = price, .bar_start = time * 1000, .quoted_at = time * 1000};
}

} // namespace

QStringList catalog_symbols(Database& db) {
    const QStringList symbols = symbols_with_metadata(db);
    return symbols.isEmpty() ? catalog_names(db) : symbols;
}

Result<> check_tradable(Database& db, const QString& symbol) {
    // Wider than catalog_symbols: a name that is in the catalog but lacks metadata is accepted
    // here, even when other symbols have metadata.
    const QStringList known = symbols_with_metadata(db) + catalog_names(db);
    // An empty list means that nothing could be looked up, so the error asks for a refresh instead
    // of rejecting the symbol.
    if (known.isEmpty())
        return fail(DEMO_CATALOG_SYNC_ERROR);
    const QString name = display_symbol_from_full(symbol);
    if (!known.contains(name))
        return fail(text_or(name, "Symbol") +
                    " is not tradable on the selected Morvane Demo account.");
    return {};
}

std::optional<DemoSymbolSpec> spec_for_symbol(Database& db, const QString& symbol) {
    const QString name = display_symbol_from_full(symbol);
    // A failed read and a missing row both end up as no row, and so lead to the built-in spec,
    // which may not exist for the name either.
    const auto row = SymbolRepository(db).get_chart_symbol_metadata(name).value_or(std::nullopt);
    if (row && is_usable(*row))
        return spec_from_metadata(name, row->digits, row->point, row->point_value_usd);
    return built_in_spec(name);
}

std::optional<Tick> stored_price(Database& db, const QString& symbol) {
    // The outer value_or turns a database error into no price, so callers cannot tell the two
    // apart.
    return db.read([&](Sql& sql) { return read_best_price(sql, symbol); }).value_or(std::nullopt);
}

std::vector<Tick> stored_bars_after(Database& db, const QString& symbol, EpochMillis time) {
    return db.read([&](Sql& sql) { return read_bars_after(sql, symbol, time); })
        .value_or(std::vector<Tick>());
}

} // namespace morvane::demo
