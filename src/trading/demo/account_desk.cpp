/*
 * Executes trades on a demo account and reports its state. A command looks up its row, lets the
 * policy functions plan the change from the symbol's terms and a price, writes the outcome through
 * _book and then brings _runtime in line with it. That order matters: the checks that can refuse
 * stand before the first write, and the reload must follow the write to see it. Open positions and
 * pending orders are listed from _runtime, deals and closed positions from _book. _now is fixed at
 * construction, so the writes of one operation share a clock.
 */
#include "trading/demo/account_desk.h"

#include "base/core/numbers.h"
#include "base/core/text.h"
#include "trading/demo/order_policy.h"
#include "trading/demo/summary_policy.h"

#include <algorithm>
#include <functional>
#include <map>

namespace morvane::demo {
namespace {

const QString UNSUPPORTED_SYMBOL = "unsupported symbol";

double round_money(double amount) {
    return round_to(amount, 6);
}

// An empty filter matches every symbol.
bool matches(const QString& filter, const QString& symbol) {
    // The filter is normalized but the row's symbol is not, so " eurusd " matches a stored
    // "EURUSD"; stored symbols are expected in upper case.
    const QString wanted = trimmed_upper(filter);
    return wanted.isEmpty() || wanted == symbol;
}

// The volume is not filled in. The ticket must already be set in the order, so a new one has to be
// stored first.
OrderResult result_of(const PendingOrderRow& order, int retcode) {
    return {.retcode = retcode,
            .order = order.ticket,
            .price = order.price,
            .sl = order.sl,
            .tp = order.tp,
            .comment = order.comment};
}

} // namespace

Result<OrderResult> AccountDesk::order_create(const OrderRequest& request) {
    // Refused before the market is consulted, so these two kinds get the same answer whatever the
    // symbol or the hour.
    if (request.kind == OrderKind::BuyStopLimit || request.kind == OrderKind::SellStopLimit)
        return fail("unsupported order type");
    if (const auto tradable = check_tradable(_market.db, request.symbol); !tradable)
        return fail(tradable.error());
    const auto spec = _market.spec(request.symbol);
    if (!spec) {
        return fail("Trading metadata is not available for this symbol yet. Please refresh the "
                    "symbol catalog and try again.");
    }
    // Judged after rounding to the symbol's volume steps, so a positive request too small to leave
    // a tradable amount is refused as well.
    if (spec->quantize_volume(request.volume) <= 0)
        return fail("invalid lot size");

    // Both branches plan against this price, so without a quote even a pending order is turned
    // away.
    const auto quote = _market.quote_for_market_actions(*spec);
    if (!quote)
        return fail(market_not_active(spec->symbol));
    return is_market_order(request.kind) ? _open_position(request, *spec, quote->price)
                                         : _place_order(request, *spec, quote->price);
}

Result<OrderResult> AccountDesk::_open_position(const OrderRequest& request,
                                                const DemoSymbolSpec& spec, double market_price) {
    const auto position = plan_market_order(request, spec, market_price);
    if (!position)
        return fail(position.error());

    // Writes the position and its opening deal together. The position's ticket does not exist
    // before this call, which is why the reload and the result take it from the deal.
    const DealRow deal = _book.open(*position, _now);
    _runtime.reload_position(_book, deal.position);
    return OrderResult{.retcode = RETCODE_DONE,
                       .order = deal.position,
                       .position = deal.position,
                       .deal = deal.ticket,
                       .volume = deal.volume,
                       .price = deal.price,
                       .sl = position->sl,
                       .tp = position->tp,
                       .comment = position->comment};
}

Result<OrderResult> AccountDesk::_place_order(const OrderRequest& request,
                                              const DemoSymbolSpec& spec, double market_price) {
    // The plan comes before the search for a repeat, so the comparison uses the order as it would
    // be stored, not as it was requested.
    auto order = plan_pending_order(request, spec, market_price);
    if (!order)
        return fail(order.error());
    order->time_setup_msc = _now;

    // Walks from the back of the map, so if several orders match, the last one answers.
    for (auto entry = _runtime.orders.rbegin(); entry != _runtime.orders.rend(); ++entry) {
        if (repeats_order(*order, entry->second.row, spec)) {
            // A repeat writes nothing and still reports success: sending the same order twice
            // leaves one order, and the second answer carries the first one's ticket with deduped
            // set.
            OrderResult earlier = result_of(entry->second.row, RETCODE_PLACED);
            earlier.deduped = true;
            return earlier;
        }
    }

    // The insert assigns the ticket, which both the reload and the result need.
    order->ticket = _book.place(*order);
    _runtime.reload_order(_book, _market.live, order->ticket);
    return result_of(*order, RETCODE_PLACED);
}

// A quote is optional here, and the plan copes without a price. The change is dated by the latest
// of three times: with _now at 1000, the last update at 1200 and the quote at 900, it counts from
// 1200.
Result<OrderResult> AccountDesk::position_modify(const PositionChange& change) {
    const auto position = _find_position(change.ticket, change.symbol);
    if (!position)
        return fail(position.error());
    const auto spec = _market.spec(position->symbol);
    if (!spec)
        return fail(UNSUPPORTED_SYMBOL);
    const auto quote = _market.public_quote(position->symbol);
    auto event = plan_position_change(*position, change, *spec,
                                      quote ? std::optional(quote->price) : std::nullopt);
    if (!event)
        return fail(event.error());

    // The new levels count from this time, so a stale quote must not date them back.
    event->time_msc =
        std::max({_now, position->time_update_msc, quote ? quote->effective_time() : 0});
    // The event carries old and new levels; the point is the measure of whether a level has really
    // moved.
    _book.change_levels(position->ticket, *event, spec->point);
    _runtime.reload_position(_book, position->ticket);
    return OrderResult{.retcode = RETCODE_DONE,
                       .order = position->ticket,
                       .position = position->ticket,
                       .sl = event->new_sl,
                       .tp = event->new_tp};
}

// Closes all or part of a position at the public quote. Unlike position_modify it cannot go on
// without a price, since the profit is booked from it.
Result<OrderResult> AccountDesk::position_close(const PositionClose& request) {
    const auto position = _find_position(request.ticket, request.symbol);
    if (!position)
        return fail(position.error());
    const auto quote = _market.public_quote(position->symbol);
    if (!quote)
        return fail(quote.error());
    // A quote can be present and still hold no usable price; closing at zero would book a false
    // profit or loss.
    if (quote->price <= 0)
        return fail("market price is not available");
    const auto spec = _market.spec(position->symbol);
    if (!spec)
        return fail(UNSUPPORTED_SYMBOL);
    const auto volume = plan_close_volume(*position, request.volume, *spec);
    if (!volume)
        return fail(volume.error());

    // Reckoned on the volume being closed, not on the whole position, so the rest keeps its own
    // result for a later close.
    const double profit = spec->profit(position->side, position->price_open, quote->price, *volume);
    const DealRow deal = _book.close(*position, {.volume = *volume,
                                                 .price = quote->price,
                                                 .profit = profit,
                                                 .reason = DealReason::Client,
                                                 .time = _now});
    _runtime.reload_position(_book, position->ticket);
    // Has to be read after the reload, which drops a position that is closed in full. Closing 0.20
    // of 0.50 leaves the ticket in the map and answers DONE_PARTIAL; closing 0.50 removes it and
    // answers DONE.
    const bool still_open = _runtime.positions.contains(position->ticket);
    return OrderResult{.retcode = still_open ? RETCODE_DONE_PARTIAL : RETCODE_DONE,
                       .order = position->ticket,
                       .position = position->ticket,
                       .deal = deal.ticket,
                       .volume = deal.volume,
                       .price = deal.price};
}

Result<OrderResult> AccountDesk::pending_order_modify(const PendingOrderChange& change) {
    const auto order = _find_order(change.ticket, change.symbol);
    if (!order)
        return fail(order.error());
    const auto spec = _market.spec(order->symbol);
    if (!spec)
        return fail(UNSUPPORTED_SYMBOL);
    // Without a quote the change is still planned, just with no market price to measure it
    // against. order_create is stricter and refuses.
    const auto quote = _market.quote_for_market_actions(*spec);
    auto changed = plan_pending_change(*order, change, *spec,
                                       quote ? std::optional(quote->price) : std::nullopt);
    if (!changed)
        return fail(changed.error());

    changed->time_setup_msc = _now; // Prices from before the change must not fill it.
    _book.change_order(*changed);
    _runtime.reload_order(_book, _market.live, changed->ticket);
    return result_of(*changed, RETCODE_DONE);
}

// Needs neither terms nor a quote, so an order can be withdrawn while its market is closed or its
// symbol is no longer offered.
Result<OrderResult> AccountDesk::pending_order_cancel(const PendingOrderCancel& request) {
    const auto order = _find_order(request.ticket, request.symbol);
    if (!order)
        return fail(order.error());
    _book.remove_order(order->ticket);
    // The row is gone, so the entry is erased directly instead of being reloaded.
    _runtime.orders.erase(order->ticket);
    return OrderResult{.retcode = RETCODE_DONE, .order = order->ticket};
}

// Reads the stored row rather than _runtime and returns a copy, which the callers use as the state
// before their change. A closed position counts as not found, and a symbol is checked just when
// the request names one.
Result<Position> AccountDesk::_find_position(Ticket ticket, const QString& symbol) {
    if (ticket <= 0)
        return fail("position ticket is required");
    const auto position = _book.open_position(ticket);
    if (!position)
        return fail("position not found");
    if (!matches(symbol, position->symbol))
        return fail("position symbol mismatch");
    return *position;
}

// The counterpart of _find_position for pending orders. The symbol test keeps a mistyped ticket
// from touching an order of another symbol.
Result<PendingOrderRow> AccountDesk::_find_order(Ticket ticket, const QString& symbol) {
    if (ticket <= 0)
        return fail("order ticket is required");
    const auto order = _book.pending_order(ticket);
    if (!order)
        return fail("pending order not found");
    if (!matches(symbol, order->symbol))
        return fail("pending-order symbol mismatch");
    return *order;
}

std::vector<PositionRow> AccountDesk::positions(const QString& symbol) {
    std::vector<PositionRow> rows;
    // Each symbol's terms and price are read once: a book holds many positions of few symbols.
    struct Valuation {
        Result<DemoSymbolSpec> spec;
        // Filled just when spec holds a value, which is why the loop may dereference spec once it
        // has a quote.
        std::optional<Tick> quote;
    };
    std::map<QString, Valuation> valuations;
    for (const auto& [ticket, position] : _runtime.positions) {
        if (!matches(symbol, position.row.symbol))
            continue;
        PositionRow& row = rows.emplace_back(position.row);
        // The fallback for a row without a quote: it shows its opening price, and its profit stays
        // as copied.
        row.price_current = row.price_open;
        auto found = valuations.find(row.symbol);
        if (found == valuations.end()) {
            // A symbol without terms is remembered too, so it is not looked up again for its next
            // position.
            Valuation valuation{_market.spec(row.symbol), std::nullopt};
            if (valuation.spec)
                valuation.quote = _market.quote_for_market_actions(*valuation.spec);
            found = valuations.emplace(row.symbol, std::move(valuation)).first;
        }
        const auto& spec = found->second.spec;
        if (const auto& quote = found->second.quote) {
            row.price_current = quote->price;
            row.profit =
                round_money(spec->profit(row.side, row.price_open, quote->price, row.volume));
        }
    }
    return rows;
}

std::vector<PendingOrderRow> AccountDesk::pending_orders(const QString& symbol) {
    std::vector<PendingOrderRow> rows;
    for (const auto& [ticket, order] : _runtime.orders) {
        if (matches(symbol, order.row.symbol))
            rows.push_back(order.row);
    }
    return rows;
}

// The symbol goes to the query in upper case, because the comparison there is exact.
std::vector<DealRow> AccountDesk::history(EpochSeconds from, EpochSeconds to,
                                          const QString& symbol) {
    return _book.deals(from, to, trimmed_upper(symbol));
}

std::vector<ClosedTradeRow> AccountDesk::history_summary(EpochSeconds from, EpochSeconds to,
                                                         const QString& symbol) {
    std::vector<ClosedTradeRow> rows;
    // Lives across the loop so that its statements are prepared once and run again for each
    // position.
    Book::PositionRecords records(_book);
    // A history holds many positions of few symbols.
    std::map<QString, double> points;
    for (const Position& position : _book.closed_positions(from, to, trimmed_upper(symbol))) {
        auto point = points.find(position.symbol);
        if (point == points.end()) {
            const auto spec = _market.spec(position.symbol);
            // Unknown terms give a point of 0, and the position is still summarized.
            point = points.emplace(position.symbol, spec ? spec->point : 0).first;
        }
        // Takes the position's deals from its whole life, including those before `from`: the
        // window chooses positions by their closing time.
        const std::vector<DealRow> deals = records.deals_of(position.ticket);
        const std::vector<LevelEvent> events = records.level_events(position.ticket);
        if (auto row = summarize_closed_trade(position, deals, events, point->second))
            rows.push_back(std::move(*row));
    }
    // Latest opening first; rows opened in the same millisecond keep the order in which they were
    // read.
    std::ranges::stable_sort(rows, std::greater(), &ClosedTradeRow::open_time_msc);
    return rows;
}

TradeAccountInfo AccountDesk::account_info() {
    const AccountState account = _book.account();
    double profit = 0;
    double margin = 0;
    // Going symbol by symbol reads terms and quote once per symbol, at the cost of a pass over the
    // positions for each.
    for (const QString& symbol : _runtime.active_symbols()) {
        const auto spec = _market.spec(symbol);
        const auto quote = _market.public_quote(symbol);
        for (const auto& [ticket, position] : _runtime.positions) {
            const Position& row = position.row;
            if (!spec || row.symbol != symbol)
                continue;
            // Margin rests on the opening price, so it does not move with the market and counts
            // even without a quote. A position without terms adds neither margin nor profit.
            margin += spec->margin_required(row.price_open, row.volume, account.leverage);
            if (quote)
                profit += spec->profit(row.side, row.price_open, quote->price, row.volume);
        }
    }

    // Sums stay unrounded until the answer is built. A balance of 1000 with a profit of 50 and a
    // margin of 200 gives an equity of 1050, a free margin of 850 and a level of 525 percent. With
    // no margin in use the level is 0, which avoids dividing by zero.
    const double equity = account.balance + profit;
    return {.login = account.account_no,
            .name = account.display_name,
            .currency = account.currency,
            .balance = round_money(account.balance),
            .equity = round_money(equity),
            .profit = round_money(profit),
            .margin = round_money(margin),
            .margin_free = round_money(equity - margin),
            .margin_level = margin > 0 ? round_money(equity / margin * 100) : 0,
            .leverage = account.leverage};
}

} // namespace morvane::demo
