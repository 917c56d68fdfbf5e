/*
 * Carries an edit of a pending order from the typed texts to the stored record. The texts are
 * parsed first; a working copy is then composed from the record and the book row, the change is
 * sent on a worker, and its answer is merged into whatever the store holds by then. The modifying
 * mark in the shared store spans the time between sending and answer, so a second edit under the
 * same tag is turned away meanwhile. The record itself is written only after the account has
 * accepted, so a failure has nothing to undo.
 */
#include "trading/orders/pending/pending_order_edits.h"

#include "base/core/clock.h"
#include "base/core/status_messages.h"
#include "base/core/workers.h"
#include "trading/orders/pending/pending_order_policy.h"
#include "trading/orders/pending/pending_order_sync.h"

#include <cmath>

namespace morvane {
namespace {

constexpr Millis NOTICE_SHOWN{9000};
constexpr Millis FAILURE_SHOWN{12000};

// Empty is none; anything else must be a finite number above 0.
std::optional<std::optional<double>> read_price(const QString& text, bool required) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        if (required)
            return std::nullopt;
        // The outer optional says whether the text is acceptable, the inner one whether it holds a
        // price. An empty text must therefore yield a filled outer around an empty inner; a plain
        // nullopt here would reject the whole edit.
        return std::optional<std::optional<double>>(std::in_place);
    }
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return std::optional<double>(value);
}

} // namespace

std::optional<PendingEditValues> parse_pending_edit(const QString& entry, const QString& sl,
                                                    const QString& tp) {
    const auto e = read_price(entry, true);
    const auto s = read_price(sl, false);
    const auto t = read_price(tp, false);
    if (!e || !s || !t)
        return std::nullopt;
    // The double dereference of the entry cannot hit an empty inner value, because a required text
    // that is empty has already failed above. The stop and target may be empty here, which clears
    // them.
    return PendingEditValues{.entry = **e, .sl = *s, .tp = *t};
}

PendingOrderEdits::PendingOrderEdits(Parts parts, QObject* parent)
    : QObject(parent), _p(std::move(parts)) {}

// Finds the key under which the store keeps the order: the row's own tag, then the first record
// that fits by ticket or, while it has no ticket yet, by symbol, then a name made from the ticket.
QString PendingOrderEdits::_tag_for(const PendingOrderBookRow& row) const {
    if (!row.client_tag.trimmed().isEmpty())
        return row.client_tag.trimmed();
    for (const PendingOrderState& state : _p.pending.all()) {
        if (state.order_ticket == row.ticket ||
            (state.order_ticket <= 0 && state.symbol.trimmed().toUpper() == row.symbol))
            return state.client_tag;
    }
    // Built from the ticket alone, so the same order gets the same tag each time: ticket 501 gives
    // mt5-order-501.
    return "mt5-order-" + QString::number(row.ticket);
}

void PendingOrderEdits::request_edit(const PendingOrderBookRow& row,
                                     const PendingEditValues& values) {
    const Ticket ticket = row.ticket;
    const QString symbol = row.symbol.trimmed().toUpper();
    if (ticket <= 0 || symbol.isEmpty())
        return;
    if (!_account || !_account->connection().is_ready()) {
        _p.status.show("Cannot modify pending order: not connected to a Trade Account.",
                       StatusKind::Error, NOTICE_SHOWN);
        return;
    }
    const QString tag = _tag_for(row);
    if (_p.pending.is_modifying(tag)) {
        _p.status.show("Previous order is still settling. Please wait for broker confirmation.",
                       StatusKind::Error, NOTICE_SHOWN);
        return;
    }

    // A copy, not a reference: the fields filled in below stay out of the store until the answer
    // has come.
    const PendingOrderState* found = _p.pending.find(tag);
    PendingOrderState work = found ? *found : PendingOrderState{};
    const bool known = found != nullptr;
    const double row_volume = row.listed && row.listed_volume > 0 ? row.listed_volume : row.volume;
    // The record's volume goes before the row's. It serves the record only, since the change sent
    // below carries no volume.
    const double volume = known && work.volume > 0 ? work.volume : row_volume;
    work.client_tag = tag;
    work.chart_id = known ? work.chart_id : 0;
    work.symbol = symbol;
    if (!known) {
        work.order_kind = row.kind;
        work.side = row.side.value_or(side_of(row.kind));
        work.trade_type = row.kind == OrderKind::BuyStop || row.kind == OrderKind::SellStop
                              ? RiskOrderType::Stop
                              : RiskOrderType::Limit;
    }
    if (volume > 0)
        work.volume = volume;
    // Filled only when missing. The broker's volume may differ from the one shown after a stop was
    // moved, and overwriting it would lose that difference.
    if (work.broker_volume <= 0)
        work.broker_volume = work.volume;
    if (work.account_key.trimmed().isEmpty())
        work.account_key = !row.account_key.isEmpty() ? row.account_key
                           : _p.account_key           ? _p.account_key()
                                                      : QString();
    if (work.comment.trimmed().isEmpty())
        work.comment = row.listed && !row.listed_comment.isEmpty()
                           ? row.listed_comment
                           : trade_open_comment(OpenTradeKind::Classic);
    work.state = "placed";
    work.order_ticket = ticket;
    work.book_authoritative = true;
    work.last_seen = _p.clock.monotonic();
    work.missing_since = Millis(0);

    // A cleared level travels as 0.0, while the record stores it as none.
    const PendingOrderChange change{.ticket = ticket,
                                    .symbol = symbol,
                                    .price = values.entry,
                                    .sl = values.sl.value_or(0.0),
                                    .tp = values.tp.value_or(0.0)};
    // Set before the worker starts, so that no second edit of this tag can slip in between.
    _p.pending.set_modifying(tag, true);
    _p.workers.run(
        this,
        [trading = _account->trading(), change](std::stop_token stop) -> Result<OrderResult> {
            const auto sent = trading.stoppable_by(stop).pending_order_modify(change);
            if (!sent)
                return fail(sent.error().message);
            return *sent;
        },
        [this, tag, ticket, work, values](Result<OrderResult> answer) {
            // Comes before the failure branch returns; otherwise a refused edit would leave the
            // order locked against further edits.
            _p.pending.set_modifying(tag, false);
            if (!answer) {
                const QString error = answer.error().message.trimmed();
                _p.status.show(QString("Pending order modify failed (ticket=%1): %2")
                                   .arg(ticket)
                                   .arg(error.isEmpty() ? QString("error") : error),
                               StatusKind::Error, FAILURE_SHOWN);
                return;
            }
            // What happened to the record meanwhile (a drag, a poll) stays, but for the edit.
            PendingOrderState state = work;
            // If the record was removed while the request ran, the copy composed before sending is
            // stored instead.
            if (const PendingOrderState* now = _p.pending.find(tag)) {
                state = *now;
                state.symbol = work.symbol;
                state.volume = work.volume;
                state.broker_volume = work.broker_volume;
                state.account_key = work.account_key;
                state.comment = work.comment;
                state.book_authoritative = true;
                state.last_seen = work.last_seen;
                state.missing_since = Millis(0);
                state.drag.reset();
            }
            state.price = values.entry;
            state.sl = values.sl;
            state.tp = values.tp;
            state.order_ticket = ticket;
            state.state = "placed";
            // Counted from the answer, not from the sending, so a slow request does not use up the
            // time: an answer at 50000 ms gives 51200 ms.
            state.ignore_until = _p.clock.monotonic() + IGNORE_AFTER_EDIT;
            // Stored before the lines are drawn and the signal goes out, so a reader of the store
            // at either point finds the edited levels.
            _p.pending.put(state);
            if (_lines && state.chart_id > 0)
                _lines->draw_line(state, state.account_key, Millis(0));
            Q_EMIT book_changed();
            if (_follow_up)
                _follow_up->kick_sync_burst();
            _p.status.show(QString("Pending order updated (ticket=%1).").arg(ticket),
                           StatusKind::Success, NOTICE_SHOWN);
        });
}

} // namespace morvane
