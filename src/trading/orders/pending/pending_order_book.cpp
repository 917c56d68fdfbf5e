#include "trading/orders/pending/pending_order_book.h"

#include "trading/model/row_readers.h"
#include "trading/orders/pending/pending_order_policy.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace morvane {
namespace {

constexpr std::int64_t LARGEST_SECONDS = 9'999'999'999;

bool usable_symbol(const QString& symbol) {
    return !symbol.isEmpty() && symbol != "-";
}

bool supported_live_kind(const PendingOrderRow& row) {
    return row.kind_is_known && !is_market_order(row.kind) &&
           !pending_order_row_is_explicit_market(row.fields);
}

std::optional<double> positive(double value) {
    return pending_order_norm_level(value);
}

bool hold_active(const PendingOrderBookInputs& in, const QString& tag, Ticket ticket,
                 const QString& symbol, const QString& account) {
    return in.cancel_hold_active && in.cancel_hold_active(tag, ticket, symbol, account);
}

EpochMillis first_time(std::initializer_list<std::int64_t> values) {
    for (const std::int64_t value : values) {
        if (const EpochMillis ms = pending_book_time_ms(value); ms > 0)
            return ms;
    }
    return 0;
}

PendingOrderBookRow row_from_record(const PendingOrderState& state, const QString& tag,
                                    const std::optional<PendingOrderRow>& live,
                                    const QString& symbol, OrderKind kind, const QString& account) {
    PendingOrderBookRow row;
    row.from_record = true;
    row.client_tag = tag;
    row.ticket = live && live->ticket > 0 ? live->ticket : std::max<Ticket>(state.order_ticket, 0);
    row.symbol = symbol;
    row.kind = kind;
    row.side = state.side;
    row.volume = state.volume > 0 && std::isfinite(state.volume) ? state.volume
                 : live && positive(live->volume)                ? live->volume
                                                                 : 0.0;
    row.price = positive(state.price)           ? state.price
                : live && positive(live->price) ? live->price
                                                : 0.0;
    row.sl = state.sl ? pending_order_norm_level(state.sl)
             : live   ? positive(live->sl)
                      : std::nullopt;
    row.tp = state.tp ? pending_order_norm_level(state.tp)
             : live   ? positive(live->tp)
                      : std::nullopt;
    row.state =
        state.state.trimmed().isEmpty() ? QString("placed") : state.state.trimmed().toLower();
    row.account_key = state.account_key.trimmed().isEmpty() ? account : state.account_key.trimmed();
    row.time_ms = live ? pending_book_time_ms(live->time_setup_msc) : 0;
    row.sort_ms = first_time({live ? live->time_setup_msc : 0, state.placed_ms, state.created_ms});
    row.live = live;
    return row;
}

PendingOrderBookRow row_from_order(const PendingOrderRow& order, const QString& account) {
    PendingOrderBookRow row;
    row.client_tag = pending_client_tag_from_comment(order.comment);
    if (row.client_tag.isEmpty() && order.ticket > 0)
        row.client_tag = "mt5-order-" + QString::number(order.ticket);
    row.ticket = std::max<Ticket>(order.ticket, 0);
    row.symbol = order.symbol.trimmed().toUpper();
    row.kind = order.kind;
    row.side = side_of(order.kind);
    row.volume = positive(order.volume).value_or(0.0);
    row.price = positive(order.price).value_or(0.0);
    row.sl = positive(order.sl);
    row.tp = positive(order.tp);
    row.state = "placed";
    row.account_key = account;
    row.time_ms = pending_book_time_ms(order.time_setup_msc);
    row.sort_ms = row.time_ms;
    row.live = order;
    return row;
}

} // namespace

EpochMillis pending_book_time_ms(std::int64_t value) {
    if (value <= 0)
        return 0;
    return value <= LARGEST_SECONDS ? value * 1000 : value;
}

QString pending_order_kind_label(OrderKind kind) {
    return order_kind_name(kind).toUpper().replace('_', ' ');
}

std::vector<PendingOrderBookRow> pending_order_book_rows(const PendingOrderBookInputs& in) {
    const QString account = in.account_key.trimmed();

    // Market rows are never listed, but a record that they match is left out with them.
    std::vector<PendingOrderRow> held_back, live;
    for (const PendingOrderRow& order : in.live_orders) {
        if (hold_active(in, pending_client_tag_from_comment(order.comment), order.ticket,
                        order.symbol.trimmed().toUpper(), account))
            continue;
        held_back.push_back(order);
        if (supported_live_kind(order))
            live.push_back(order);
    }
    std::map<Ticket, const PendingOrderRow*> by_ticket;
    std::map<QString, const PendingOrderRow*> by_tag;
    for (const PendingOrderRow& order : held_back) {
        if (order.ticket > 0)
            by_ticket[order.ticket] = &order;
        if (const QString tag = pending_client_tag_from_comment(order.comment); !tag.isEmpty())
            by_tag[tag] = &order;
    }

    std::vector<PendingOrderBookRow> rows;
    std::set<Ticket> taken_tickets;
    std::set<QString> taken_tags;
    for (const PendingOrderState& state : in.records.all()) {
        const QString tag = state.client_tag.trimmed();
        if (tag.isEmpty() || state.state.trimmed().compare("draft", Qt::CaseInsensitive) == 0)
            continue;
        const QString own_account = state.account_key.trimmed();
        if (!account.isEmpty() && !own_account.isEmpty() && own_account != account)
            continue;
        const QString record_account = own_account.isEmpty() ? account : own_account;
        if (hold_active(in, tag, state.order_ticket, state.symbol.trimmed().toUpper(),
                        record_account))
            continue;

        std::optional<PendingOrderRow> match;
        if (const auto found = by_tag.find(tag); found != by_tag.end())
            match = *found->second;
        else if (const auto found = by_ticket.find(state.order_ticket);
                 state.order_ticket > 0 && found != by_ticket.end())
            match = *found->second;
        else
            match = find_pending_order_for_state(state, live);
        if (match && !supported_live_kind(*match))
            continue;

        const Ticket ticket = match && match->ticket > 0 ? match->ticket : state.order_ticket;
        if (ticket > 0 && taken_tickets.contains(ticket))
            continue;
        if (ticket > 0)
            taken_tickets.insert(ticket);
        taken_tags.insert(tag);

        QString symbol = state.symbol.trimmed().toUpper();
        if (!usable_symbol(symbol) && match)
            symbol = match->symbol.trimmed().toUpper();
        if (!usable_symbol(symbol) && in.symbol_hint && state.order_ticket > 0)
            symbol = in.symbol_hint(state.order_ticket).trimmed().toUpper();
        if (!usable_symbol(symbol))
            continue;
        if (is_market_order(state.order_kind))
            continue;
        rows.push_back(row_from_record(state, tag, match, symbol, state.order_kind, account));
    }

    for (const PendingOrderRow& order : live) {
        const QString tag = pending_client_tag_from_comment(order.comment);
        if ((order.ticket > 0 && taken_tickets.contains(order.ticket)) ||
            (!tag.isEmpty() && taken_tags.contains(tag)) || !usable_symbol(order.symbol.trimmed()))
            continue;
        rows.push_back(row_from_order(order, account));
    }

    std::ranges::stable_sort(rows, std::ranges::greater{}, &PendingOrderBookRow::sort_ms);
    return rows;
}

} // namespace morvane
