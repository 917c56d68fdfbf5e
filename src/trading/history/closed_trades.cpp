/*
 * Rebuilds closed trades from raw deal records. Each record that is an object is read into a typed
 * deal; the deals are sorted by time, then ticket, and fed one by one to a state machine that
 * holds one open state per position. Opening deals create or enlarge that state, closing deals add
 * to its aggregate, and the aggregate becomes a row when the volume runs out or a reversal ends
 * it. The order is essential, because averages, commission shares and remaining volume build on
 * the deals before. Positions still open at the end yield no row.
 */
#include "trading/history/closed_trades.h"

#include "base/core/numbers.h"
#include "base/core/text.h"
#include "trading/accounts/trade_texts.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace morvane {
namespace {

constexpr double NO_VOLUME = 1e-9;

// The numbers are those of the record's "entry" field, which read_deal casts directly, so they
// must not be renumbered.
enum class Entry { In = 0, Out = 1, InOut = 2, OutBy = 3 };

// A deal as read once from its record, with what a typed deal row cannot say.
struct Deal {
    Ticket ticket = 0;
    Ticket position = 0;
    QString symbol;
    int type = -1;
    // Empty when the record has no entry or one outside 0 to 3; the direction is then inferred
    // from the sides.
    std::optional<Entry> entry;
    int reason = -1;
    double volume = NO_VOLUME;
    double price = 0;
    double commission = 0;
    double swap = 0;
    double profit = 0;
    QString comment;
    EpochMillis time_msc = 0;
    Json snapshot;

    // Only type 1 is a sell. Lifecycles::take drops types other than 0 and 1 before it asks for
    // the side.
    Side side() const { return type == 1 ? Side::Sell : Side::Buy; }
    // The comment wins over the numeric reason, and a reason other than the two exits reads as
    // Client. The raw number still reaches the row as close_reason.
    DealReason status() const {
        if (const auto named = close_reason_from_comment(comment))
            return *named;
        if (reason == std::to_underlying(DealReason::TakeProfit))
            return DealReason::TakeProfit;
        return reason == std::to_underlying(DealReason::StopLoss) ? DealReason::StopLoss
                                                                  : DealReason::Client;
    }
};

// An empty string counts as a missing value, so the caller's fallback applies. The result refers
// to the argument or to a static null, not to a copy, so it must not outlive the argument.
const Json& present(const Json& value) {
    static const Json null;
    return value.is_string() && value.get_ref<const std::string&>().empty() ? null : value;
}

std::int64_t integer_of(const Json& record, std::string_view key, std::int64_t fallback) {
    return as_integer(present(field(record, key))).value_or(fallback);
}

double number_of(const Json& record, std::string_view key) {
    return as_number(present(field(record, key))).value_or(0);
}

// Missing or unreadable fields take defaults that later steps recognise: type -1 and position 0
// make the deal be passed over, and price 0 means unknown. A separate fee is folded into the
// commission.
Deal read_deal(const Json& record) {
    Deal deal{.ticket = integer_of(record, "ticket", 0),
              .position = first_non_zero_integer(record, {"position_id", "position"}).value_or(0),
              .symbol = trimmed_upper(as_text(field(record, "symbol"))),
              .type = static_cast<int>(integer_of(record, "type", -1)),
              .reason = static_cast<int>(integer_of(record, "reason", -1)),
              .volume = std::max(NO_VOLUME, number_of(record, "volume")),
              .price = number_of(record, "price"),
              .commission = number_of(record, "commission") + number_of(record, "fee"),
              .swap = number_of(record, "swap"),
              .profit = number_of(record, "profit"),
              .comment = as_text(field(record, "comment")).trimmed(),
              .snapshot = trade_row_mm_risk_snapshot(record)};
    const auto entry = as_integer(present(field(record, "entry")));
    if (entry && *entry >= 0 && *entry <= 3)
        deal.entry = static_cast<Entry>(*entry);
    // A time beyond the range of milliseconds reads as none.
    constexpr std::int64_t LATEST_SECONDS = std::numeric_limits<EpochMillis>::max() / 1000;
    const EpochMillis time_msc = integer_of(record, "time_msc", 0);
    const std::int64_t seconds = integer_of(record, "time", 0);
    // Milliseconds win when positive; otherwise a "time" of 1700000000 becomes 1700000000000. The
    // bounds are checked before the multiplication because signed overflow is undefined.
    deal.time_msc = time_msc > 0                                              ? time_msc
                    : seconds >= -LATEST_SECONDS && seconds <= LATEST_SECONDS ? seconds * 1000
                                                                              : 0;
    return deal;
}

// Returns 0 for an unknown time; otherwise rounds down, so 1999 ms is second 1.
EpochSeconds seconds_of(EpochMillis time_msc) {
    return time_msc > 0 ? floor_div(time_msc, 1000) : 0;
}

// A lifecycle's closes so far.
struct Aggregate {
    ClosedTradeRow row;
    // Price times volume, summed only over closes that have a price; exit_volume covers the same
    // closes, so one without a price does not pull the average down.
    double exit_notional = 0;
    double exit_volume = 0;
    // Holds every close including the final one, which finished_row takes off again.
    std::vector<PartialClose> closes;
};

struct OpenState {
    Side side = Side::Buy;
    double open_volume = 0;
    // Volume-weighted entry price, empty until an opening deal with a price arrives.
    std::optional<double> average;
    EpochMillis open_time_msc = 0;
    // The part not yet charged to a close; each partial close takes its share out.
    double entry_commission = 0;
    QString comment;
    // Empty until the first close.
    std::optional<Aggregate> aggregate;
    Json snapshot;
};

// Volume and commission are passed apart from the deal because a reversal opens with only the
// leftover part of both.
OpenState fresh_state(const Deal& deal, double volume, double commission) {
    return {.side = deal.side(),
            .open_volume = volume,
            .average = deal.price > 0 ? std::optional(deal.price) : std::nullopt,
            .open_time_msc = std::max<EpochMillis>(deal.time_msc, 0),
            .entry_commission = commission,
            .comment = deal.comment,
            .snapshot = deal.snapshot};
}

// Adding 3.0 at 1.20 to 1.0 at 1.10 gives an average of (1.10 + 3.60) / 4.0 = 1.175. While no
// average is known, the first priced deal supplies all of it.
void scale_in(OpenState& state, const Deal& deal) {
    const double old_volume = std::max(state.open_volume, NO_VOLUME);
    const double new_volume = old_volume + deal.volume;
    // A deal without a price says nothing of where the position stands.
    if (deal.price > 0) {
        state.average = state.average
                            ? (old_volume * *state.average + deal.volume * deal.price) / new_volume
                            : deal.price;
    }
    state.open_volume = new_volume;
    state.entry_commission += deal.commission;
    // Keeps the earliest known opening time; zero stands for unknown and gives way to a real one.
    if (deal.time_msc > 0 && (state.open_time_msc <= 0 || state.open_time_msc > deal.time_msc))
        state.open_time_msc = deal.time_msc;
    state.comment = text_or(state.comment, deal.comment);
    if (state.snapshot.empty())
        state.snapshot = deal.snapshot;
}

bool snapshot_is_empty(const Json& snapshot) {
    return !snapshot.is_object() || snapshot.empty();
}

// The alias is read only when the first key gives nothing positive, and a negative figure ends up
// as 0.
double positive_number(const Json& snapshot, std::string_view key, std::string_view alias) {
    const double value = number_of(snapshot, key);
    return value > 0 ? value : std::max(0.0, number_of(snapshot, alias));
}

// Needs at least one close, since pop_back on an empty vector is undefined. _close_with keeps to
// this by calling _add_close before each _emit.
ClosedTradeRow finished_row(Aggregate aggregate) {
    ClosedTradeRow row = std::move(aggregate.row);
    // Closes of 0.5 at 1.20 and 1.5 at 1.24 give (0.60 + 1.86) / 2.0 = 1.23. With no priced close
    // the exit price is 0.
    row.exit_price =
        aggregate.exit_volume > NO_VOLUME ? aggregate.exit_notional / aggregate.exit_volume : 0;
    row.entry_price = std::max(row.entry_price, 0.0);
    row.partials = std::move(aggregate.closes);
    // The last close finished the trade and is already told by the row itself, so a trade closed
    // in one go has no partials.
    row.partials.pop_back();
    // Sums of values near the end of the range can overflow; such a figure reads as none.
    const auto finite_or_none = [](double& value) {
        if (!std::isfinite(value))
            value = 0;
    };
    for (double* value :
         {&row.volume, &row.entry_price, &row.exit_price, &row.swap, &row.commission, &row.profit})
        finite_or_none(*value);
    for (PartialClose& close : row.partials)
        for (double* value :
             {&close.volume, &close.price, &close.profit, &close.swap, &close.commission})
            finite_or_none(*value);
    row.comment = row.comment.trimmed();
    if (!snapshot_is_empty(row.money_management)) {
        const Json& snapshot = row.money_management;
        row.risk_actual = positive_number(snapshot, "actual_risk", "risk_actual");
        row.risk_target = positive_number(snapshot, "target_risk", "risk_target");
        // Tested for presence, not for being positive: a measured 0 ms is kept, and the other key
        // is read only when this one is missing.
        const auto ms = as_number(present(field(snapshot, "calculation_ms")));
        row.risk_calculation_ms = ms ? *ms : number_of(snapshot, "risk_calculation_ms");
    } else {
        row.money_management = nullptr;
    }
    return row;
}

// Follows positions through their deals, which must arrive oldest first. A position's state goes
// when it is fully closed, so the same number can start another lifecycle later.
class Lifecycles {
public:
    Lifecycles(EpochSeconds from, EpochSeconds to) : _from(from), _to(to) {}

    void take(const Deal& deal) {
        if ((deal.type != 0 && deal.type != 1) || deal.position <= 0 || deal.symbol.isEmpty())
            return;
        const auto found = _open.find(deal.position);
        // Points into the map's own node, so _close_with must be finished with it before erasing
        // the position.
        OpenState* state = found == _open.end() ? nullptr : &found->second;
        if (_opens(deal, state))
            _open_with(deal, state);
        else
            _close_with(deal, state);
    }

    // Moves the rows out, hence callable only on an expiring object. Trades with an unknown
    // opening are placed by their closing time.
    std::vector<ClosedTradeRow> rows() && {
        const auto sort_time = [](const ClosedTradeRow& row) {
            return row.open_time_msc != 0 ? row.open_time_msc : row.close_time_msc;
        };
        std::ranges::stable_sort(_rows, std::greater(), sort_time);
        return std::move(_rows);
    }

private:
    // A stated entry decides alone, and everything but In is a close. Without one, the first deal
    // of a position opens it, a deal on the same side adds to it, and one on the other side closes
    // it.
    static bool _opens(const Deal& deal, const OpenState* state) {
        if (deal.entry)
            return *deal.entry == Entry::In;
        return !state || state->side == deal.side();
    }

    // An opening on the opposite side starts the position afresh instead of netting against the
    // old state.
    void _open_with(const Deal& deal, OpenState* state) {
        if (state && state->side == deal.side())
            scale_in(*state, deal);
        else
            _open[deal.position] = fresh_state(deal, deal.volume, deal.commission);
    }

    // Books one closing deal and decides what remains: a reduced position, a new one on the other
    // side after a reversal, or none.
    void _close_with(const Deal& deal, OpenState* state) {
        // With no opening seen, the side is taken as the opposite of the closing deal: a sell
        // closes a buy.
        const Side closed_side = state                      ? state->side
                                 : deal.side() == Side::Buy ? Side::Sell
                                                            : Side::Buy;
        const double before = state ? std::max(0.0, state->open_volume) : 0;
        // Capped at what is open; when nothing is known to be open, the deal's own volume stands.
        const double closed = before > NO_VOLUME ? std::min(deal.volume, before) : deal.volume;
        // The close bears its share of the entry commission: with 2.0 open and -4 paid, closing
        // 0.5 charges -1 and leaves -3 for the other 1.5.
        const double charged = state && before > NO_VOLUME && closed > NO_VOLUME
                                   ? state->entry_commission * std::clamp(closed / before, 0.0, 1.0)
                                   : 0;
        const bool reverses = deal.entry == Entry::InOut;
        // A reversal's commission is split between the close and the new position.
        const double share = reverses ? deal.commission * closed / deal.volume : deal.commission;

        // Serves a close whose opening was never seen; it becomes a row at once from this single
        // deal.
        Aggregate standalone;
        Aggregate& aggregate = state ? _aggregate_of(*state, deal) : standalone;
        if (!state)
            _start(aggregate, deal, nullptr);
        _add_close(aggregate, deal, state, closed_side, closed, charged + share);

        if (!state) {
            _emit(std::move(aggregate));
            return;
        }
        if (reverses) {
            const double leftover = std::max(0.0, deal.volume - before);
            // The aggregate has to be moved out before the state holding it is overwritten or
            // erased.
            _emit(std::move(*state->aggregate));
            if (leftover > NO_VOLUME)
                *state = fresh_state(deal, leftover, deal.commission * leftover / deal.volume);
            else
                _open.erase(deal.position);
            return;
        }
        const double remaining = std::max(0.0, before - closed);
        if (remaining > NO_VOLUME) {
            state->open_volume = remaining;
            state->entry_commission -= charged;
            return;
        }
        _emit(std::move(*state->aggregate));
        _open.erase(deal.position);
    }

    // The first close creates the aggregate; later ones only supply a snapshot if none has been
    // found so far.
    Aggregate& _aggregate_of(OpenState& state, const Deal& deal) {
        if (!state.aggregate) {
            state.aggregate.emplace();
            _start(*state.aggregate, deal, &state);
        } else if (snapshot_is_empty(state.aggregate->row.money_management)) {
            state.aggregate->row.money_management = deal.snapshot;
        }
        return *state.aggregate;
    }

    static void _start(Aggregate& aggregate, const Deal& deal, const OpenState* state) {
        ClosedTradeRow& row = aggregate.row;
        row.position = deal.position;
        row.entry_price = state && state->average ? *state->average : 0;
        row.open_time_msc = state ? state->open_time_msc : 0;
        row.comment = text_or(deal.comment, state ? state->comment : QString());
        // The opening's snapshot is preferred to the closing deal's.
        row.money_management =
            state && !snapshot_is_empty(state->snapshot) ? state->snapshot : deal.snapshot;
    }

    static void _add_close(Aggregate& aggregate, const Deal& deal, const OpenState* state,
                           Side closed_side, double closed, double commission) {
        ClosedTradeRow& row = aggregate.row;
        // Ticket, time, reason and status are overwritten by each close, so the row ends with
        // those of the final one, while volume, swap, commission and profit add up.
        row.deal_ticket = deal.ticket;
        row.symbol = deal.symbol;
        row.side = closed_side;
        row.volume += closed;
        if (deal.price > 0 && closed > NO_VOLUME) {
            aggregate.exit_notional += deal.price * closed;
            aggregate.exit_volume += closed;
        }
        row.swap += deal.swap;
        row.commission += commission;
        row.profit += deal.profit;
        // The average may have been unknown at the first close and learnt from a later priced
        // opening. Once set, the entry price is not changed by further scaling in.
        if (row.entry_price == 0 && state && state->average && *state->average != 0)
            row.entry_price = *state->average;
        if (row.open_time_msc <= 0 && state && state->open_time_msc > 0)
            row.open_time_msc = state->open_time_msc;
        row.close_time_msc = deal.time_msc;
        row.close_reason = static_cast<DealReason>(deal.reason);
        row.status = deal.status();
        aggregate.closes.push_back({.deal_ticket = deal.ticket,
                                    .time_msc = deal.time_msc,
                                    .volume = closed,
                                    .price = deal.price,
                                    .profit = deal.profit,
                                    .swap = deal.swap,
                                    .commission = commission,
                                    .reason = row.close_reason,
                                    .status = row.status});
        // The latest close with a comment has the last word.
        if (!deal.comment.isEmpty())
            row.comment = deal.comment;
    }

    // Only the final close decides, so earlier partial closes may lie outside the range. With a
    // range of 100 to 200, a close at 199999 ms is second 199 and kept; one at 200000 ms is
    // dropped.
    void _emit(Aggregate aggregate) {
        const ClosedTradeRow& row = aggregate.row;
        const EpochSeconds close_time = seconds_of(row.close_time_msc);
        const EpochSeconds range_time =
            close_time != 0 ? close_time : seconds_of(row.open_time_msc);
        if (range_time >= _from && range_time < _to)
            _rows.push_back(finished_row(std::move(aggregate)));
    }

    EpochSeconds _from;
    EpochSeconds _to;
    std::map<Ticket, OpenState> _open;
    std::vector<ClosedTradeRow> _rows;
};

} // namespace

// Compares whole words, so "[tp 1.1050]" splits into tp, 1 and 1050 and matches, while "slow" is
// not taken for sl. A text naming both exits reads as take-profit, which is tested first.
std::optional<DealReason> close_reason_from_comment(const QString& comment) {
    static const QRegularExpression SEPARATORS("[^a-z0-9]+");
    const QStringList words =
        comment.trimmed().toLower().replace(SEPARATORS, " ").split(' ', Qt::SkipEmptyParts);
    const auto has = [&](const char* word) { return words.contains(QLatin1String(word)); };
    if (has("tp") || has("takeprofit") || (has("take") && has("profit")))
        return DealReason::TakeProfit;
    if (has("sl") || has("stoploss") || (has("stop") && has("loss")))
        return DealReason::StopLoss;
    return std::nullopt;
}

std::vector<ClosedTradeRow> closed_trades_from_deals(std::span<const Json> deals, EpochSeconds from,
                                                     EpochSeconds to) {
    std::vector<Deal> ordered;
    for (const Json& record : deals) {
        if (record.is_object())
            ordered.push_back(read_deal(record));
    }
    // Tickets settle the order of deals in the same millisecond, such as an opening and its
    // immediate close. Deals without a time come before those with a positive one.
    std::ranges::stable_sort(ordered, [](const Deal& a, const Deal& b) {
        return std::tie(a.time_msc, a.ticket) < std::tie(b.time_msc, b.ticket);
    });
    Lifecycles lifecycles(from, to);
    for (const Deal& deal : ordered)
        lifecycles.take(deal);
    return std::move(lifecycles).rows();
}

} // namespace morvane
