/*
 * Carries out changes to open positions and pending orders: setting or removing levels, closing
 * all or part, and canceling. A request checks its input, gives the account call to a job on the
 * workers, and finishes in the callback that takes the job's result, which shows a status and
 * informs the follow-up. Jobs work on captured copies and leave this object alone; its members are
 * touched before the job starts or in the callback. Chart actions, level removal and the move of a
 * stop to entry look the position up first and then go through the same modify and close paths.
 */
#include "trading/orders/position_actions.h"

#include "base/core/workers.h"
#include "trading/accounts/partial_close_holds.h"
#include "trading/orders/account_trade_math.h"
#include "trading/orders/local_trade_math.h"
#include "trading/orders/pending/pending_order_policy.h"
#include "trading/orders/position_close_policy.h"
#include "trading/orders/risk_sizing_policy.h"

#include <cmath>

namespace morvane {
namespace {

const QString RF_ONLY_IN_PROFIT = QString::fromUtf8("RF فقط برای موقعیت\u200cهای در سود مجاز است.");

// Keeps a failure message from ending right after its colon: blank text becomes "error", any other
// text is returned as it came, untrimmed.
QString or_error(const QString& text) {
    return text.trimmed().isEmpty() ? QString("error") : text;
}

// Folds zero, negative numbers, NaN and infinity into "no level", so that a row's 0 and an absent
// value compare as the same thing.
std::optional<double> level_or_none(double value) {
    return std::isfinite(value) && value > 0 ? std::optional(value) : std::nullopt;
}

// A level as the account keeps it: rounded to its prices. An answer without the level leaves the
// one that was asked for.
std::optional<double> level_kept(std::optional<double> asked, double answered) {
    // Asked 1.08504 and answered 1.0850 gives 1.0850; answered 0 gives 1.08504. With nothing asked
    // the result is empty, whatever the answer holds.
    return asked && answered > 0 ? std::optional(answered) : asked;
}

// Two absent levels are equal, and an absent one differs from one that is present. The 1e-12
// absorbs only floating-point noise, so 1.10000 and 1.10001 still count as different.
bool levels_differ(std::optional<double> a, std::optional<double> b) {
    if (a.has_value() != b.has_value())
        return true;
    return a && std::abs(*a - *b) > 1e-12;
}

// A removal is sent as 0 and is printed as 0. An absent level would print the same, so the caller
// asks only for levels that were really sent.
QString level_text(std::optional<double> sent) {
    return general_number_text(sent && *sent > 0 ? *sent : 0.0);
}

} // namespace

// One level change on its way from the request, through the job, to the callback. An empty send
// level is one that nobody asked to change, which is not the same as 0.
struct PositionActions::Modify {
    Ticket ticket = 0;
    QString symbol;
    QString account_key;
    std::optional<double> send_sl; // 0 removes.
    std::optional<double> send_tp;
    // The levels before the change, kept so that the chart can be put back when the account
    // refuses it.
    std::optional<double> current_sl;
    std::optional<double> current_tp;
    // What should hold once the change succeeds: the asked level where there is one, else the
    // current one. A removal is empty here rather than 0, the form in which the chart takes it.
    std::optional<double> effective_sl;
    std::optional<double> effective_tp;
    bool shown = false; // The optimistic levels are on the chart.
    // Where the default take-profit still waits for the account's digits and point.
    bool default_tp_on_worker = false;
    // Stays 0 when neither the cached row nor the chart lines know it. Without an entry and a side
    // the loss side cannot be told, so no default take-profit is worked out.
    double entry = 0;
    std::optional<Side> side;
};

PositionActions::PositionActions(Parts parts, QObject* parent)
    : QObject(parent), _parts(std::move(parts)) {}

// An account can be present and not ready. Sending needs both, while a lookup among rows already
// held needs only the account.
bool PositionActions::_connected() const {
    return _account && _account->connection().is_ready();
}

// Empty without an account or a selected key. It is read before a job starts and then captured, so
// the callback reports against the account that was selected at that time, even if the selection
// changes meanwhile.
QString PositionActions::_account_key() const {
    return _account ? _account->selection().monitor_account_key().value_or(QString()) : QString();
}

void PositionActions::_show(const QString& text, Millis duration, StatusKind kind) {
    _parts.status.show(text, kind, duration);
}

// Gathers what is known of the position without asking the account, draws the new levels ahead of
// the answer and passes the change to _send_modify. An empty level is not to be changed; 0 or less
// removes it. A given done runs once: with false from the early exits here, otherwise from the
// callback of _send_modify.
void PositionActions::proxy_position_modify(Ticket ticket, const QString& symbol,
                                            std::optional<double> sl, std::optional<double> tp,
                                            Completion done) {
    const auto finish = [done](bool ok) {
        if (done)
            done(ok);
    };
    if (!_connected()) {
        _show("Cannot modify position: not connected to a Trade Account.", Millis(8000),
              StatusKind::Error);
        return finish(false);
    }
    // A value that is no number must not remove a stop.
    if ((sl && !std::isfinite(*sl)) || (tp && !std::isfinite(*tp))) {
        // Without this exit a NaN would reach std::max(0.0, NaN) below, which yields 0, and 0 is
        // the request to remove the level.
        _show(QString("Modify failed (ticket=%1): invalid level").arg(ticket), Millis(9000),
              StatusKind::Error);
        return finish(false);
    }
    Modify modify{
        .ticket = ticket, .symbol = symbol.trimmed().toUpper(), .account_key = _account_key()};
    const AccountTrading trading = _account->trading();
    PositionRow row;
    std::optional<Side> side;
    // Refresh::Never keeps this to rows already held. When there is none, row keeps its defaults
    // and the chart lines below fill in what they can.
    if (const auto cached =
            trading.queries().find_open_position_snapshot(ticket, modify.symbol, Refresh::Never)) {
        row = *cached;
        side = row.side;
    }
    // The chart lines only fill gaps: a cached entry of 1.1000 stays, a cached 0 takes the line's
    // entry. A stop or take-profit of 0 counts as a gap too, so a level still drawn on the chart
    // becomes the current one and can be restored after a failure.
    if (_follow_up) {
        if (const auto lines = _follow_up->line_position(ticket, modify.account_key)) {
            if (row.price_open <= 0 && lines->entry > 0)
                row.price_open = lines->entry;
            if (!side)
                side = lines->side;
            if (row.symbol.isEmpty())
                row.symbol = (lines->symbol.isEmpty() ? modify.symbol : lines->symbol).toUpper();
            if (row.volume <= 0 && lines->volume > 0)
                row.volume = lines->volume;
            if (row.sl <= 0 && lines->sl > 0)
                row.sl = lines->sl;
            if (row.tp <= 0 && lines->tp > 0)
                row.tp = lines->tp;
        }
    }
    modify.current_sl = level_or_none(row.sl);
    modify.current_tp = level_or_none(row.tp);
    modify.entry = row.price_open;
    modify.side = side;
    // An sl of -1 is sent as 0, a removal, and its effective level is empty. An sl of 1.0950 is
    // 1.0950 in both. With no sl, nothing is sent for it and the effective stop is the current
    // one.
    modify.send_sl = sl ? std::optional(std::max(0.0, *sl)) : std::nullopt;
    modify.send_tp = tp ? std::optional(std::max(0.0, *tp)) : std::nullopt;
    modify.effective_sl = sl ? level_or_none(*sl) : modify.current_sl;
    modify.effective_tp = tp ? level_or_none(*tp) : modify.current_tp;

    // A new stop on the loss side gets the default take-profit, when the position has none.
    if (sl && *sl > 0 && !tp && !modify.current_tp && modify.side && modify.entry > 0) {
        const MoneyManagementPayload settings = read_money_management_payload(_parts.state);
        const QString math_symbol = modify.symbol.isEmpty() ? row.symbol : modify.symbol;
        // Digits and point known locally allow the default to be worked out at once, so that it is
        // drawn together with the stop.
        const auto local = _parts.local_math.math_for(math_symbol);
        // A stop within the tolerance of the entry counts as break-even, not as loss side, and
        // gets no default. For a buy at 1.1000 with a tolerance of 0.0001, a stop of 1.0950
        // qualifies, while 1.1000 and 1.1050 do not. The comparison is mirrored for a sell.
        const double tolerance =
            price_tolerance_from_point(modify.entry, local ? local->point : 0.0);
        const bool loss_side = *modify.side == Side::Buy ? *sl < modify.entry - tolerance
                                                         : *sl > modify.entry + tolerance;
        if (settings.default_tp_enabled && loss_side) {
            if (local) {
                if (const auto price = risk_trade_default_tp_price(
                        modify.entry, *sl, *modify.side, local->digits, local->point, settings)) {
                    // Both fields change together: one is what goes to the account, the other what
                    // the callback reports as expected. If no price comes back, both stay as they
                    // were and only the stop is sent.
                    modify.send_tp = price;
                    modify.effective_tp = price;
                }
            } else {
                // The job in _send_modify can ask the account for the digits and point, so the
                // price is left to it.
                modify.default_tp_on_worker = true;
            }
        }
    }
    // Drawn before the account answers, so that the line does not wait for the round trip. The
    // flag is set only if something was drawn, which tells the callback whether a failure has
    // anything to undo.
    if ((modify.send_sl || modify.send_tp) && _follow_up) {
        _follow_up->show_levels(
            ticket, modify.account_key,
            modify.send_sl ? level_or_none(*modify.send_sl) : modify.effective_sl,
            modify.send_tp ? level_or_none(*modify.send_tp) : modify.effective_tp);
        modify.shown = true;
    }
    _send_modify(std::move(modify), std::move(done));
}

// Needs _account to be set, which proxy_position_modify has checked. The job is mutable and may
// add a take-profit to its own copy of modify, so it returns that copy with the reply. The
// callback's captured modify is still the one from before the job. The settings are read here so
// that the job does not reach into _parts.
void PositionActions::_send_modify(Modify modify, Completion done) {
    const AccountTrading trading = _account->trading();
    const MoneyManagementPayload settings = read_money_management_payload(_parts.state);
    struct Sent {
        OrderResult reply;
        Modify modify;
    };
    _parts.workers.run(
        this,
        [trading, modify, settings](std::stop_token stop) mutable -> Result<Sent> {
            const AccountTrading stoppable = trading.stoppable_by(stop);
            // The flag is set only after the stop, the side and the entry were all found present,
            // so send_sl and side hold a value here.
            if (modify.default_tp_on_worker) {
                const SymbolTradeMath math =
                    account_trade_math(stoppable.queries(), modify.symbol, std::nullopt);
                if (const auto price =
                        risk_trade_default_tp_price(modify.entry, *modify.send_sl, *modify.side,
                                                    math.digits, math.point, settings)) {
                    modify.send_tp = price;
                    modify.effective_tp = price;
                }
            }
            const auto sent = stoppable.position_modify(
                {modify.ticket, modify.symbol, modify.send_sl, modify.send_tp});
            if (!sent)
                return fail(sent.error().message);
            return Sent{*sent, modify};
        },
        [this, modify, done](Result<Sent> result) {
            const bool ok = result.has_value();
            if (!ok) {
                _show(QString("Modify failed (ticket=%1): %2")
                          .arg(modify.ticket)
                          .arg(or_error(result.error().message)),
                      Millis(9000), StatusKind::Error);
                // Puts back the levels from before the request. A failed job returns no Modify, so
                // the captured one is used.
                if (modify.shown && _follow_up)
                    _follow_up->show_levels(modify.ticket, modify.account_key, modify.current_sl,
                                            modify.current_tp);
            } else {
                // Taken from the result and not from the capture, since a default take-profit
                // added by the job is only in the returned copy.
                const Modify& sent = result->modify;
                QStringList levels;
                if (sent.send_sl)
                    levels << "SL=" + level_text(sent.send_sl);
                if (sent.send_tp)
                    levels << "TP=" + level_text(sent.send_tp);
                _show(QString("SL/TP updated (ticket=%1).").arg(sent.ticket) +
                          (levels.isEmpty() ? QString() : " " + levels.join(' ')),
                      Millis(7000));
                const std::optional<double> sl = level_or_none(result->reply.sl);
                const std::optional<double> tp = level_or_none(result->reply.tp);
                // Tells whether the account kept other levels than it was sent: 1.08504 sent and
                // 1.0850 kept counts as moved, and the chart is drawn again with the kept one. For
                // a level that was not sent, the effective one is the measure.
                const bool moved = levels_differ(sl, sent.send_sl ? level_or_none(*sent.send_sl)
                                                                  : sent.effective_sl) ||
                                   levels_differ(tp, sent.send_tp ? level_or_none(*sent.send_tp)
                                                                  : sent.effective_tp);
                if (_follow_up) {
                    if (!modify.shown || moved)
                        _follow_up->show_levels(sent.ticket, sent.account_key, sl, tp);
                    // The follow-up gets the levels as they were asked for, while the signal below
                    // carries them as the account kept them.
                    _follow_up->levels_modified(sent.ticket, sent.symbol, sent.effective_sl,
                                                sent.effective_tp);
                }
                // A level that was removed or never set goes out empty, because level_kept does
                // not take up an answer to something that was not asked.
                Q_EMIT levels_modified(
                    sent.ticket, sent.symbol, level_kept(sent.effective_sl, result->reply.sl),
                    level_kept(sent.effective_tp, result->reply.tp), sent.account_key);
            }
            // Runs last, so whatever done draws or shows comes after the chart update, the status
            // and the signal above.
            if (done)
                done(ok);
        });
}

// Looks among the rows already held first and asks the account only when the position is missing
// there and the connection is ready. A held row is therefore returned even while disconnected.
// Without an account, then is called at once, before this method returns; otherwise it gets the
// job's result.
void PositionActions::find_open_position_snapshot(Ticket ticket, const QString& symbol,
                                                  std::function<void(Result<PositionRow>)> then) {
    if (!_account) {
        then(fail("not connected"));
        return;
    }
    const AccountTrading trading = _account->trading();
    // Read before the job starts and captured as a plain bool, so the job does not touch this
    // object.
    const bool connected = _connected();
    _parts.workers.run(
        this,
        [trading, ticket, symbol, connected](std::stop_token stop) -> Result<PositionRow> {
            const AccountTrading stoppable = trading.stoppable_by(stop);
            if (const auto cached =
                    stoppable.queries().find_open_position_snapshot(ticket, symbol, Refresh::Never))
                return cached;
            if (!connected)
                return fail("not connected");
            return stoppable.queries().find_open_position_snapshot(ticket, symbol,
                                                                   Refresh::WhenMissing);
        },
        std::move(then));
}

// Needs the position's row, because the level that stays is sent along with the removal. With a
// stop of 1.0950 and a take-profit of 1.1100, canceling the stop sends 0 and 1.1100. If the other
// level is not set, it is passed as empty.
void PositionActions::cancel_position_level(Ticket ticket, const QString& symbol, LevelRole role) {
    if (ticket <= 0)
        return;
    const QString key = _account_key();
    find_open_position_snapshot(
        ticket, symbol.trimmed().toUpper(),
        [this, ticket, symbol, role, key](Result<PositionRow> row) {
            if (!row) {
                if (_follow_up)
                    _follow_up->position_missing(ticket, key);
                _show(QString("Position not found (ticket=%1). %2")
                          .arg(ticket)
                          .arg(row.error().message)
                          .trimmed(),
                      Millis(8000), StatusKind::Error);
                return;
            }
            // The row's symbol stands in when the caller gave a blank one.
            const QString name = symbol.trimmed().isEmpty() ? row->symbol : symbol.trimmed();
            const std::optional<double> sl = level_or_none(row->sl), tp = level_or_none(row->tp);
            const bool stop = role == LevelRole::StopLoss;
            // Passing 0 instead of an empty take-profit matters: proxy_position_modify considers a
            // default one only when tp is empty, so a canceled take-profit is not replaced by a
            // new default in the same request.
            proxy_position_modify(
                ticket, name.toUpper(), stop ? std::optional(0.0) : sl,
                stop ? tp : std::optional(0.0), [this, ticket, key, stop, sl, tp](bool ok) {
                    if (!ok) {
                        // The modify has already shown its own error by now; this one adds which
                        // level was to be canceled.
                        _show(QString("Failed to cancel %1 (ticket=%2).")
                                  .arg(stop ? "SL" : "TP")
                                  .arg(ticket),
                              Millis(9000), StatusKind::Error);
                        return;
                    }
                    if (_follow_up) {
                        _follow_up->show_levels(ticket, key, stop ? std::nullopt : sl,
                                                stop ? tp : std::nullopt);
                        _follow_up->kick_sync_burst();
                    }
                });
        });
}

void PositionActions::request_position_close(Ticket ticket, const QString& symbol,
                                             const QString& source) {
    _close_whole(ticket, symbol, source, std::nullopt);
}

// Lets one whole close per ticket run at a time. _closing holds the ticket from here until the
// callback, and a second request in between is dropped without a message. close_in_flight_changed
// is emitted when the ticket enters the set and again when it leaves. The volume hint changes only
// the wording of the status.
void PositionActions::_close_whole(Ticket ticket, const QString& symbol, const QString& source,
                                   std::optional<double> volume_hint) {
    if (ticket <= 0)
        return;
    if (!_connected()) {
        _show("Cannot close position: not connected to a Trade Account.", Millis(8000),
              StatusKind::Error);
        return;
    }
    if (_closing.contains(ticket))
        return;
    // Inserted after the checks above, because only the callback takes the ticket out again:
    // entered earlier, it would stay blocked after an early return.
    _closing.insert(ticket);
    Q_EMIT close_in_flight_changed(ticket);
    const QString name = symbol.trimmed().toUpper();
    const QString key = _account_key();
    const QString volume =
        volume_hint ? " " + general_number_text(*volume_hint) + " lots" : QString();
    // The source serves only as a label in this text; an empty one reads as "ui".
    _show(QString("Closing position%1 (ticket=%2)... [%3]")
              .arg(volume)
              .arg(ticket)
              .arg(source.isEmpty() ? QString("ui") : source),
          Millis(4000));
    _parts.workers.run(
        this,
        [trading = _account->trading(), ticket, name](std::stop_token stop) -> Result<OrderResult> {
            const AccountTrading stoppable = trading.stoppable_by(stop);
            const auto closed = stoppable.position_close({.ticket = ticket, .symbol = name});
            if (!closed)
                return fail(closed.error().message);
            return *closed;
        },
        [this, ticket, key](Result<OrderResult> result) {
            // Taken out before the signal, so that a listener already finds the ticket free, and
            // before the result is looked at, so that a failed close can be requested again.
            _closing.remove(ticket);
            Q_EMIT close_in_flight_changed(ticket);
            // An error saying that the position no longer exists counts as a close, since the
            // position may have been closed elsewhere before the request arrived. Only the wording
            // of the status differs.
            const bool gone = !result && error_says_position_gone(result.error().message);
            if (result || gone) {
                if (_follow_up)
                    _follow_up->position_closed(ticket, key);
                _show(QString(gone ? "Position already closed (ticket=%1)."
                                   : "Position closed (ticket=%1).")
                          .arg(ticket),
                      Millis(7000));
                return;
            }
            _show(QString("Close failed (ticket=%1): %2")
                      .arg(ticket)
                      .arg(or_error(result.error().message)),
                  Millis(9000), StatusKind::Error);
        });
}

// Fetches the position and the symbol's volume limits in a job and leaves rounding and sending to
// _close_part. A ticket or volume that is not positive, a volume that is not finite, or a missing
// account ends the request without a message; a failed lookup is reported.
void PositionActions::request_position_close_volume(Ticket ticket, const QString& symbol,
                                                    double volume, const QString& source) {
    if (ticket <= 0 || !std::isfinite(volume) || volume <= 0)
        return;
    if (!_account)
        return;
    const QString given = symbol.trimmed().toUpper();
    const AccountTrading trading = _account->trading();
    const bool connected = _connected();
    struct Found {
        PositionRow row;
        // Both limits stay 0 when they are not known: while disconnected, without a symbol name,
        // or when symbol_info gives nothing. They are handed on to the rounding as 0 in that case.
        double volume_min = 0;
        double volume_max = 0;
    };
    _parts.workers.run(
        this,
        [trading, ticket, given, connected](std::stop_token stop) -> Result<Found> {
            const AccountTrading stoppable = trading.stoppable_by(stop);
            auto row =
                stoppable.queries().find_open_position_snapshot(ticket, given, Refresh::Never);
            // Asks the account only if the held rows lack the position. While disconnected, the
            // held rows are all there is.
            if (!row && connected)
                row = stoppable.queries().find_open_position_snapshot(ticket, given,
                                                                      Refresh::WhenMissing);
            if (!row)
                return fail(connected ? row.error().message : QString("not connected"));
            Found found{*row};
            const QString name = given.isEmpty() ? row->symbol : given;
            if (connected && !name.isEmpty()) {
                if (const auto info = stoppable.queries().symbol_info(name)) {
                    found.volume_min = info->volume_min;
                    found.volume_max = info->volume_max;
                }
            }
            return found;
        },
        [this, ticket, given, volume, source](Result<Found> found) {
            if (!found) {
                const QString why = found.error().message.isEmpty() ? QString("position not found")
                                                                    : found.error().message;
                _show(
                    QString("Cannot partially close position (ticket=%1): %2").arg(ticket).arg(why),
                    Millis(9000), StatusKind::Error);
                return;
            }
            const QString name = given.isEmpty() ? found->row.symbol.toUpper() : given;
            _close_part(found->row, name, volume, source, found->volume_min, found->volume_max);
        });
}

// Rounds the wanted volume, then sends it, or hands over to _close_whole when it covers the whole
// position. The volume expected to remain is given to the holds and the follow-up before the order
// is sent, and the callback settles it.
void PositionActions::_close_part(const PositionRow& row, const QString& symbol, double volume,
                                  const QString& source, double volume_min, double volume_max) {
    const Ticket ticket = row.ticket;
    const std::optional<double> close =
        quantize_partial_close_volume(row.volume, volume, volume_min, volume_max);
    // Nothing has been sent or recorded at this point, so there is nothing to undo.
    if (!close) {
        _show(QString("Cannot quantize partial-close volume for ticket=%1.").arg(ticket),
              Millis(9000), StatusKind::Error);
        return;
    }
    // Of 0.30 lots, a close of 0.30 takes the whole-close path and one of 0.10 stays partial; the
    // 1e-12 absorbs floating-point noise in the comparison. This stands before the connection
    // check because _close_whole makes its own, along with its guard against a second close.
    if (*close >= row.volume - 1e-12) {
        _close_whole(ticket, symbol, source, std::nullopt);
        return;
    }
    if (!_connected()) {
        _show("Cannot partially close position: not connected to a Trade Account.", Millis(8000),
              StatusKind::Error);
        return;
    }
    _show(QString("Closing %1 lots from position (ticket=%2)...")
              .arg(general_number_text(*close))
              .arg(ticket),
          Millis(5000));
    const double current = row.volume;
    // Closing 0.20 of 0.50 leaves 0.30. The max keeps the result from going below zero.
    const double expected = std::max(0.0, current - *close);
    const QString key = _account_key();
    // Recorded before the job starts, so the expected volume is already known when the close can
    // first take effect at the account.
    if (_holds)
        _holds->remember_broker_partial_close_hold(key, ticket, expected);
    if (_follow_up)
        _follow_up->partial_close_started(ticket, key, expected);
    const PositionClose request{.ticket = ticket,
                                .symbol = symbol,
                                .volume = *close,
                                .side = row.side,
                                .position_volume = current};
    _parts.workers.run(
        this,
        [trading = _account->trading(), request](std::stop_token stop) -> Result<OrderResult> {
            const AccountTrading stoppable = trading.stoppable_by(stop);
            const auto closed = stoppable.position_close(request);
            if (!closed)
                return fail(closed.error().message);
            return *closed;
        },
        [this, ticket, key, current, expected, close = *close,
         on_demo = is_demo_session(_account->connection().session)](Result<OrderResult> result) {
            if (!result) {
                // Takes back both records made before sending: the hold is dropped, and the
                // follow-up gets the volume from before the request.
                if (_holds)
                    _holds->clear_broker_partial_close_hold(key, ticket);
                if (_follow_up)
                    _follow_up->partial_close_ended(ticket, key, false, current);
                _show(QString("Partial close failed (ticket=%1): %2")
                          .arg(ticket)
                          .arg(or_error(result.error().message)),
                      Millis(9000), StatusKind::Error);
                return;
            }
            // The account may have rounded the volume to its own step: what it closed counts.
            const double remaining =
                volume_left_after_partial_close(current, expected, *result, on_demo);
            if (_follow_up) {
                _follow_up->partial_close_ended(ticket, key, true, remaining);
                _follow_up->kick_sync_burst();
            }
            // Names the volume that was sent. The remaining volume passed on above comes from the
            // account's answer instead, so the two need not add up to the old volume.
            _show(QString("Partial close sent (ticket=%1, volume=%2).")
                      .arg(ticket)
                      .arg(general_number_text(close)),
                  Millis(7000));
        });
}

// Moves the stop to the position's open price through proxy_position_modify and passes the present
// take-profit along with it. In a demo session the current price is compared with the entry here
// first; in other sessions the change goes straight to the modify.
void PositionActions::request_position_rf(Ticket ticket, const QString& symbol,
                                          const QString& source) {
    if (ticket <= 0)
        return;
    const QString key = _account_key();
    find_open_position_snapshot(
        ticket, symbol.trimmed().toUpper(),
        [this, ticket, symbol, source, key](Result<PositionRow> row) {
            if (!row) {
                const QString why = row.error().message.isEmpty() ? QString("position not found")
                                                                  : row.error().message;
                _show(QString("Cannot move stop to entry (ticket=%1): %2").arg(ticket).arg(why),
                      Millis(9000), StatusKind::Error);
                return;
            }
            const QString name =
                (symbol.trimmed().isEmpty() ? row->symbol : symbol).trimmed().toUpper();
            const double entry = row->price_open;
            // Written as a negation so that a NaN is turned away as well as 0 and negative
            // numbers. Without an entry there is no price to move the stop to.
            if (!(entry > 0))
                return;
            if (_account && is_demo_session(_account->connection().session)) {
                const auto local = _parts.local_math.math_for(name);
                const double tolerance =
                    price_tolerance_from_point(entry, local ? local->point : 0.0);
                const double price = row->price_current;
                const bool past =
                    row->side == Side::Buy ? price > entry + tolerance : price < entry - tolerance;
                // For a buy at 1.1000 with a tolerance of 0.0001, a price of 1.1005 goes through
                // and 1.1000 is refused; a sell needs a price below 1.0999. A current price of 0
                // means that it is not known and does not block the move.
                if (price > 0 && !past) {
                    _show(QString("Cannot move SL to entry (ticket=%1): current price is not past "
                                  "entry.")
                              .arg(ticket),
                          Millis(9000), StatusKind::Error);
                    return;
                }
            }
            const std::optional<double> tp = level_or_none(row->tp);
            // A stop equal to the entry is not on the loss side, so even with an empty tp the
            // modify adds no default take-profit, as long as it finds the same entry.
            proxy_position_modify(
                ticket, name, entry, tp, [this, ticket, key, entry, tp, source](bool ok) {
                    if (!ok) {
                        _show(QString("Failed to move SL to entry (ticket=%1).").arg(ticket),
                              Millis(9000), StatusKind::Error);
                        return;
                    }
                    if (_follow_up) {
                        _follow_up->show_levels(ticket, key, entry, tp);
                        _follow_up->kick_sync_burst();
                    }
                    _show(QString("SL moved to entry (ticket=%1).").arg(ticket) +
                              (source.isEmpty() ? QString() : " [" + source + "]"),
                          Millis(7000));
                });
        });
}

// Turns the id of a chart action into one of the requests above. The id is trimmed and compared in
// lower case, and an id that matches no branch does nothing.
void PositionActions::on_trade_line_action(Ticket ticket, const QString& symbol,
                                           const QString& action_id) {
    const QString action = action_id.trimmed().toLower();
    if (action == "close") {
        request_position_close(ticket, symbol, "chart");
    } else if (action.startsWith("close_")) {
        bool number = false;
        // mid(6) skips the six characters of "close_", so "close_25" gives 25. "close_abc" is no
        // number and "close_40" is not in the list; both are ignored.
        const int percent = action.mid(6).toInt(&number);
        if (!number || !QList<int>{5, 10, 20, 25, 30, 50, 75}.contains(percent))
            return;
        // The percentage applies to the volume of the looked-up row: 25 percent of 0.80 lots asks
        // for 0.20. Rounding to the symbol's limits comes later, in _close_part.
        find_open_position_snapshot(ticket, symbol.trimmed().toUpper(),
                                    [this, ticket, symbol, percent](Result<PositionRow> row) {
                                        if (row && row->volume > 0)
                                            request_position_close_volume(
                                                ticket, symbol, row->volume * percent / 100.0,
                                                QString("chart-%1%").arg(percent));
                                    });
    } else if (action == "rf") {
        find_open_position_snapshot(
            ticket, symbol.trimmed().toUpper(), [this, ticket, symbol](Result<PositionRow> row) {
                // A profit of exactly 0, or noise up to 1e-9, does not count as profit.
                // request_position_rf looks the position up again for its entry and price.
                if (row && row->profit > 1e-9)
                    request_position_rf(ticket, symbol, "chart");
                else
                    _show(RF_ONLY_IN_PROFIT, Millis(5000), StatusKind::Error);
            });
    } else if (action == "cancel_sl") {
        cancel_position_level(ticket, symbol, LevelRole::StopLoss);
    } else if (action == "cancel_tp") {
        cancel_position_level(ticket, symbol, LevelRole::TakeProfit);
    }
}

// Finds the order's ticket and then cancels through _cancel_pending_order. The ticket comes from
// the argument, else from the record, else from the last polled orders by tag, else from a fresh
// list, so the account is asked only when nothing nearer has it. A ticket of 0 passed on stands
// for a draft.
void PositionActions::request_pending_order_cancel(const QString& client_tag, Ticket ticket,
                                                   const QString& symbol, const QString& source) {
    const QString tag = client_tag.trimmed();
    const PendingOrderState* record = _parts.pending.find(tag);
    // The record's own account wins over the selected one, so an order that belongs to another
    // account is reported under that account.
    const QString key =
        record && !record->account_key.isEmpty() ? record->account_key : _account_key();
    QString name = symbol.trimmed().toUpper();
    if (name.isEmpty() && record)
        name = record->symbol.trimmed().toUpper();
    if (ticket <= 0 && record)
        ticket = record->order_ticket;
    // With a ticket there is nothing left to search for; without an account or a tag there is
    // nothing to search with.
    if (ticket > 0 || !_account || tag.isEmpty())
        return _cancel_pending_order(tag, ticket, name, key, source);
    const AccountTrading trading = _account->trading();
    if (const Ticket cached =
            ticket_of_tag(trading.queries().account().pending_orders, tag, name)) {
        // Stored before the cancel is sent: if the cancel fails, the record stays and a later
        // request finds its ticket there without a search.
        _remember_pending_ticket(tag, cached);
        return _cancel_pending_order(tag, cached, name, key, source);
    }
    if (!_connected())
        return _cancel_pending_order(tag, 0, name, key, source);
    // Not among the orders of the last poll: the account lists them afresh.
    _parts.workers.run(
        this,
        [trading, tag, name](std::stop_token stop) -> Result<Ticket> {
            const AccountTrading stoppable = trading.stoppable_by(stop);
            const auto listed = stoppable.queries().pending_orders_list();
            if (!listed)
                return fail(listed.error().message);
            return ticket_of_tag(*listed, tag, name);
        },
        [this, tag, name, key, source](Result<Ticket> found) {
            const Ticket listed = found ? *found : 0;
            if (listed > 0)
                _remember_pending_ticket(tag, listed);
            _cancel_pending_order(tag, listed, name, key, source);
        });
}

// Returns the first matching ticket, or 0 for none. Symbols must agree only when both are given; a
// blank one on either side does not rule the order out. The tag is compared as passed, so callers
// trim it beforehand.
Ticket PositionActions::ticket_of_tag(const std::vector<PendingOrderRow>& orders,
                                      const QString& tag, const QString& symbol) {
    if (tag.trimmed().isEmpty())
        return 0;
    const QString wanted = symbol.trimmed().toUpper();
    // An order whose comment carries this very tag is the record's; a longer tag that begins with
    // it is another order's.
    for (const PendingOrderRow& order : orders) {
        const QString listed = order.symbol.trimmed().toUpper();
        if (!wanted.isEmpty() && !listed.isEmpty() && listed != wanted)
            continue;
        if (order.ticket > 0 && pending_client_tag_from_comment(order.comment) == tag)
            return order.ticket;
    }
    return 0;
}

// Changes a copy and puts it back, so the record's other fields survive. Without a record, a new
// one is started that holds only the tag and the ticket.
void PositionActions::_remember_pending_ticket(const QString& tag, Ticket ticket) {
    const PendingOrderState* record = _parts.pending.find(tag);
    PendingOrderState updated = record ? *record : PendingOrderState{.client_tag = tag};
    updated.order_ticket = ticket;
    _parts.pending.put(updated);
}

// Without a ticket the order is a draft, and its record goes at once without a call to the
// account. With one, the record goes only after the account has canceled the order or says that it
// is gone, so a failed cancel leaves it in place.
void PositionActions::_cancel_pending_order(const QString& tag, Ticket ticket, const QString& name,
                                            const QString& key, const QString& source) {
    const QString from = source.isEmpty() ? QString() : " [" + source + "]";
    if (ticket <= 0) {
        // Told before the record is removed, here and in the callback below, so the record is
        // still in the store while the follow-up runs.
        if (_follow_up)
            _follow_up->pending_order_canceled(tag, 0, name, key);
        _parts.pending.remove(tag);
        _show("Pending-order draft canceled." + from, Millis(6000));
        return;
    }
    if (!_connected()) {
        _show("Cannot cancel pending order: not connected to a Trade Account.", Millis(8000),
              StatusKind::Error);
        return;
    }
    _show(QString("Canceling pending order (ticket=%1)...").arg(ticket), Millis(5000));
    _parts.workers.run(
        this,
        [trading = _account->trading(), ticket, name](std::stop_token stop) -> Result<OrderResult> {
            const AccountTrading stoppable = trading.stoppable_by(stop);
            const auto canceled = stoppable.pending_order_cancel({ticket, name});
            if (!canceled)
                return fail(canceled.error().message);
            return *canceled;
        },
        [this, tag, ticket, name, key](Result<OrderResult> result) {
            // An order that the account no longer has needs no cancel, so this error is handled
            // like a success and the records are cleared in the same way.
            const bool gone = !result && error_says_order_gone(result.error().message);
            if (!result && !gone) {
                _show(QString("Pending-order cancel failed (ticket=%1): %2")
                          .arg(ticket)
                          .arg(or_error(result.error().message)),
                      Millis(9000), StatusKind::Error);
                return;
            }
            if (_follow_up)
                _follow_up->pending_order_canceled(tag, ticket, name, key);
            _parts.pending.remove(tag);
            // Tags are gathered first and removed after the loop, so that the store does not
            // change while it is being walked. With a blank name only the ticket decides; with a
            // name, records of that symbol that have no ticket yet are gathered too.
            std::vector<QString> others;
            for (const PendingOrderState& state : _parts.pending.all()) {
                if (state.order_ticket == ticket ||
                    (state.order_ticket == 0 && !name.isEmpty() && state.symbol == name))
                    others.push_back(state.client_tag);
            }
            for (const QString& other : others)
                _parts.pending.remove(other);
            if (_follow_up)
                _follow_up->kick_sync_burst();
            _show(QString("Pending order canceled (ticket=%1).").arg(ticket), Millis(7000));
        });
}

} // namespace morvane
