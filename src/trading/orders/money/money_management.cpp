/*
 * Keeps one JSON record for each managed position, by uid, and runs its box, default take-profit
 * and trailing stop from it. Openings, level changes, broker events and polls all become a
 * Registration for _register, which updates a known record or makes a new one once the symbol's
 * math is there. Records are worked on in _live and saved to the store. Each poll then drives the
 * automations and removes the records of closed positions. _in_flight is shared by both
 * automations, so that a position has one modification out at a time.
 */
#include "trading/orders/money/money_management.h"

#include "trading/model/row_readers.h"

#include "base/core/clock.h"
#include "base/core/scheduler.h"
#include "trading/orders/account_trade_math.h"
#include "trading/orders/local_trade_math.h"
#include "trading/orders/money_management_settings.h"
#include "trading/orders/position_actions.h"

#include <QPointer>
#include <QScopeGuard>
#include <cmath>

namespace morvane {
namespace {

// A missing field or one that is not a number gives 0, which the callers read as none.
double number(const Json& record, std::string_view key) {
    return as_number(field(record, key)).value_or(0.0);
}

bool positive(double value) {
    return std::isfinite(value) && value > 0;
}

// The settings as they are frozen into a new record. Later changes do not reach the take-profit
// and trailing values; the box settings still follow until a box is created.
Json mm_of(const MoneyManagementPayload& settings) {
    return Json{{"auto_rr_enabled", settings.auto_rr_enabled},
                {"auto_rr_candles", std::max(1, settings.auto_rr_candles)},
                {"auto_rr_remove_after_close", true},
                {"default_tp_enabled", settings.default_tp_enabled},
                {"default_tp_value", settings.default_tp_value},
                {"trail_enabled", settings.trail_enabled},
                {"trail_value", settings.trail_value},
                {"auto_exit_enabled", false},
                {"auto_exit_round_mode", "round_high"},
                {"auto_exit_rows", Json::array()}};
}

// Compares in place, without a converted copy; a value that is not a text does not match.
bool is_text(const Json& value, std::string_view text) {
    return value.is_string() && value.get_ref<const std::string&>() == text;
}

// Whether `as_text` of the value would be empty, told without making the text: only a number, a
// boolean or a text that is not empty has one.
bool has_no_text(const Json& value) {
    if (value.is_string())
        return value.get_ref<const std::string&>().empty();
    return !value.is_number() && !value.is_boolean();
}

// A side other than "sell" reads as a buy here, so both automations check has_side before they
// call this.
ManagedLevels levels_of(const Json& record) {
    return {is_text(field(record, "side"), "sell") ? Side::Sell : Side::Buy,
            number(record, "entry"),
            number(record, "initial_sl"),
            number(record, "risk_distance"),
            static_cast<int>(as_integer(field(record, "digits")).value_or(0)),
            number(record, "point")};
}

// Neither automation acts on a record whose side cannot be read.
bool has_side(const Json& record) {
    const Json& side = field(record, "side");
    return is_text(side, "buy") || is_text(side, "sell");
}

PolledLevels polled_of(const PositionRow& row) {
    return {row.sl, row.tp, row.price_current, row.price_open};
}

// Seconds from seconds or milliseconds.
EpochSeconds open_seconds(EpochSeconds time) {
    // Seconds have at most ten digits here: 1700000000 stays as it is, and 1700000000000 is taken
    // for milliseconds and becomes 1700000000.
    return time > 9'999'999'999 ? static_cast<EpochSeconds>(std::llround(time / 1000.0)) : time;
}

} // namespace

MoneyManagement::MoneyManagement(Parts parts, QObject* parent)
    : QObject(parent), _parts(std::move(parts)) {}

// Forgets the records in memory but not those in the store, from which _register takes them up
// again when their positions are next registered.
void MoneyManagement::clear_live_records() {
    _live.clear();
    // A request still out stays the position's only one: a registration meanwhile waits for it.
    for (auto& [uid, waiting] : _awaiting_math)
        waiting = {.registration = waiting.registration, .then = {}, .dropped = true};
}

// Returns a copy, empty when the uid has no live record; changes to it count only once they are
// put back into _live.
Json MoneyManagement::record(const QString& uid) const {
    const auto found = _live.find(uid);
    return found == _live.end() ? Json::object() : found->second;
}

// A position opened without a stop has no risk distance, so it is not registered here; a later
// poll or level change that shows a stop can still do it.
void MoneyManagement::register_opened(const OpenedPosition& position) {
    if (!position.sl || !positive(*position.sl))
        return;
    _register({.chart_id = position.chart_id > 0 ? std::optional(position.chart_id) : std::nullopt,
               .symbol = position.symbol,
               .side = position.side,
               .volume = position.volume,
               .ticket = position.ticket,
               .entry = position.entry,
               .sl = *position.sl,
               .tp = position.tp.value_or(0.0),
               .account_key = position.account_key,
               .kind = open_trade_kind_name(position.kind),
               .comment = position.comment,
               .open_time = position.open_time,
               .discovered_via = "open"},
              [this, uid = position_uid(position.account_key, position.ticket),
               ticket = position.ticket, chart_trade = position.kind != OpenTradeKind::Classic] {
                  // Runs once the record exists, which may be after an answer about the symbol's
                  // math; the settings are therefore read again.
                  _place_box(uid, _settings.read());
                  // The delays are in milliseconds, and longer for trades opened from a chart.
                  _schedule_post_open_runs(uid, ticket,
                                           chart_trade ? std::array{1100, 2600, 4600}
                                                       : std::array{650, 1800, 3400});
              });
}

// Several runs, since the position may not be polled yet at the first. The applied flag, the
// spacing and _in_flight keep the later ones from sending the take-profit again.
void MoneyManagement::_schedule_post_open_runs(const QString& uid, Ticket ticket,
                                               std::array<int, 3> delays) {
    for (const int delay : delays)
        _parts.scheduler.after(Millis(delay), this,
                               [this, uid, ticket] { _post_open_run(uid, ticket); });
}

// Registers a position whose stop was set or changed by hand. A change without a stop registers
// nothing.
void MoneyManagement::register_after_level_modify(Ticket ticket, const QString& symbol,
                                                  std::optional<double> sl,
                                                  std::optional<double> tp,
                                                  std::optional<QString> account_key) {
    if (ticket <= 0 || !sl || !positive(*sl))
        return;
    const QString key = _parts.account_key ? _parts.account_key() : QString();
    // The same ticket on the account selected since is another position.
    if (account_key && account_key->trimmed() != key.trimmed())
        return;
    // The latest poll is used when it has the ticket, which spares a look-up.
    const auto polled = std::ranges::find(_polled, ticket, &PositionRow::ticket);
    if (polled != _polled.end()) {
        _register_modified(*polled, symbol, *sl, tp, key);
        return;
    }
    // The key is captured now, so that the answer can be compared with the account selected by
    // then.
    _parts.actions.find_open_position_snapshot(
        ticket, symbol.trimmed().toUpper(),
        [self = QPointer(this), symbol, sl = *sl, tp, key](Result<PositionRow> row) {
            // A look-up answered after the trader switched accounts is the other account's.
            if (self && row && self->_current_account_key() == key.trimmed())
                self->_register_modified(*row, symbol, sl, tp, key);
        });
}

void MoneyManagement::_register_modified(const PositionRow& row, const QString& symbol, double sl,
                                         std::optional<double> tp, const QString& key) {
    const QString uid = position_uid(key, row.ticket);
    const QString name = symbol.trimmed().isEmpty() ? row.symbol : symbol.trimmed();
    if (name.isEmpty() || !positive(row.price_open) || !positive(row.volume) || !known_side(row))
        return;
    // Needed only for the trade kind, when the position's comment does not tell it: the live
    // record is asked first, then the stored one.
    Json known = record(uid);
    if (known.empty())
        known = _parts.store.get(uid);
    QString kind = open_trade_kind_from_comment(row.comment);
    if (kind.isEmpty())
        kind = as_text(field(known, "open_trade_kind"));
    // An absent take-profit leaves the position's own; a given 0 stands for none and is not
    // replaced by it.
    const double take_profit = tp ? tp.value_or(0.0) : row.tp;
    _register({.chart_id = _preferred_chart_of(row.ticket, key, name),
               .symbol = name,
               .side = row.side,
               .volume = row.volume,
               .ticket = row.ticket,
               .entry = row.price_open,
               .sl = sl,
               .tp = take_profit,
               .account_key = key,
               .kind = kind.isEmpty() ? QString("classic") : kind,
               .comment = row.comment,
               .open_time = row.time_msc / 1000,
               .discovered_via = "level_modify"},
              [this, uid, take_profit, ticket = row.ticket] {
                  _place_box(uid, _settings.read());
                  // Looked up again by uid: the callback may run much later, and the record may be
                  // gone by then.
                  const auto live = _live.find(uid);
                  if (live == _live.end())
                      return;
                  // A take-profit that the trader set counts as the default take-profit done.
                  if (positive(take_profit) &&
                      is_truthy(field(field(live->second, "mm"), "default_tp_enabled"))) {
                      live->second["default_tp_applied"] = true;
                      live->second["default_tp_target"] = take_profit;
                      if (!positive(number(live->second, "initial_tp")))
                          live->second["initial_tp"] = take_profit;
                  }
                  // _register has already saved the record, so the fields changed since need a
                  // save of their own.
                  _save(uid);
                  _schedule_post_open_runs(uid, ticket, {900, 2200, 4200});
              });
}

// Updates a known record at once. A new one needs the symbol's math first, so without it the
// registration may be parked in _awaiting_math, and _on_symbol_math calls this again with the
// answer. `then` runs only after the record is in _live; it is dropped when the registration is
// turned away.
void MoneyManagement::_register(const Registration& in, Registered then,
                                std::optional<SymbolTradeMath> math) {
    const QString symbol = in.symbol.trimmed().toUpper();
    if (in.ticket <= 0 || symbol.isEmpty() || !positive(in.entry) || !positive(in.sl) ||
        !positive(in.volume))
        return;
    const MoneyManagementPayload settings = _settings.read();
    // With all three automations off nothing is registered, and a known record is not refreshed
    // either.
    if (!settings.auto_rr_enabled && !settings.default_tp_enabled && !settings.trail_enabled)
        return;
    // A registration that names no account belongs to the current one.
    const QString key = in.account_key.trimmed().isEmpty() && _parts.account_key
                            ? _parts.account_key()
                            : in.account_key.trimmed();
    const QString uid = position_uid(key, in.ticket);
    const EpochMillis now = _parts.clock.now_ms();
    // The stored record serves when the live ones were cleared, so that the frozen settings and
    // the progress carry on.
    Json known = record(uid);
    if (known.empty())
        known = _parts.store.get(uid);
    // Only a new record needs the math; a known one already holds its values.
    if (known.empty() && !math) {
        const auto waiting = _awaiting_math.find(uid);
        if (waiting != _awaiting_math.end() && waiting->second.dropped) {
            // The answer still to come serves this registration.
            waiting->second = {in, {}};
            waiting->second.registration.account_key = key;
        }
        // A revived entry comes here too: it has just been filled from this registration, so only
        // its callback is added.
        if (waiting != _awaiting_math.end()) {
            // One request a position: a later registration adds only what the first lacked.
            Registration& first = waiting->second.registration;
            if (!first.chart_id)
                first.chart_id = in.chart_id;
            if (first.kind.isEmpty())
                first.kind = in.kind;
            if (first.comment.trimmed().isEmpty())
                first.comment = in.comment;
            if (first.open_time <= 0)
                first.open_time = in.open_time;
            // The volume is the exception: the latest one counts, as the position may have been
            // partly closed meanwhile.
            first.volume = in.volume;
            if (then)
                waiting->second.then.push_back(std::move(then));
            return;
        }
        if (_symbol_math) {
            Registration asked = in;
            // The resolved key is stored, since _cleanup compares it and the account may have
            // changed when the answer comes.
            asked.account_key = key;
            // Entered before the request goes out, so that an answer finds it. The callback moves
            // in with it and is taken back below if the math is returned at once.
            _awaiting_math[uid] = {asked, {std::move(then)}};
            math = _symbol_math->symbol_trade_math(
                symbol, [self = QPointer(this), uid, key](const SymbolTradeMath& answer) {
                    if (self)
                        self->_on_symbol_math(uid, key, answer);
                });
            // The answer is still to come; _on_symbol_math goes on from here.
            if (!math)
                return;
            // Answered at once: the record is made here.
            const auto answered = _awaiting_math.find(uid);
            if (answered != _awaiting_math.end()) {
                then = std::move(answered->second.then.front());
                _awaiting_math.erase(answered);
            }
        } else {
            // With no source of symbol math set, the local figures are used, and the record is
            // made without waiting.
            math = connected_trade_math(_parts.local_math.math_for(symbol), std::nullopt,
                                        std::nullopt);
        }
    }

    std::optional<AutoRrSnapshot> box;
    // Once a box has been verified for the record, the drawings are not searched again.
    if (!is_truthy(field(known, "auto_rr_snapshot_verified"))) {
        const Json owner{{"uid", uid},
                         {"ticket", in.ticket},
                         {"account_key", key},
                         {"symbol", symbol},
                         {"chart_id", in.chart_id ? Json(*in.chart_id) : Json(nullptr)}};
        box = _find_box(owner, in.chart_id);
        // A box of another width is drawn again by the next placement.
        if (box &&
            (box->candles <= 0 || box->candles != auto_rr_candles_from(settings.auto_rr_candles))) {
            // With a setting of 3 candles, a box of 5 is removed here and not adopted. On a broker
            // account it is not removed, but it is not adopted either.
            if (!_is_broker())
                _remove_boxes(owner);
            box.reset();
        }
    }
    // Without a chart of its own, the position goes to the first chart that shows the symbol.
    const std::optional<int> chart = in.chart_id ? in.chart_id : _first_chart_of(symbol);

    if (!known.empty()) {
        // Kept for the comparison below, so that the store is written only when something that it
        // persists has changed.
        const Json before = persistable_position_state(known);
        known["last_seen_ms"] = now;
        known["current_volume"] = in.volume;
        known["last_seen_volume"] = in.volume;
        // Until a box has been created, its settings follow the current ones; the other
        // automations keep those of the first registration.
        if (!is_truthy(field(known, "auto_rr_created"))) {
            Json& mm = known["mm"];
            if (!mm.is_object())
                mm = Json::object();
            mm["auto_rr_enabled"] = settings.auto_rr_enabled;
            mm["auto_rr_candles"] = auto_rr_candles_from(settings.auto_rr_candles);
        }
        if (box)
            _adopt_box(known, *box, in.volume, _is_broker());
        // Fills a field only when it is null, 0 or an empty text. A record with an initial stop of
        // 98 therefore keeps it when the stop is later moved to 99, and the risk distance stays
        // that of the opening.
        const auto fill = [&](const char* name, const Json& value) {
            if (field(known, name).is_null() ||
                (field(known, name).is_number() && number(known, name) == 0) ||
                (field(known, name).is_string() && as_text(field(known, name)).isEmpty()))
                known[name] = value;
        };
        if (chart)
            fill("chart_id", *chart);
        fill("comment", in.comment.trimmed());
        if (in.open_time > 0) {
            fill("open_time", open_seconds(in.open_time));
            // The open time on the charts' clock is kept beside the account's own; a result of 0
            // leaves the field as it is.
            if (const EpochSeconds chart_time = _chart_time(open_seconds(in.open_time), key);
                chart_time > 0)
                fill("open_time_chart", chart_time);
        }
        fill("open_trade_kind", in.kind);
        fill("entry", in.entry);
        fill("initial_sl", in.sl);
        fill("initial_volume", in.volume);
        // A take-profit that the position already has counts as the default one done, so that the
        // automation does not replace it.
        if (positive(in.tp) && field(known, "initial_tp").is_null()) {
            known["initial_tp"] = in.tp;
            if (is_truthy(field(field(known, "mm"), "default_tp_enabled"))) {
                known["default_tp_applied"] = true;
                known["default_tp_target"] = in.tp;
            }
        }
        // Also brings a record that came from the store back among the live ones.
        _live[uid] = known;
        if (persistable_position_state(known) != before)
            _save(uid);
        if (then)
            then();
        return;
    }
    // Reached only with the math at hand: passed in, answered at once or worked out locally.
    _make_record(in, key, uid, settings, box, chart, *math);
    if (then)
        then();
}

// Builds the full record of a position seen for the first time, then puts it into _live and saves
// it.
void MoneyManagement::_make_record(const Registration& in, const QString& key, const QString& uid,
                                   const MoneyManagementPayload& settings,
                                   const std::optional<AutoRrSnapshot>& box,
                                   std::optional<int> chart, const SymbolTradeMath& math) {
    const EpochMillis now = _parts.clock.now_ms();
    const QString symbol = in.symbol.trimmed().toUpper();

    double entry = in.entry, sl = in.sl;
    std::optional<int> home = chart;
    // The levels of a box that was found win over the registration's: the box shows the initial
    // stop, while the position's may have moved since.
    if (box) {
        entry = positive(box->entry) ? box->entry : entry;
        sl = positive(box->initial_sl) ? box->initial_sl : sl;
        if (box->chart_id)
            home = box->chart_id;
    }
    // Worked out from the levels chosen above, so that the money at risk agrees with the box.
    const RiskMoney risk = compute_risk_money(entry, sl, in.volume, math);
    const bool has_tp = positive(in.tp);
    const auto optional = [](bool present, double value) {
        return present ? Json(value) : Json(nullptr);
    };
    const EpochSeconds open = open_seconds(in.open_time);
    Json fresh = Json::object();
    fresh["uid"] = uid;
    fresh["ticket"] = in.ticket;
    fresh["account_key"] = key.isEmpty() ? Json(nullptr) : Json(key);
    fresh["symbol"] = symbol;
    fresh["side"] = side_name(in.side);
    fresh["entry"] = entry;
    fresh["initial_sl"] = sl;
    fresh["initial_tp"] = optional(has_tp, in.tp);
    fresh["initial_volume"] = in.volume;
    fresh["current_volume"] = in.volume;
    fresh["last_seen_volume"] = in.volume;
    fresh["chart_id"] = home ? Json(*home) : Json(nullptr);
    fresh["open_trade_kind"] = in.kind;
    fresh["comment"] = in.comment.trimmed();
    fresh["open_time"] = open > 0 ? Json(open) : Json(nullptr);
    const EpochSeconds open_on_charts = open > 0 ? _chart_time(open, key) : 0;
    fresh["open_time_chart"] = open_on_charts > 0 ? Json(open_on_charts) : Json(nullptr);
    fresh["registered_ms"] = now;
    fresh["last_seen_ms"] = now;
    // This is R: an entry of 100 with a stop at 98 gives 2. If both are equal it is 0, and neither
    // automation acts.
    fresh["risk_distance"] = std::abs(entry - sl);
    fresh["risk_money"] = risk.money;
    fresh["digits"] = math.digits;
    fresh["point"] = math.point;
    fresh["tick_size"] = math.tick_size;
    fresh["tick_value"] = math.tick_value;
    fresh["trade_contract_size"] = math.trade_contract_size;
    fresh["commission_per_lot"] = math.commission_per_lot;
    fresh["volume_step"] = math.volume_step;
    fresh["volume_min"] = math.volume_min;
    fresh["volume_max"] = math.volume_max;
    // A box that was found counts as created and verified, which ends the search for it in later
    // registrations.
    fresh["auto_rr_created"] = box.has_value();
    fresh["auto_rr_pending"] = false;
    fresh["auto_rr_last_attempt_ms"] = 0;
    fresh["auto_rr_snapshot_verified"] = box.has_value();
    fresh["auto_rr_candles_applied"] = box ? box->candles : 0;
    // The opening take-profit stands for the default one only where that automation is on; else
    // the flag stays false.
    fresh["default_tp_applied"] = has_tp && settings.default_tp_enabled;
    fresh["default_tp_target"] = optional(has_tp && settings.default_tp_enabled, in.tp);
    fresh["default_tp_last_attempt_ms"] = 0;
    fresh["trail_last_step"] = 0;
    fresh["trail_last_sl"] = nullptr;
    fresh["trail_last_attempt_ms"] = 0;
    fresh["discovered_via"] = in.discovered_via.isEmpty() ? QString("open") : in.discovered_via;
    fresh["mm"] = mm_of(settings);
    if (box)
        _adopt_box(fresh, *box, in.volume, _is_broker());
    // _save reads the record from _live, so it has to be put there first.
    _live[uid] = std::move(fresh);
    _save(uid);
}

// Finishes the registration that waited for this answer, unless the records were cleared or the
// account changed meanwhile.
void MoneyManagement::_on_symbol_math(const QString& uid, const QString& key,
                                      const SymbolTradeMath& math) {
    const auto waiting = _awaiting_math.find(uid);
    // Gone when the position closed meanwhile.
    if (waiting == _awaiting_math.end())
        return;
    // Taken out before anything else runs: an entry left behind would make a later registration
    // wait for an answer that has already come.
    AwaitingMath taken = std::move(waiting->second);
    _awaiting_math.erase(waiting);
    if (taken.dropped)
        return;
    if (key.trimmed() != _current_account_key())
        return;
    // The callbacks of all the registrations that joined the wait run in the order they came,
    // after the record is made; empty ones are skipped.
    _register(
        taken.registration,
        [then = std::move(taken.then)] {
            for (const Registered& next : then) {
                if (next)
                    next();
            }
        },
        math);
}

// Turns a position's row into a registration without a chart, which the callers set. The levels
// are copied unchecked, so the callers look at the stop, the entry and the side first.
MoneyManagement::Registration MoneyManagement::registration_of(const PositionRow& row,
                                                               const QString& account_key,
                                                               const QString& discovered_via) {
    return {.symbol = row.symbol,
            .side = row.side,
            .volume = row.volume,
            .ticket = row.ticket,
            .entry = row.price_open,
            .sl = row.sl,
            .tp = row.tp,
            .account_key = account_key,
            .kind = open_trade_kind_from_comment(row.comment),
            .comment = row.comment,
            .open_time = row.time_msc / 1000,
            .discovered_via = discovered_via};
}

// Registers positions from a broker's events without waiting for a poll. It gives them their box
// but sends no modification: the take-profit and the trailing stop are left to the polls and the
// runs after opening.
void MoneyManagement::apply_broker_stream_positions(const std::vector<PositionRow>& rows,
                                                    const QString& account_key) {
    // The account named with the event comes first, then the current one; without either nothing
    // is done.
    const QString key = !account_key.trimmed().isEmpty() ? account_key.trimmed()
                        : _parts.account_key             ? _parts.account_key().trimmed()
                                                         : QString();
    if (key.isEmpty() || !_is_broker())
        return;
    const MoneyManagementPayload settings = _settings.read();
    // Held until the method returns, so that the saves made directly in the loop fall within one
    // batch.
    const PositionManagementStore::Batch written_once = _parts.store.batch();
    for (const PositionRow& row : rows) {
        const QString symbol = row.symbol.trimmed().toUpper();
        // A row without a stop or a readable side is passed over; it can be registered by a later
        // event that has them.
        if (row.ticket <= 0 || symbol.isEmpty() || !positive(row.volume) ||
            !positive(row.price_open) || !positive(row.sl) || !known_side(row))
            continue;
        Registration registration = registration_of(row, key, "event");
        registration.chart_id = _home_chart_of(row.ticket, key, symbol);
        registration.symbol = symbol;
        registration.comment = row.comment.trimmed();
        _register(registration, [this, uid = position_uid(key, row.ticket), settings] {
            _check_box_start(uid);
            _place_box(uid, settings);
        });
    }
}

// One pass over the account's open positions: registers new ones, fills gaps in their records,
// runs the box and both automations, then cleans up. The rows must be the whole list, because a
// position missing from it is taken for closed.
void MoneyManagement::process_positions(const std::vector<PositionRow>& rows) {
    const PositionManagementStore::Batch written_once = _parts.store.batch();
    // Kept after the pass for register_after_level_modify and _post_open_run, which look here
    // before they ask the account.
    _polled = rows;
    _pass_running = true;
    const auto forget_boxes = [this] {
        _pass_boxes.clear();
        _pass_changed_tickets.clear();
        _pass_changed_uids.clear();
    };
    forget_boxes();
    // The box caches hold for one pass only; the guard clears them and the running flag however
    // the method is left.
    const auto ended = qScopeGuard([this, forget_boxes] {
        _pass_running = false;
        forget_boxes();
    });
    const QString key = _parts.account_key ? _parts.account_key() : QString();
    // Read once, so that the boxes of the whole pass are placed by the same settings.
    const MoneyManagementPayload settings = _settings.read();
    QSet<QString> active;
    for (const PositionRow& row : rows) {
        if (row.ticket <= 0 || row.symbol.trimmed().isEmpty() || !positive(row.volume))
            continue;
        const QString uid = position_uid(key, row.ticket);
        // Marked before the stop is looked at, so that a position whose stop was removed keeps its
        // record.
        active.insert(uid);
        auto live = _live.find(uid);
        if (live == _live.end() && positive(row.sl) && positive(row.price_open) &&
            known_side(row)) {
            // The box is looked for on the chart that the position's lines prefer first.
            Registration polled = registration_of(row, key, "poll");
            polled.chart_id = _preferred_chart_of(row.ticket, key, row.symbol);
            _register(polled);
            // Looked up again, since _register may have made no record: the automations may be off
            // or the math still awaited.
            live = _live.find(uid);
        }
        if (live == _live.end())
            continue;
        Json& record = live->second;
        // A record without a chart gets one as soon as a home chart can be found, without waiting
        // for another registration.
        if (!field(record, "chart_id").is_number_integer() || number(record, "chart_id") <= 0) {
            if (const auto chart =
                    _home_chart_of(row.ticket, as_text(field(record, "account_key")), row.symbol))
                record["chart_id"] = *chart;
        }
        record["last_seen_ms"] = _parts.clock.now_ms();
        record["current_volume"] = row.volume;
        if (has_no_text(field(record, "comment")))
            record["comment"] = row.comment.trimmed();
        if (has_no_text(field(record, "open_trade_kind")))
            record["open_trade_kind"] = open_trade_kind_from_comment(row.comment);
        const EpochSeconds opened = open_seconds(row.time_msc / 1000);
        // The opening data are filled only where missing, so that later polls do not move them.
        if (opened > 0 && !positive(number(record, "open_time"))) {
            record["open_time"] = opened;
            const EpochSeconds on_charts =
                _chart_time(opened, as_text(field(record, "account_key")));
            if (!positive(number(record, "open_time_chart")) && on_charts > 0)
                record["open_time_chart"] = on_charts;
        }
        // As with the other gaps, a known initial stop stays, even after the trailing stop has
        // moved the position's own.
        if (!positive(number(record, "initial_sl")) && positive(row.sl))
            record["initial_sl"] = row.sl;
        if (!positive(number(record, "entry")) && positive(row.price_open))
            record["entry"] = row.price_open;
        _check_box_presence(uid, settings);
        _check_box_start(uid);
        _place_box(uid, settings);
        // The take-profit goes first: while its modification is out, _in_flight makes the trailing
        // stop wait for a later pass.
        _apply_default_tp(uid, row);
        _apply_trail(uid, row);
    }
    // Comes last, once the open positions are all marked. An empty list removes every record of
    // this account.
    _cleanup(active, key);
}

// Asks default_tp_plan what to do and carries it out. Nothing is planned while another
// modification of the position is out.
void MoneyManagement::_apply_default_tp(const QString& uid, const PositionRow& row) {
    const auto live = _live.find(uid);
    if (live == _live.end() || _in_flight.contains(uid) || !has_side(live->second))
        return;
    Json& record = live->second;
    // Read before the record changes: a new key may move its fields.
    const Json& mm = field(record, "mm");
    // The spacing uses the monotonic clock, which changes of the system time do not disturb; the
    // record gets the wall clock's time.
    const Millis now = _parts.clock.monotonic();
    const DefaultTpPlan plan = default_tp_plan(
        levels_of(record), polled_of(row),
        {.enabled = is_truthy(field(mm, "default_tp_enabled")),
         .multiple = number(mm, "default_tp_value"),
         .applied = is_truthy(field(record, "default_tp_applied")),
         .last_attempt =
             _tp_attempts.contains(uid) ? std::optional(_tp_attempts[uid]) : std::nullopt},
        now);
    // Nothing is sent: the position has a take-profit already, or its target does not lie beyond
    // the entry.
    if (plan.action == DefaultTpPlan::Action::MarkApplied) {
        record["default_tp_applied"] = true;
        record["default_tp_target"] = plan.target ? Json(*plan.target) : Json(nullptr);
        return;
    }
    if (plan.action != DefaultTpPlan::Action::Send)
        return;
    // Noted before the answer, so that a failed try is spaced out like any other.
    _tp_attempts[uid] = now;
    record["default_tp_last_attempt_ms"] = _parts.clock.now_ms();
    // Set before the call: if the answer came at once and this followed it, the position would
    // stay blocked.
    _in_flight.insert(uid);
    const double target = *plan.target;
    _parts.actions.proxy_position_modify(row.ticket, as_text(field(record, "symbol")), plan.sl,
                                         target, [this, uid, target](bool ok) {
                                             // Cleared on failure too, else neither automation
                                             // would act on this position again.
                                             _in_flight.remove(uid);
                                             if (ok)
                                                 _parts.actions.kick_sync_burst();
                                             // The position may have closed while the request was
                                             // out, so the record is looked up again. After a
                                             // failure the applied flag stays false, and a later
                                             // pass can try again.
                                             const auto found = _live.find(uid);
                                             if (!ok || found == _live.end())
                                                 return;
                                             found->second["default_tp_applied"] = true;
                                             found->second["default_tp_target"] = target;
                                         });
}

// The trailing stop's counterpart of _apply_default_tp, with its own attempt times but the same
// _in_flight.
void MoneyManagement::_apply_trail(const QString& uid, const PositionRow& row) {
    const auto live = _live.find(uid);
    if (live == _live.end() || _in_flight.contains(uid) || !has_side(live->second))
        return;
    Json& record = live->second;
    // Read before the record changes: a new key may move its fields.
    const Json& mm = field(record, "mm");
    const Millis now = _parts.clock.monotonic();
    const int last_step =
        static_cast<int>(as_integer(field(record, "trail_last_step")).value_or(0));
    const TrailPlan plan = trail_plan(levels_of(record), polled_of(row),
                                      {.enabled = is_truthy(field(mm, "trail_enabled")),
                                       .step = number(mm, "trail_value"),
                                       .last_step = last_step,
                                       .last_attempt = _trail_attempts.contains(uid)
                                                           ? std::optional(_trail_attempts[uid])
                                                           : std::nullopt},
                                      now);
    // The stop is already at or past this step's level, so the count goes up without a
    // modification.
    if (plan.action == TrailPlan::Action::RaiseStep) {
        record["trail_last_step"] = plan.steps;
        return;
    }
    if (plan.action != TrailPlan::Action::Send)
        return;
    _trail_attempts[uid] = now;
    record["trail_last_attempt_ms"] = _parts.clock.now_ms();
    // Blocks the default take-profit too until the answer comes, since each modification carries
    // both the stop and the take-profit.
    _in_flight.insert(uid);
    _parts.actions.proxy_position_modify(row.ticket, as_text(field(record, "symbol")), plan.sl,
                                         plan.tp, [this, uid, plan](bool ok) {
                                             _in_flight.remove(uid);
                                             if (ok)
                                                 _parts.actions.kick_sync_burst();
                                             const auto found = _live.find(uid);
                                             if (!ok || found == _live.end())
                                                 return;
                                             // The step counts only once the stop was accepted;
                                             // after a failure the same step can be sent again
                                             // when the spacing has passed.
                                             found->second["trail_last_step"] = plan.steps;
                                             found->second["trail_last_sl"] = plan.sl;
                                         });
}

QString MoneyManagement::_current_account_key() const {
    return _parts.account_key ? _parts.account_key().trimmed() : QString();
}

// A record that names no account is taken as the current account's.
bool MoneyManagement::_of_current_account(const Json& record) const {
    const QString owner = as_text(field(record, "account_key")).trimmed();
    const QString key = _parts.account_key ? _parts.account_key().trimmed() : QString();
    return owner.isEmpty() || owner == key;
}

// A delayed run after opening. It uses the polled row when there is one and else looks the
// position up, so that the box and the take-profit need not wait for the next poll.
void MoneyManagement::_post_open_run(const QString& uid, Ticket ticket) {
    const auto live = _live.find(uid);
    // The polls and look-ups answer for the current account only, where the same ticket may be
    // another position.
    if (live == _live.end() || !_of_current_account(live->second))
        return;
    const QString symbol = as_text(field(live->second, "symbol")).trimmed().toUpper();
    for (const PositionRow& row : _polled) {
        // The symbol has to agree as well as the ticket, unless the record has none.
        if (row.ticket == ticket &&
            (symbol.isEmpty() || row.symbol.trimmed().toUpper() == symbol)) {
            _run_post_open(uid, row);
            return;
        }
    }
    // Not polled yet: the account is asked, and a position it does not know gets nothing.
    _parts.actions.find_open_position_snapshot(
        ticket, as_text(field(live->second, "symbol")),
        [self = QPointer(this), uid](Result<PositionRow> row) {
            if (self && row)
                self->_run_post_open(uid, *row);
        });
}

void MoneyManagement::_run_post_open(const QString& uid, const PositionRow& row) {
    const auto live = _live.find(uid);
    // Checked again, since a look-up can be answered after the position closed or the account
    // changed.
    if (live == _live.end() || !_of_current_account(live->second))
        return;
    // The box comes before the take-profit, as in a poll's pass; the trailing stop is left to the
    // polls.
    _place_box(uid, _settings.read());
    _apply_default_tp(uid, row);
}

// Removes the records, boxes and attempt times of this account's positions that are no longer
// open. Records of other accounts stay, since this pass says nothing about them.
void MoneyManagement::_cleanup(const QSet<QString>& active, const QString& account_key) {
    // Without an account only the records of no account are this pass's.
    const auto kept = [&](const QString& uid, const Json& stored) {
        // An empty record, or one that is not an object, is not kept, whatever its uid.
        const QString owner = as_text(field(stored, "account_key")).trimmed();
        return stored.is_object() && !stored.empty() &&
               (owner != account_key.trimmed() || active.contains(uid));
    };
    // The live records that go are removed in the order of their uids, then the stored ones that
    // no live record holds.
    std::vector<QString> candidates;
    // Collected first and erased later, since erasing from _live inside this loop would break the
    // iteration.
    for (const auto& [uid, record] : _live) {
        if (!kept(uid, record))
            candidates.push_back(uid);
    }
    std::ranges::sort(candidates);
    for (const QString& uid : _parts.store.uids()) {
        if (!_live.contains(uid))
            candidates.push_back(uid);
    }
    for (const QString& uid : candidates) {
        // Most records stay: they are read in place, and copied only to be removed.
        const auto live = _live.find(uid);
        const Json stored_copy = live == _live.end() ? _parts.store.get(uid) : Json();
        const Json& stored = live == _live.end() ? stored_copy : live->second;
        const bool is_record = stored.is_object() && !stored.empty();
        if (kept(uid, stored))
            continue;
        if (is_record) {
            // A copy, because `stored` may refer to the live record itself; the boxes are removed
            // while the record that names them is still there.
            const Json removed = stored;
            _remove_boxes(removed);
        }
        // What is remembered under the uid goes with the record. _in_flight is not touched here:
        // the answer to the modification clears it.
        _live.erase(uid);
        _tp_attempts.remove(uid);
        _trail_attempts.remove(uid);
        _box_attempts.remove(uid);
        _box_missing_since.remove(uid);
        _adoption_asked.remove(uid);
        _parts.store.remove(uid);
    }
    // A position that closed while its symbol's math was asked for gets no record.
    std::erase_if(_awaiting_math, [&](const auto& waiting) {
        // Only this account's requests are given up; an answer that still comes finds no entry and
        // is ignored.
        return waiting.second.registration.account_key.trimmed() == account_key.trimmed() &&
               !active.contains(waiting.first);
    });
}

// Writes the live record as it stands; without one nothing is written, so a late caller cannot
// bring a removed position back.
void MoneyManagement::_save(const QString& uid) {
    const auto live = _live.find(uid);
    if (live != _live.end())
        _parts.store.save(uid, live->second);
}

} // namespace morvane
