/*
 * Looks for due fills and level hits in a read, and only when there is something to do repeats the
 * search in a write transaction and books the results. Both rounds share the same RuntimeAccount,
 * whose marks advance while it is being scanned, so even a pass that writes nothing leaves
 * progress behind. For each symbol the spec, the unexamined bars and the live quote are gathered
 * once and then used for all of its orders and positions. Orders go before positions, so that a
 * position opened by a fill can still be closed by later stored bars in the same pass.
 */
#include "trading/demo/sync_pass.h"

#include "data/storage/database.h"
#include "trading/demo/book.h"
#include "trading/demo/market.h"
#include "trading/demo/runtime_account.h"

#include <algorithm>
#include <limits>

namespace morvane::demo {
namespace {

// Copies the tickets out, because settle erases from the maps while it goes through them.
template <class Entries>
std::vector<Ticket> tickets_of(const Entries& entries, const QString& symbol) {
    std::vector<Ticket> tickets;
    for (const auto& [ticket, entry] : entries) {
        if (entry.row.symbol == symbol)
            tickets.push_back(ticket);
    }
    return tickets;
}

// The marks only move forward, so a pass usually reads one or two bars however many are stored.
std::vector<Tick> unexamined_bars(const QString& symbol, const RuntimeAccount& account,
                                  const Market& market) {
    // Stands for "no entry needs bars" and saves the query. Otherwise one read from the earliest
    // mark serves the whole symbol, so the list can hold bars that some entries are past; each
    // scan is given its own mark for that reason.
    constexpr EpochMillis NONE = std::numeric_limits<EpochMillis>::max();
    EpochMillis earliest = NONE;
    for (const auto& [ticket, order] : account.orders) {
        if (order.row.symbol == symbol)
            earliest = std::min(earliest, order.last_processed_msc);
    }
    for (const auto& [ticket, position] : account.positions) {
        if (position.row.symbol == symbol && position.needs_stored_bars())
            earliest = std::min(earliest, position.last_processed_msc);
    }
    return earliest == NONE ? std::vector<Tick>() : stored_bars_after(market.db, symbol, earliest);
}

struct Prices {
    DemoSymbolSpec spec;
    std::vector<Tick> stored;
    std::optional<Tick> live;
};

std::optional<EpochMillis> fill_time(RuntimePending& order, const Prices& prices) {
    const double point = prices.spec.point;
    const OrderScan scan =
        scan_order(order.row, order.setup_baseline, order.last_processed_msc, prices.stored, point);
    // Stored even when the order fills. The looking round and the writing round both start from
    // this mark, so settle finds a fill again only if the mark has not moved past its bar.
    order.last_processed_msc = scan.mark;
    if (scan.filled_at)
        return scan.filled_at;
    if (prices.live && order_fills(order.row, order.setup_baseline, *prices.live, point))
        return std::max(prices.live->effective_time(), order.row.time_setup_msc);
    return std::nullopt;
}

std::optional<LevelHit> level_hit(RuntimePosition& position, const Prices& prices,
                                  bool just_filled) {
    const double point = prices.spec.point;
    const ArmedTimes armed = armed_times(position.row, position.events, point);
    if (position.needs_stored_bars()) {
        const PositionScan scan =
            scan_position(position.row, armed, position.last_processed_msc, prices.stored, point);
        position.last_processed_msc = scan.mark;
        // Once the stored bars cannot tell which level came first, needs_stored_bars turns false
        // and later passes go by the live quote alone.
        position.left_to_live_quotes = scan.ambiguous;
        if (scan.hit)
            return scan.hit;
    }
    // A position opened in this very pass is not tested against the quote at hand; its first live
    // test comes with a later pass.
    if (!prices.live || just_filled)
        return std::nullopt;
    return live_level_hit(position.row, armed, *prices.live, point);
}

std::vector<Prices> prices_of(const RuntimeAccount& account, const Market& market,
                              const QString& only_symbol) {
    std::vector<Prices> all;
    for (const QString& symbol : account.active_symbols()) {
        if (!only_symbol.isEmpty() && symbol != only_symbol)
            continue;
        // A symbol without a spec is left out, so its orders and positions stay as they are and
        // their marks do not move.
        if (const auto spec = market.spec(symbol)) {
            all.push_back({*spec, unexamined_bars(symbol, account, market),
                           market.quote_for_market_actions(*spec)});
        }
    }
    return all;
}

// Stops at the first entry that is due, leaving the marks of those after it for settle. When
// nothing is due, every order and position of the symbol has been scanned and its mark brought up
// to date.
bool anything_is_due(RuntimeAccount& account, const Prices& prices) {
    const QString& symbol = prices.spec.symbol;
    for (auto& [ticket, order] : account.orders) {
        if (order.row.symbol == symbol && fill_time(order, prices))
            return true;
    }
    for (auto& [ticket, position] : account.positions) {
        if (position.row.symbol == symbol && level_hit(position, prices, /*just_filled=*/false))
            return true;
    }
    return false;
}

void settle(RuntimeAccount& account, Book& book, const Prices& prices) {
    const DemoSymbolSpec& spec = prices.spec;
    std::set<Ticket> just_filled;
    for (const Ticket ticket : tickets_of(account.orders, spec.symbol)) {
        RuntimePending& order = account.orders.at(ticket);
        if (const auto time = fill_time(order, prices)) {
            // The order's row is read from the map entry here, so the entry may be erased only
            // afterwards. The reload then brings the new position into the map before its tickets
            // are listed below.
            const Ticket position = book.fill(order.row, *time).position;
            account.orders.erase(ticket);
            account.reload_position(book, position);
            just_filled.insert(position);
        }
    }

    for (const Ticket ticket : tickets_of(account.positions, spec.symbol)) {
        const auto hit =
            level_hit(account.positions.at(ticket), prices, just_filled.contains(ticket));
        // Read anew: a second instance of the program may have closed a part of it.
        if (const auto row = hit ? book.open_position(ticket) : std::nullopt) {
            // Rounded before the profit is worked out, so that the booked price and the booked
            // profit agree.
            const double price = spec.round_price(hit->price);
            book.close(*row, {.volume = row->volume,
                              .price = price,
                              .profit = spec.profit(row->side, row->price_open, price, row->volume),
                              .reason = hit->reason,
                              .time = hit->time_msc});
            account.positions.erase(ticket);
        }
    }
}

} // namespace

Result<> sync_account(const QString& account_no, RuntimeAccount& runtime, const Market& market,
                      const QString& only_symbol) {
    // Most passes change nothing and run on the GUI thread, so they look before they take the write
    // lock, for which they might have to wait.
    const Result<bool> must_write = market.db.read([&](Sql& sql) {
        const Book book(sql, account_no);
        runtime.reconcile(book, market.live);
        // An account whose state is not yet in the tables calls for a write even when nothing is
        // due; the search is skipped then.
        return !book.account().is_saved ||
               std::ranges::any_of(
                   prices_of(runtime, market, only_symbol),
                   [&](const Prices& prices) { return anything_is_due(runtime, prices); });
    });
    if (!must_write)
        return fail(must_write.error());
    if (!*must_write)
        return {};

    return market.db.write([&](Sql& sql) {
        Book book(sql, account_no);
        book.save_account();
        // The tables may have changed between the read and the write. With the same tickets this
        // does nothing and the marks from the read stay valid.
        runtime.reconcile(book, market.live);
        // The list is complete before the first settle, so changes to the maps do not disturb this
        // loop.
        for (const Prices& prices : prices_of(runtime, market, only_symbol))
            settle(runtime, book, prices);
    });
}

} // namespace morvane::demo
