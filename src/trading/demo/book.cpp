/*
 * Stores one demo account in SQLite tables: its balance, positions, pending orders, deals and
 * level changes. Opening, filling and closing each end in _record_deal, so the deals keep pace
 * with the positions. Such a step takes several statements and no transaction is begun here, so
 * the caller must hold one, or a failure midway would leave them half done. save_account has to
 * run before the first close, because closing updates the balance of a row that must already
 * exist. Queries and their reader functions are tied by column position and must change together.
 */
#include "trading/demo/book.h"

#include "base/core/json.h"
#include "base/core/numbers.h"
#include "base/core/text.h"
#include "data/storage/sql.h"
#include "trading/demo/fill_policy.h"
#include "trading/demo/symbol_spec.h"

#include <algorithm>
#include <string>
#include <utility>

namespace morvane::demo {
namespace {

constexpr int DEFAULT_LEVERAGE = 100;

// Rounds down, so 1999 ms belongs to second 1. The tables hold both units, and deriving seconds
// here keeps the two in step.
EpochSeconds seconds_of(EpochMillis time) {
    return floor_div(time, 1000);
}

// Ends inside the WHERE clause, with the account as ?1, so that users append further conditions
// starting with AND and number their values from ?2.
const std::string SELECT_POSITIONS =
    "SELECT ticket, source_order_id, symbol, type, volume, price_open, sl, tp, time_msc, "
    "time_update_msc, magic, comment, initial_volume, initial_sl, initial_tp, close_time_msc, "
    "close_price, close_reason FROM demo_positions WHERE account_no = ?1 ";

// Columns are fetched by index in the order of SELECT_POSITIONS; a column added in the middle
// shifts all that follow. The update time is raised to at least the opening time: 5000 and 0 read
// as 5000, so later code can rely on their order.
Position read_position(const SqlRow& row) {
    Position position{{.ticket = row.int64(0),
                       .order = row.int64(1),
                       .symbol = row.text(2),
                       .side = static_cast<Side>(row.integer(3)),
                       .volume = row.real(4),
                       .price_open = row.real(5),
                       .sl = row.real(6),
                       .tp = row.real(7),
                       .time_msc = row.int64(8),
                       .time_update_msc = std::max(row.int64(8), row.int64(9)),
                       .magic = row.int64(10),
                       .comment = row.text(11)}};
    // These fields lie outside the inner braces above, which fill just the row that a Position is
    // built on.
    position.initial_volume = row.real(12);
    position.initial_sl = row.real(13);
    position.initial_tp = row.real(14);
    position.close_time_msc = row.int64(15);
    position.close_price = row.real(16);
    position.close_reason = static_cast<DealReason>(row.integer(17));
    return position;
}

// Has to stand below SELECT_POSITIONS: strings at this level are built from top to bottom, and
// this one copies the other.
const std::string SELECT_OPEN_POSITION = SELECT_POSITIONS + "AND ticket = ?2 AND closed = 0";

// Open-ended like SELECT_POSITIONS, and read by index in read_deal.
const std::string SELECT_DEALS =
    "SELECT ticket, order_id, position_id, symbol, type, entry, reason, volume, price, profit, "
    "swap, commission, time_msc, magic, comment FROM demo_deals WHERE account_no = ?1 ";

DealRow read_deal(const SqlRow& row) {
    return {.ticket = row.int64(0),
            .order = row.int64(1),
            .position = row.int64(2),
            .symbol = row.text(3),
            .side = static_cast<Side>(row.integer(4)),
            .entry = static_cast<DealEntry>(row.integer(5)),
            .reason = static_cast<DealReason>(row.integer(6)),
            .volume = row.real(7),
            .price = row.real(8),
            .profit = row.real(9),
            .swap = row.real(10),
            .commission = row.real(11),
            .time_msc = row.int64(12),
            .magic = row.int64(13),
            .comment = row.text(14)};
}

// The ticket settles ties, so deals of the same millisecond come in the order they were recorded.
const std::string SELECT_POSITION_DEALS =
    SELECT_DEALS + "AND position_id = ?2 ORDER BY time_msc, ticket";

// The event type must match the text that change_levels writes, or the history of a position's
// levels would read as empty.
const std::string SELECT_LEVEL_EVENTS =
    "SELECT old_sl, new_sl, old_tp, new_tp, time_msc FROM demo_position_events "
    "WHERE account_no = ?1 AND position_id = ?2 AND event_type = 'modify' ORDER BY time_msc, id";

LevelEvent read_event(const SqlRow& row) {
    // Filled by position: old and new stop loss, old and new take profit, time. As four of the
    // five are plain numbers, a swapped column would compile and go unnoticed.
    return {row.real(0), row.real(1), row.real(2), row.real(3), row.int64(4)};
}

// The rows of a statement whose second value is the position's ticket, run again for it.
template <class Row>
std::vector<Row> rows_of_position(SqlStatement& statement, Ticket position,
                                  Row (*from_row)(const SqlRow&)) {
    // Just the ticket is bound anew; the account was bound once, when the statement was prepared,
    // and stays in place across a reset.
    statement.reset().bind_at(2, position);
    std::vector<Row> rows;
    while (statement.next())
        rows.push_back(from_row(statement));
    return rows;
}

std::set<Ticket> read_tickets(Sql& sql, const char* query, const QString& account_no) {
    const auto tickets =
        sql.rows(query, [](const SqlRow& row) { return row.int64(0); }, account_no);
    return {tickets.begin(), tickets.end()};
}

} // namespace

QString default_account_label(const QString& account_no) {
    return "mVn-Demo-" + account_no;
}

QStringList accounts_holding(Sql& sql, const QString& symbol) {
    // Starts from the accounts and tests with EXISTS, so an account with ten positions in the
    // symbol is listed once. An account that has no state row yet does not appear.
    const auto accounts = sql.rows(
        "SELECT account_no FROM demo_account_state AS account WHERE EXISTS (SELECT 1 FROM "
        "demo_positions WHERE account_no = account.account_no AND closed = 0 AND symbol = ?1) OR "
        "EXISTS (SELECT 1 FROM demo_pending_orders WHERE account_no = account.account_no AND "
        "state = 'placed' AND symbol = ?1)",
        text_column, symbol);
    return {accounts.begin(), accounts.end()};
}

// Builds the state in three layers: defaults, then the cached account record, then the saved
// state. Each later layer replaces what it knows better, so an account found in neither table
// still gets a label, a currency and a leverage.
AccountState Book::account() const {
    AccountState state{.account_no = _account_no,
                       .display_name = default_account_label(_account_no),
                       .leverage = DEFAULT_LEVERAGE,
                       .currency = ACCOUNT_CURRENCY};

    SqlStatement fetched = _sql.prepare("SELECT display_name, initial_margin, leverage, raw_json "
                                        "FROM demo_accounts_cache WHERE account_no = ?");
    if (fetched.bind(_account_no).next()) {
        // Text that is not valid JSON becomes a null value, and the name then falls back to the
        // default label.
        const Json raw = parse_json_text(fetched.text(3)).value_or(Json());
        const QString name =
            text_or(fetched.text(0).trimmed(), first_text(raw, {"display_name", "name"}));
        state.display_name = text_or(name, state.display_name);
        // The starting balance of an account that has not been saved; the saved row below
        // overrides it, since it includes the results of trading.
        state.balance = fetched.real(1);
        // At least 1, so a stored 0 cannot reach the margin calculation as leverage.
        state.leverage = std::max(1, fetched.integer(2));
    }

    SqlStatement saved = _sql.prepare(
        "SELECT balance, leverage, currency FROM demo_account_state WHERE account_no = ?");
    if (saved.bind(_account_no).next()) {
        state.balance = saved.real(0);
        // The saved leverage is compared, not adopted. If the cache says 200 and the saved row
        // 100, the state has 200 and counts as unsaved, which makes save_account write the new
        // value.
        state.is_saved = saved.integer(1) == state.leverage;
        state.currency = text_or(saved.text(2).trimmed(), ACCOUNT_CURRENCY);
    }
    return state;
}

void Book::save_account() {
    if (const AccountState state = account(); !state.is_saved) {
        // A new row gets the balance twice, as current and as base. An existing row gets just the
        // leverage and the time, so a balance changed by trading is not reset. Once the leverage
        // agrees, further calls write nothing.
        _sql.execute(
            "INSERT INTO demo_account_state (account_no, balance, base_balance, leverage) "
            "VALUES (?1, ?2, ?2, ?3) ON CONFLICT (account_no) DO UPDATE SET leverage = ?3, "
            "updated_at = strftime('%s','now')",
            _account_no, state.balance, state.leverage);
    }
}

std::set<Ticket> Book::open_position_tickets() const {
    return read_tickets(
        _sql, "SELECT ticket FROM demo_positions WHERE account_no = ? AND closed = 0", _account_no);
}

std::set<Ticket> Book::pending_order_tickets() const {
    return read_tickets(
        _sql, "SELECT ticket FROM demo_pending_orders WHERE account_no = ? AND state = 'placed'",
        _account_no);
}

std::optional<Position> Book::open_position(Ticket ticket) const {
    return _sql.row(SELECT_OPEN_POSITION.c_str(), read_position, _account_no, ticket);
}

std::optional<PendingOrderRow> Book::pending_order(Ticket ticket) const {
    // The ticket is taken from the argument because the query does not select it.
    const auto read_order = [ticket](const SqlRow& row) {
        return PendingOrderRow{.ticket = ticket,
                               .symbol = row.text(0),
                               .kind = static_cast<OrderKind>(row.integer(1)),
                               .volume = row.real(2),
                               .price = row.real(3),
                               .sl = row.real(4),
                               .tp = row.real(5),
                               .time_setup_msc = row.int64(6),
                               .magic = row.int64(7),
                               .comment = row.text(8)};
    };
    return _sql.row("SELECT symbol, type, volume, price, sl, tp, time_setup_msc, magic, comment "
                    "FROM demo_pending_orders WHERE account_no = ? AND ticket = ? AND "
                    "state = 'placed'",
                    read_order, _account_no, ticket);
}

// Prepares the statement on first use and binds the account as ?1, which holds for all later runs.
// Callers receive a reference to the kept statement and must reset it before binding a ticket.
SqlStatement& Book::PositionRecords::_prepared(std::optional<SqlStatement>& statement,
                                               const std::string& sql) {
    if (!statement) {
        statement.emplace(_book._sql.prepare(sql.c_str()));
        statement->bind(_book._account_no);
    }
    return *statement;
}

std::optional<Position> Book::PositionRecords::open_position(Ticket ticket) {
    SqlStatement& statement = _prepared(_open, SELECT_OPEN_POSITION);
    // The reset has to come first: SQLite refuses to bind to a statement that is still in the
    // middle of a run, and the previous call stops after one row.
    statement.reset().bind_at(2, ticket);
    return statement.next() ? std::optional(read_position(statement)) : std::nullopt;
}

std::vector<LevelEvent> Book::PositionRecords::level_events(Ticket position) {
    return rows_of_position(_prepared(_events, SELECT_LEVEL_EVENTS), position, read_event);
}

std::vector<DealRow> Book::PositionRecords::deals_of(Ticket position) {
    return rows_of_position(_prepared(_deals, SELECT_POSITION_DEALS), position, read_deal);
}

std::vector<DealRow> Book::deals(EpochSeconds from, EpochSeconds to, const QString& symbol) const {
    // Both ends of the window count: from 100 to 200 includes deals at second 100 and at second
    // 200. The last test holds for an equal symbol and for an empty filter, so one query serves
    // both.
    const std::string query =
        SELECT_DEALS + "AND time BETWEEN ?2 AND ?3 AND ?4 IN ('', symbol) ORDER BY time, ticket";
    return _sql.rows(query.c_str(), read_deal, _account_no, from, to, symbol);
}

std::vector<Position> Book::closed_positions(EpochSeconds from, EpochSeconds to,
                                             const QString& symbol) const {
    // Here the end is excluded: from 100 to 200 takes a position closed at 100 but not one closed
    // at 200, so adjoining windows do not list it twice. The rows come in no promised order.
    const std::string query = SELECT_POSITIONS + "AND closed = 1 AND close_time >= ?2 AND "
                                                 "close_time < ?3 AND ?4 IN ('', symbol)";
    return _sql.rows(query.c_str(), read_position, _account_no, from, to, symbol);
}

// Stores the position and records its opening deal. `time` is what counts as the opening time; a
// time within `position` is ignored. Volume and levels are written twice through the same numbered
// values, so the initial ones start out equal and remain when the current ones change.
DealRow Book::open(const Position& position, EpochMillis time) {
    _sql.execute(
        "INSERT INTO demo_positions (account_no, symbol, type, volume, price_open, sl, tp, "
        "magic, comment, time, time_msc, time_update, time_update_msc, initial_volume, "
        "initial_sl, initial_tp, source_order_id) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?10, ?11, ?4, ?6, ?7, ?12)",
        _account_no, position.symbol, std::to_underlying(position.side), position.volume,
        position.price_open, position.sl, position.tp, position.magic, position.comment,
        seconds_of(time), time, position.order);
    // Must be read before the deal is recorded, as that insert replaces the last id.
    const Ticket ticket = _sql.last_insert_id();
    // A position from a filled order points back to that order; one opened directly uses its own
    // ticket. With position ticket 12 and no order, the deal names 12 as both order and position.
    return _record_deal({.order = position.order != 0 ? position.order : ticket,
                         .position = ticket,
                         .symbol = position.symbol,
                         .side = position.side,
                         .entry = DealEntry::In,
                         .volume = position.volume,
                         .price = position.price_open,
                         .time_msc = time,
                         .magic = position.magic,
                         .comment = position.comment});
}

// Turns a pending order into a position. It opens at order.price, so a caller that fills at
// another price has to put that price into the order first. The position keeps the order's ticket
// as its source after the order's row is gone.
DealRow Book::fill(const PendingOrderRow& order, EpochMillis time) {
    remove_order(order.ticket);
    return open(Position{{.order = order.ticket,
                          .symbol = order.symbol,
                          .side = side_of(order.kind),
                          .volume = order.volume,
                          .price_open = order.price,
                          .sl = order.sl,
                          .tp = order.tp,
                          .magic = order.magic,
                          .comment = order.comment}},
                time);
}

// Takes `closing.volume` off the position and books the profit. The volume must already be checked
// against the position: an excess would not be refused but would count as a full close.
DealRow Book::close(const Position& position, const Closing& closing) {
    // Times come from bars and from two clocks; a position's own must still be in order.
    const EpochMillis time = std::max(closing.time, position.time_update_msc);
    // Subtracting binary fractions can leave a tiny remainder where zero is meant, and that would
    // keep a finished position open. Rounded, 0.50 less 0.20 is 0.30 and stays open, while 0.50
    // less 0.50 closes.
    const double remaining = round_to(position.volume - closing.volume, VOLUME_DECIMALS);
    if (remaining > 0) {
        // The initial volume is left alone, so the original size can still be read after a partial
        // close.
        _sql.execute("UPDATE demo_positions SET volume = ?, time_update = ?, time_update_msc = ? "
                     "WHERE ticket = ?",
                     remaining, seconds_of(time), time, position.ticket);
    } else {
        // The row is marked, not deleted, because closed_positions reads it later. Its volume
        // remains what was open before this last close.
        _sql.execute("UPDATE demo_positions SET closed = 1, close_time = ?1, close_time_msc = ?2, "
                     "time_update = ?1, time_update_msc = ?2, close_price = ?3, close_reason = ?4 "
                     "WHERE ticket = ?5",
                     seconds_of(time), time, closing.price, std::to_underlying(closing.reason),
                     position.ticket);
    }
    // Added within the statement to the stored balance, for partial and full closes alike. An
    // account without a state row would match nothing here, and the profit would be lost to the
    // balance.
    _sql.execute("UPDATE demo_account_state SET balance = balance + ?, "
                 "updated_at = strftime('%s','now') WHERE account_no = ?",
                 closing.profit, _account_no);
    // The deal keeps the side of the position it closes, and the entry marks it as the way out.
    return _record_deal({.order = position.ticket,
                         .position = position.ticket,
                         .symbol = position.symbol,
                         .side = position.side,
                         .entry = DealEntry::Out,
                         .reason = closing.reason,
                         .volume = closing.volume,
                         .price = closing.price,
                         .profit = closing.profit,
                         .time_msc = time,
                         .magic = position.magic,
                         .comment = position.comment});
}

// Writes the levels and the time to the position in any case, but adds an event just when a level
// moved by the measure of `point`. The ticket alone selects the row, so it must come from a lookup
// made for this account.
void Book::change_levels(Ticket position, const LevelEvent& change, double point) {
    const EpochSeconds time = seconds_of(change.time_msc);
    _sql.execute("UPDATE demo_positions SET sl = ?, tp = ?, time_update = ?, time_update_msc = ? "
                 "WHERE ticket = ?",
                 change.new_sl, change.new_tp, time, change.time_msc, position);

    // Becomes the event's note: a new stop loss with an unchanged take profit gives "sl", both
    // together give "sl,tp".
    QStringList moved;
    if (level_moved(change.old_sl, change.new_sl, point))
        moved << "sl";
    if (level_moved(change.old_tp, change.new_tp, point))
        moved << "tp";
    if (moved.isEmpty())
        return;
    _sql.execute("INSERT INTO demo_position_events (account_no, position_id, event_type, old_sl, "
                 "new_sl, old_tp, new_tp, note, time, time_msc) "
                 "VALUES (?, ?, 'modify', ?, ?, ?, ?, ?, ?, ?)",
                 _account_no, position, change.old_sl, change.new_sl, change.old_tp, change.new_tp,
                 moved.join(','), time, change.time_msc);
}

// Stores a new order and returns the ticket the database gave it; a ticket already in `order` is
// ignored. The state is not written, so the table's default decides it, and the lookups above find
// just orders that are 'placed'.
Ticket Book::place(const PendingOrderRow& order) {
    _sql.execute("INSERT INTO demo_pending_orders (account_no, symbol, type, type_name, volume, "
                 "price, sl, tp, magic, comment, time_setup, time_setup_msc) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 _account_no, order.symbol, std::to_underlying(order.kind),
                 order_kind_name(order.kind), order.volume, order.price, order.sl, order.tp,
                 order.magic, order.comment, seconds_of(order.time_setup_msc),
                 order.time_setup_msc);
    return _sql.last_insert_id();
}

void Book::change_order(const PendingOrderRow& order) {
    // Covers price, levels and setup time. A changed symbol, kind, volume or comment in `order`
    // would not reach the table.
    _sql.execute("UPDATE demo_pending_orders SET price = ?, sl = ?, tp = ?, time_setup = ?, "
                 "time_setup_msc = ? WHERE ticket = ?",
                 order.price, order.sl, order.tp, seconds_of(order.time_setup_msc),
                 order.time_setup_msc, order.ticket);
}

void Book::remove_order(Ticket ticket) {
    // The row is deleted rather than marked, so neither a filled nor a cancelled order can be
    // found again by its ticket.
    _sql.execute("DELETE FROM demo_pending_orders WHERE ticket = ?", ticket);
}

DealRow Book::_record_deal(DealRow deal) {
    // Swap and commission are not among the columns, so the table's defaults stand for them,
    // whatever the deal passed in holds.
    _sql.execute("INSERT INTO demo_deals (account_no, position_id, order_id, symbol, type, entry, "
                 "reason, volume, price, profit, magic, comment, time, time_msc) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 _account_no, deal.position, deal.order, deal.symbol, std::to_underlying(deal.side),
                 std::to_underlying(deal.entry), std::to_underlying(deal.reason), deal.volume,
                 deal.price, deal.profit, deal.magic, deal.comment, seconds_of(deal.time_msc),
                 deal.time_msc);
    // Completes the copy with its new ticket, which callers of open, fill and close report as the
    // deal's number.
    deal.ticket = _sql.last_insert_id();
    return deal;
}

} // namespace morvane::demo
