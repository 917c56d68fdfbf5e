/*
 * Builds the table of an account's pending orders by joining the system's own records with the
 * orders last listed by the broker, then turns that table into rows for chart lines. Records go
 * first: each is matched to a listed order by tag, then ticket, then levels, and what it uses up
 * is noted so that a second pass adds the listed orders left over. Drafts are gathered separately.
 * PendingLineBook puts these steps together and reuses the result while the caller's revisions
 * compare equal and no answer taken on the way could lapse.
 */
#include "trading/orders/pending/pending_order_book.h"

#include "trading/model/row_normalization.h"
#include "trading/model/row_readers.h"
#include "trading/orders/pending/pending_order_policy.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>

namespace morvane {
namespace {

// The dividing line between the two units. Read as seconds this value falls in the year 2286, read
// as milliseconds in April 1970, so a present-day time lands clearly on one side.
constexpr std::int64_t LARGEST_SECONDS = 9'999'999'999;

bool usable_symbol(const QString& symbol) {
    return !symbol.isEmpty() && symbol != "-";
}

std::optional<double> positive(double value) {
    return pending_order_norm_level(value);
}

bool hold_active(const PendingOrderBookInputs& in, const QString& tag, Ticket ticket,
                 const QString& symbol, const QString& account) {
    return in.cancel_hold_active && in.cancel_hold_active(tag, ticket, symbol, account);
}

// Takes the first value that is set in the order given, not the earliest, so callers list their
// preferred source first. {0, 1700000000, 1600000000} gives 1700000000000.
EpochMillis first_time(std::initializer_list<std::int64_t> values) {
    for (const std::int64_t value : values) {
        if (const EpochMillis ms = pending_book_time_ms(value); ms > 0)
            return ms;
    }
    return 0;
}

// The listed order's own times as the broker sent them, 0 where one is not set. A broker may send
// seconds under a name for milliseconds or the other way round, so each is read by its size.
struct ListedTimes {
    std::int64_t setup_msc = 0;
    std::int64_t setup = 0;
    std::int64_t time = 0;
};

ListedTimes listed_times(const PendingOrderRow& order) {
    if (!order.fields.is_object())
        return {.setup_msc = order.time_setup_msc};
    const auto read = [&](const char* key) { return proxy_row_int(field(order.fields, key)); };
    return {read("time_setup_msc"), read("time_setup"), read("time")};
}

// Joins a record with the listed order matched to it, which may be null. The record wins for
// volume, price, sl and tp and the listed order fills the gaps; for the ticket it is the other way
// round.
PendingOrderBookRow row_from_record(const PendingOrderState& state, const QString& tag,
                                    const PendingOrderRow* live, const QString& symbol,
                                    OrderKind kind, const QString& account) {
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
    // Decided by presence, not by validity: a record level that is set but fails
    // pending_order_norm_level leaves the row without a stop instead of falling back to the listed
    // one.
    row.sl = state.sl ? pending_order_norm_level(state.sl)
             : live   ? positive(live->sl)
                      : std::nullopt;
    row.tp = state.tp ? pending_order_norm_level(state.tp)
             : live   ? positive(live->tp)
                      : std::nullopt;
    row.state =
        state.state.trimmed().isEmpty() ? QString("placed") : state.state.trimmed().toLower();
    row.account_key = state.account_key.trimmed().isEmpty() ? account : state.account_key.trimmed();
    const ListedTimes times = live ? listed_times(*live) : ListedTimes{};
    row.time_ms = first_time({times.setup_msc, times.setup, times.time});
    // The record's own times step in before the broker's plain time, so a record with no listed
    // order still sorts by when it was placed or created while time_ms stays 0.
    row.sort_ms =
        first_time({times.setup_msc, times.setup, state.placed_ms, state.created_ms, times.time});
    if (live) {
        row.listed = true;
        row.listed_volume = live->volume;
        row.listed_comment = live->comment;
    }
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
    const ListedTimes times = listed_times(order);
    row.time_ms = first_time({times.setup_msc, times.setup, times.time});
    row.sort_ms = row.time_ms;
    row.listed = true;
    row.listed_volume = order.volume;
    row.listed_comment = order.comment;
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

    // Market rows are never listed, but a record that they match is left out with them; an
    // order of a kind that cannot be read is listed nowhere.
    struct Listed {
        const PendingOrderRow* row;
        QString tag;
        bool supported;
        bool market;
    };
    std::vector<Listed> held_back;
    held_back.reserve(in.live_orders.size());
    for (const PendingOrderRow& order : in.live_orders) {
        QString tag = pending_client_tag_from_comment(order.comment);
        if (hold_active(in, tag, order.ticket, order.symbol.trimmed().toUpper(), account))
            continue;
        // Read once: the row's own words are looked for under several names.
        const bool says_market = pending_order_row_is_explicit_market(order.fields);
        const bool supported = order.kind_is_known && !is_market_order(order.kind) && !says_market;
        // Three outcomes: supported, market, or neither for a kind that cannot be read. A known
        // limit order whose fields say market counts as market and not as supported.
        const bool market = (order.kind_is_known && is_market_order(order.kind)) || says_market;
        held_back.push_back({&order, std::move(tag), supported, market});
    }
    // The indexes point into held_back, which must not grow from here on. If two listed orders
    // share a ticket or a tag, the later one is found.
    std::map<Ticket, const Listed*> by_ticket;
    std::map<QString, const Listed*> by_tag;
    for (const Listed& listed : held_back) {
        if (listed.row->ticket > 0)
            by_ticket[listed.row->ticket] = &listed;
        if (!listed.tag.isEmpty())
            by_tag[listed.tag] = &listed;
    }
    // The supported orders by value, made only when a record has to be matched by its levels.
    std::optional<std::vector<PendingOrderRow>> supported;
    const auto supported_rows = [&]() -> const std::vector<PendingOrderRow>& {
        if (!supported) {
            supported.emplace();
            for (const Listed& listed : held_back) {
                if (listed.supported)
                    supported->push_back(*listed.row);
            }
        }
        return *supported;
    };

    std::vector<PendingOrderBookRow> rows;
    std::set<Ticket> taken_tickets;
    std::set<QString> taken_tags;
    for (const PendingOrderState& state : in.records.all()) {
        const QString tag = state.client_tag.trimmed();
        // A record passed over here claims nothing, so a listed order with its ticket can still
        // appear by itself in the second pass.
        if (tag.isEmpty() || state.state.trimmed().compare("draft", Qt::CaseInsensitive) == 0)
            continue;
        const QString own_account = state.account_key.trimmed();
        // Accounts are compared only when both are known: a record without one is taken as the
        // current account's, and with no current account every record passes this test.
        if (!account.isEmpty() && !own_account.isEmpty() && own_account != account)
            continue;
        const QString record_account = own_account.isEmpty() ? account : own_account;
        if (hold_active(in, tag, state.order_ticket, state.symbol.trimmed().toUpper(),
                        record_account))
            continue;

        const Listed* listed = nullptr;
        // The tag is tried before the ticket, so a record that has no ticket yet, or an outdated
        // one, still finds its order by the comment.
        if (const auto found = by_tag.find(tag); found != by_tag.end())
            listed = found->second;
        else if (const auto found = by_ticket.find(state.order_ticket);
                 state.order_ticket > 0 && found != by_ticket.end())
            listed = found->second;
        if (listed && listed->market)
            continue;
        // An order of a kind that cannot be read is no match: the record stands on its own.
        if (listed && !listed->supported)
            listed = nullptr;
        std::optional<PendingOrderRow> matched;
        if (!listed)
            matched = find_pending_order_for_state(state, supported_rows());
        const PendingOrderRow* match = listed ? listed->row : matched ? &*matched : nullptr;

        // The listed ticket is preferred, so two records that lead to the same order collide here
        // and the first in records.all() keeps it.
        const Ticket ticket = match && match->ticket > 0 ? match->ticket : state.order_ticket;
        if (ticket > 0 && taken_tickets.contains(ticket))
            continue;
        if (ticket > 0)
            taken_tickets.insert(ticket);
        // Claimed before the symbol and kind are tested: a record dropped below still keeps its
        // listed order from coming back as a row of its own.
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

    for (const Listed& listed : held_back) {
        const PendingOrderRow& order = *listed.row;
        // Either claim rules an order out. Ticket 0 and an empty tag mean unknown, so they are not
        // looked up.
        if (!listed.supported || (order.ticket > 0 && taken_tickets.contains(order.ticket)) ||
            (!listed.tag.isEmpty() && taken_tags.contains(listed.tag)) ||
            !usable_symbol(order.symbol.trimmed()))
            continue;
        rows.push_back(row_from_order(order, account));
    }

    // Stable, so rows of the same time keep their order: records before listed orders, each in the
    // order they came.
    std::ranges::stable_sort(rows, std::ranges::greater{}, &PendingOrderBookRow::sort_ms);
    return rows;
}

std::vector<PendingOrderBookRow> pending_order_draft_rows(const PendingOrderStates& records) {
    std::vector<PendingOrderBookRow> rows;
    for (const PendingOrderState& state : records.all()) {
        if (state.state.trimmed().compare("draft", Qt::CaseInsensitive) == 0)
            rows.push_back(row_from_record(state, state.client_tag.trimmed(), nullptr,
                                           state.symbol.trimmed().toUpper(), state.order_kind, {}));
    }
    return rows;
}

std::vector<PendingLineRow>
pending_line_rows_from_book(const std::vector<PendingOrderBookRow>& rows,
                            const PendingOrderStates& records) {
    std::vector<PendingLineRow> lines;
    lines.reserve(rows.size());
    for (const PendingOrderBookRow& row : rows) {
        PendingLineRow line;
        line.client_tag = row.client_tag;
        // A listed order's tag may also name a record that the book passed over, such as one of
        // another account; the flag keeps that record's chart from being used.
        if (row.from_record) {
            if (const PendingOrderState* state = records.find(row.client_tag))
                line.chart_id = state->chart_id;
        }
        line.symbol = row.symbol;
        line.order_kind = order_kind_name(row.kind);
        line.side = row.side ? row.side : std::optional(side_of(row.kind));
        if (row.volume > 0)
            line.volume = row.volume;
        line.price = row.price;
        line.sl = row.sl;
        line.tp = row.tp;
        line.account_key = row.account_key;
        line.order_ticket = row.ticket;
        line.state = row.state;
        lines.push_back(std::move(line));
    }
    return lines;
}

const std::vector<PendingLineRow>& PendingLineBook::rows(const PendingOrderBookInputs& inputs,
                                                         const Revisions& revisions) {
    if (_made_for == revisions)
        return _rows;
    bool passing = false;
    PendingOrderBookInputs watched = inputs;
    // Wraps the callback to notice whether an order was hidden. A wrapper is set only where a
    // callback exists, so that the null test in hold_active still works. Both wrappers capture
    // locals by reference and must not outlive this call.
    if (inputs.cancel_hold_active)
        watched.cancel_hold_active = [&](const QString& tag, Ticket ticket, const QString& symbol,
                                         const QString& account) {
            const bool held = inputs.cancel_hold_active(tag, ticket, symbol, account);
            passing = passing || held;
            return held;
        };
    if (inputs.symbol_hint)
        watched.symbol_hint = [&](Ticket ticket) {
            passing = true;
            return inputs.symbol_hint(ticket);
        };
    std::vector<PendingOrderBookRow> book = pending_order_book_rows(watched);
    std::ranges::move(pending_order_draft_rows(inputs.records), std::back_inserter(book));
    _rows = pending_line_rows_from_book(book, inputs.records);
    // An empty key equals no revisions, so the next call builds again even if nothing was
    // announced, until a build passes with no order held and no hint asked.
    if (passing)
        _made_for.reset();
    else
        _made_for = revisions;
    return _rows;
}

} // namespace morvane
