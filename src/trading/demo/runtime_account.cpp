/*
 * Reads a book's open positions and pending orders into two maps keyed by ticket and keeps them in
 * step with it. The full rebuild and the reload of one ticket share the same helpers, so an entry
 * starts with the same mark either way: the last update for a position, the setup for an order.
 * Reading an entry again therefore throws away how far its bars had been examined.
 */
#include "trading/demo/runtime_account.h"

#include "trading/demo/book.h"
#include "trading/demo/live_quotes.h"

#include <algorithm>

namespace morvane::demo {
namespace {

template <class Entries>
bool holds_exactly(const Entries& entries, const std::set<Ticket>& tickets) {
    // The map and the set both run in ascending ticket order, so comparing them pair by pair is
    // enough. A row that changed under a known ticket is not noticed here and needs its own
    // reload.
    return std::ranges::equal(entries, tickets, {}, &Entries::value_type::first);
}

void reload(std::map<Ticket, RuntimePosition>& positions, Book::PositionRecords& records,
            Ticket ticket) {
    if (const auto row = records.open_position(ticket))
        positions[ticket] = {*row, records.level_events(ticket), row->time_update_msc};
    else
        positions.erase(ticket);
}

} // namespace

void RuntimeAccount::reconcile(const Book& book, const LiveQuotes& quotes) {
    const std::set<Ticket> position_tickets = book.open_position_tickets();
    const std::set<Ticket> order_tickets = book.pending_order_tickets();
    if (holds_exactly(positions, position_tickets) && holds_exactly(orders, order_tickets))
        return;

    *this = {};
    // The same two statements for every position.
    Book::PositionRecords records(book);
    for (const Ticket ticket : position_tickets)
        reload(positions, records, ticket);
    for (const Ticket ticket : order_tickets)
        reload_order(book, quotes, ticket);
}

void RuntimeAccount::reload_position(const Book& book, Ticket ticket) {
    Book::PositionRecords records(book);
    reload(positions, records, ticket);
}

void RuntimeAccount::reload_order(const Book& book, const LiveQuotes& quotes, Ticket ticket) {
    if (const auto row = book.pending_order(ticket))
        orders[ticket] = {*row, quotes.latest(row->symbol), row->time_setup_msc};
    else
        orders.erase(ticket);
}

std::set<QString> RuntimeAccount::active_symbols() const {
    std::set<QString> symbols;
    for (const auto& [ticket, position] : positions)
        symbols.insert(position.row.symbol);
    for (const auto& [ticket, order] : orders)
        symbols.insert(order.row.symbol);
    return symbols;
}

} // namespace morvane::demo
