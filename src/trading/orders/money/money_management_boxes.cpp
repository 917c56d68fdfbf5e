// The risk/reward box of each managed position: found again among the kept drawings, drawn when
// missing, redrawn when its candles or start no longer match, removed with its position.
#include "base/core/clock.h"
#include "base/core/status_messages.h"
#include "chart/drawings/model/style_keys.h"
#include "trading/orders/account_trade_math.h"
#include "trading/orders/local_trade_math.h"
#include "trading/orders/money/money_management.h"
#include "trading/orders/risk_sizing_policy.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace morvane {
namespace {

// Least monotonic time between two drawing attempts for one uid. _place_box stamps _box_attempts
// and turns back until this much has passed.
constexpr Millis BOX_RETRY{2000};
// In broker mode a box has to stay unfound this long before _check_box_presence gives it up, so
// one failed lookup does not cause a second box to be drawn.
constexpr Millis BROKER_MISSING_GRACE{3000};
// Stored in the record by _place_box and compared by _check_box_presence to tell a failure that
// can be lifted from one that stays.
constexpr const char* BROKER_TIME_UNAVAILABLE = "broker_time_unavailable";

// An absent or non-numeric field reads as 0.0, which positive() rejects, so callers treat missing
// and zero alike.
double number(const Json& record, std::string_view key) {
    return as_number(field(record, key)).value_or(0.0);
}

bool positive(double value) {
    return std::isfinite(value) && value > 0;
}

// Chart ids start above zero. A stored 0 or negative id means the record has no chart, and
// _find_box relies on this when it uses 0 as the key for "no chart".
std::optional<int> chart_of(const Json& record) {
    const auto chart = as_integer(field(record, "chart_id"));
    return chart && *chart > 0 ? std::optional(static_cast<int>(*chart)) : std::nullopt;
}

// A stored value that is zero, negative or not finite counts as different whatever the tolerance,
// so a missing figure is filled even when the new one is tiny.
bool differs(double stored, double value, double tolerance) {
    return !positive(stored) || std::abs(stored - value) > tolerance;
}

SymbolTradeMath math_of(const Json& record) {
    return {.digits = static_cast<int>(as_integer(field(record, "digits")).value_or(0)),
            .point = number(record, "point"),
            .tick_size = number(record, "tick_size"),
            .tick_value = number(record, "tick_value"),
            .trade_contract_size = number(record, "trade_contract_size"),
            .commission_per_lot = number(record, "commission_per_lot"),
            .volume_step = number(record, "volume_step"),
            .volume_min = number(record, "volume_min"),
            .volume_max = number(record, "volume_max")};
}

// Without a tick's size and value, or a contract size, the money at risk cannot be priced.
bool needs_symbol_math(const Json& record) {
    // Tick size and tick value count only as a pair. A size of 0.01 with a value of 0 still needs
    // help, unless a positive contract size is there to price from instead.
    return (!positive(number(record, "tick_size")) || !positive(number(record, "tick_value"))) &&
           !positive(number(record, "trade_contract_size"));
}

// The symbol's math where the record has none of its own.
void fill_symbol_math(Json& record, const SymbolTradeMath& known) {
    SymbolTradeMath math = math_of(record);
    const auto fill = [&](const char* key, double& ours, double theirs) {
        if (!positive(ours) && positive(theirs)) {
            ours = theirs;
            record[key] = theirs;
        }
    };
    // Digits are an integer and so go outside fill. Zero reads as unknown here, and a known value
    // of zero writes nothing.
    if (math.digits <= 0 && known.digits > 0)
        record["digits"] = known.digits;
    fill("point", math.point, known.point);
    fill("tick_size", math.tick_size, known.tick_size);
    fill("tick_value", math.tick_value, known.tick_value);
    fill("trade_contract_size", math.trade_contract_size, known.trade_contract_size);
    fill("commission_per_lot", math.commission_per_lot, known.commission_per_lot);
    fill("volume_step", math.volume_step, known.volume_step);
    fill("volume_min", math.volume_min, known.volume_min);
    fill("volume_max", math.volume_max, known.volume_max);
}

// R and the money at risk from the record's prices, volume and symbol math.
void refresh_risk(Json& record) {
    const double entry = number(record, "entry"), sl = number(record, "initial_sl"),
                 volume = number(record, "initial_volume");
    // Leaves any earlier risk figures as they are when an input is missing, rather than
    // overwriting them with zero.
    if (!positive(entry) || !positive(sl) || !positive(volume))
        return;
    const RiskMoney risk = compute_risk_money(entry, sl, volume, math_of(record));
    const double r = risk.distance;
    // Rewrites only on a real change, so rounding noise does not alter the record. A distance of
    // 0.005 uses the floor of 1e-9, while 2000 allows 2e-6. For money the floor of 0.01 holds up
    // to 10,000,000.
    if (positive(r) && differs(number(record, "risk_distance"), r, std::max(1e-9, r * 1e-9)))
        record["risk_distance"] = r;
    if (positive(risk.money) &&
        differs(number(record, "risk_money"), risk.money, std::max(0.01, risk.money * 1e-9)))
        record["risk_money"] = risk.money;
}

BoxOwner owner_of(const Json& record) {
    const Ticket ticket = as_integer(field(record, "ticket")).value_or(0);
    QString uid = as_text(field(record, "uid")).trimmed();
    const QString key = as_text(field(record, "account_key")).trimmed();
    // A record without a uid gets the one the store would build: account key "A1" and ticket 77
    // give "A1:77", and a blank key gives "ticket:77". With neither uid nor ticket the uid stays
    // empty, and callers must check for that.
    if (uid.isEmpty() && ticket > 0)
        uid = position_uid(key, ticket);
    return {uid, ticket, key, as_text(field(record, "symbol")).trimmed().toUpper()};
}

void refresh_box_settings(Json& record, const MoneyManagementPayload& settings) {
    // Indexing creates a null entry when the key is absent, which the next test turns into an
    // object. Other settings already under it are kept.
    Json& mm = record["mm"];
    if (!mm.is_object())
        mm = Json::object();
    mm["auto_rr_enabled"] = settings.auto_rr_enabled;
    // Normalised by the same function that record_candles and the presence check use, so candle
    // counts are compared like with like.
    mm["auto_rr_candles"] = auto_rr_candles_from(settings.auto_rr_candles);
}

int record_candles(const Json& record) {
    return auto_rr_candles_from(as_integer(field(field(record, "mm"), "auto_rr_candles")));
}

// Erasing a key that is not there would search the record by a slower road.
void erase_key(Json& record, std::string_view key) {
    auto* object = record.get_ptr<Json::object_t*>();
    if (!object)
        return;
    const auto found =
        std::ranges::find_if(*object, [key](const auto& entry) { return entry.first == key; });
    if (found != object->end())
        object->erase(found);
}

// These keys only report the wait. The wait itself is measured from _box_missing_since, so whoever
// calls this must drop that entry too.
void forget_missing(Json& record) {
    erase_key(record, "auto_rr_missing_since_ms");
    erase_key(record, "auto_rr_missing_count");
}

// Clearing the created flag is what lets _place_box draw again. The pending and failed flags are
// left alone, and either of them still holds a redraw back.
void mark_no_box(Json& record) {
    record["auto_rr_created"] = false;
    record["auto_rr_snapshot_verified"] = false;
    record["auto_rr_candles_applied"] = 0;
}

} // namespace

std::optional<int> MoneyManagement::managed_chart(const QString& uid) const {
    const auto live = _live.find(uid);
    return live == _live.end() ? std::nullopt : chart_of(live->second);
}

// Turns a position's open time into the time used on the chart. Zero or less means unknown, both
// going in and coming out. With no converter set, the open time is used unchanged.
EpochSeconds MoneyManagement::_chart_time(EpochSeconds open_time,
                                          const QString& account_key) const {
    if (open_time <= 0)
        return 0;
    if (!_broker_clock.chart_time)
        return open_time;
    return _broker_clock.chart_time(open_time, account_key);
}

std::optional<int> MoneyManagement::_preferred_chart_of(Ticket ticket, const QString& account_key,
                                                        const QString& symbol) const {
    if (!_preferred)
        return std::nullopt;
    const int chart = _preferred(ticket, account_key, symbol.trimmed().toUpper());
    return chart > 0 ? std::optional(chart) : std::nullopt;
}

// The preferred chart wins, and the first chart listed for the symbol is the fallback. Neither is
// checked here for showing the symbol, so _place_box checks the result again.
std::optional<int> MoneyManagement::_home_chart_of(Ticket ticket, const QString& account_key,
                                                   const QString& symbol) const {
    if (const auto preferred = _preferred_chart_of(ticket, account_key, symbol))
        return preferred;
    return _first_chart_of(symbol);
}

std::optional<int> MoneyManagement::_first_chart_of(const QString& symbol) const {
    if (!_charts)
        return std::nullopt;
    const std::vector<int> charts = _charts->charts_of(symbol.trimmed().toUpper());
    return charts.empty() ? std::nullopt : std::optional(charts.front());
}

std::optional<AutoRrSnapshot> MoneyManagement::_find_box(const Json& record,
                                                         std::optional<int> chart_id) const {
    return _drawings ? _find_box(owner_of(record), chart_id) : std::nullopt;
}

std::optional<AutoRrSnapshot> MoneyManagement::_find_box(const BoxOwner& owner,
                                                         std::optional<int> chart_id) const {
    if (!_drawings || owner.symbol.isEmpty())
        return std::nullopt;
    const QString uid = owner.uid.trimmed();
    // The index built for a pass is a snapshot. Outside a pass, or once _boxes_changed has noted
    // this ticket or uid, the snapshot may lack a box just drawn or still hold one just removed,
    // so the drawings are read directly.
    if (!_pass_running || (owner.ticket > 0 && _pass_changed_tickets.contains(owner.ticket)) ||
        (!uid.isEmpty() && _pass_changed_uids.contains(uid)))
        return find_auto_rr_snapshot(_drawings->cached_shapes(owner.symbol, chart_id), owner,
                                     chart_id);
    const auto key = std::pair(owner.symbol, chart_id.value_or(0));
    auto found = _pass_boxes.find(key);
    if (found == _pass_boxes.end()) {
        // Only the boxes of lists that differ from those before them can be found. The lists
        // share their shapes with the drawings', which they keep as they were read.
        std::vector<CachedShapes> lists = _drawings->cached_shapes(owner.symbol, chart_id);
        KeptBoxes kept;
        for (std::size_t i = 0; i < lists.size(); ++i) {
            if (std::any_of(
                    lists.begin(), lists.begin() + static_cast<std::ptrdiff_t>(i),
                    [&](const CachedShapes& seen) { return seen.shapes == lists[i].shapes; }))
                continue;
            QHash<Ticket, std::vector<qsizetype>> by_ticket;
            QHash<QString, std::vector<qsizetype>> by_uid;
            const drawings::ShapeList& shapes = lists[i].shapes;
            for (qsizetype at = 0; at < shapes.size(); ++at) {
                const drawings::DrawingShape& shape = shapes[at];
                if (!is_auto_rr_box(shape))
                    continue;
                // Boxes without a ticket or uid land under 0 or the empty text. The lookups below
                // ask only for a positive ticket and a non-empty uid, so those groups are never
                // taken by mistake.
                by_ticket[Ticket(shape.style.get(drawings::keys::TICKET, 0))].push_back(at);
                by_uid[shape.style.get(drawings::keys::UID).trimmed()].push_back(at);
            }
            // The three vectors grow together: index i in by_ticket and by_uid holds positions
            // within lists[i]. Adding to one without the others would point at the wrong shapes.
            kept.lists.push_back(lists[i]);
            kept.by_ticket.push_back(std::move(by_ticket));
            kept.by_uid.push_back(std::move(by_uid));
        }
        found = _pass_boxes.emplace(key, std::move(kept)).first;
    }
    // Only a box of the position's ticket or uid can be its own: those are searched where they
    // lie.
    const KeptBoxes& kept = found->second;
    std::vector<std::vector<qsizetype>> at(kept.lists.size());
    std::vector<ShapesAt> candidates;
    candidates.reserve(kept.lists.size());
    const auto take = [](std::vector<qsizetype>& into, const auto& index, const auto& key) {
        if (const auto found = index.constFind(key); found != index.cend())
            into.insert(into.end(), found->begin(), found->end());
    };
    for (std::size_t i = 0; i < kept.lists.size(); ++i) {
        std::vector<qsizetype>& places = at[i];
        if (owner.ticket > 0)
            take(places, kept.by_ticket[i], owner.ticket);
        if (!uid.isEmpty())
            take(places, kept.by_uid[i], uid);
        // A box that matches by both ticket and uid is gathered twice. Places 2 and 5 by ticket
        // plus 5 by uid give 2, 5, 5, which becomes 2, 5. Sorting also restores the order of the
        // list, and std::unique needs equal values side by side.
        std::ranges::sort(places);
        places.erase(std::unique(places.begin(), places.end()), places.end());
        // The candidate points into the index entry, so _pass_boxes must not change until the
        // search below returns.
        candidates.push_back({.list = &kept.lists[i], .at = places});
    }
    return find_auto_rr_snapshot(std::span<const ShapesAt>(candidates), owner, chart_id);
}

bool MoneyManagement::_adopt_box(Json& record, const AutoRrSnapshot& box, double fallback_volume,
                                 bool keep_prices) {
    // Tested before anything is written, so a false result leaves the record untouched and the
    // caller decides what the box still proves.
    if (!positive(box.entry) || !positive(box.initial_sl))
        return false;
    QString symbol = as_text(field(record, "symbol")).trimmed().toUpper();
    if (symbol.isEmpty())
        symbol = box.symbol.trimmed().toUpper();
    const double point = number(record, "point");
    const auto take_price = [&](const char* key, double value) {
        const double stored = number(record, key);
        // With keep_prices, a stored entry of 1.1000 stays although the box says 1.1010, and only
        // a missing price is filled. Without it the box wins whenever the gap exceeds the
        // tolerance, so moving the box moves the record.
        if (keep_prices ? !positive(stored)
                        : differs(stored, value, price_tolerance_from_point(value, point)))
            record[key] = value;
    };
    take_price("entry", box.entry);
    take_price("initial_sl", box.initial_sl);
    // The record follows the box to the chart it was found on, so later lookups and removals go
    // there.
    if (box.chart_id && *box.chart_id > 0 && chart_of(record) != box.chart_id)
        record["chart_id"] = *box.chart_id;
    if (as_text(field(record, "symbol")) != symbol)
        record["symbol"] = symbol;
    if (as_text(field(record, "uid")).trimmed().isEmpty() && !box.uid.isEmpty())
        record["uid"] = box.uid;
    if (as_text(field(record, "account_key")).trimmed().isEmpty() && !box.account_key.isEmpty())
        record["account_key"] = box.account_key;
    record["auto_rr_created"] = true;
    record["auto_rr_pending"] = false;
    record["auto_rr_snapshot_verified"] = true;
    if (box.candles > 0)
        record["auto_rr_candles_applied"] = box.candles;
    // Set once and then left alone: a position opened at 1.0 lot and cut to 0.4 keeps 1.0, so the
    // money at risk still describes the opening trade.
    if (!positive(number(record, "initial_volume"))) {
        const double volume =
            positive(fallback_volume) ? fallback_volume : number(record, "current_volume");
        if (positive(volume))
            record["initial_volume"] = volume;
    }

    if (needs_symbol_math(record)) {
        fill_symbol_math(record, _adoption_math(record, symbol));
    }
    // Runs even when no symbol math was added, because the prices or the volume may have changed
    // above. If the math arrives later, _on_adoption_math computes the risk again.
    refresh_risk(record);
    return true;
}

// Brings the record in line with what is really drawn. It never draws: where a box is gone or has
// the wrong candle count it clears the created flag, and _place_box does the rest.
void MoneyManagement::_check_box_presence(const QString& uid,
                                          const MoneyManagementPayload& settings) {
    const auto live = _live.find(uid);
    if (live == _live.end())
        return;
    Json& record = live->second;
    refresh_box_settings(record, settings);
    if (!settings.auto_rr_enabled || !_drawings)
        return;
    // A box that failed for want of the broker's clock is tried again once the clock is known.
    if (as_text(field(record, "auto_rr_failed_reason")) == BROKER_TIME_UNAVAILABLE &&
        _broker_clock.has_offset &&
        _broker_clock.has_offset(as_text(field(record, "account_key")).trimmed())) {
        // Both keys go together, since the flag alone would keep _place_box from trying. A failure
        // with another reason is not lifted here.
        record.erase("auto_rr_failed");
        record.erase("auto_rr_failed_reason");
    }
    const BoxOwner owner = owner_of(record);
    if (owner.symbol.isEmpty() || (owner.uid.isEmpty() && owner.ticket <= 0))
        return;
    if (const auto box = _find_box(owner, chart_of(record))) {
        _box_missing_since.remove(uid);
        // A box with no candle count, or one that differs from the setting, is removed instead of
        // adopted. A box of 20 candles under a setting of 30 is cleared here so that it can be
        // drawn again at 30.
        if (box->candles <= 0 || box->candles != auto_rr_candles_from(settings.auto_rr_candles)) {
            _remove_boxes(record);
            mark_no_box(record);
            forget_missing(record);
            return;
        }
        const double volume = positive(number(record, "current_volume"))
                                  ? number(record, "current_volume")
                                  : number(record, "initial_volume");
        // A box without prices is still the position's own.
        if (!_adopt_box(record, *box, volume, _is_broker())) {
            record["auto_rr_created"] = true;
            record["auto_rr_snapshot_verified"] = true;
        }
        forget_missing(record);
        return;
    }
    // Only a box once recorded as created can go missing. One still being drawn is not missing
    // yet.
    if (!is_truthy(field(record, "auto_rr_created")) || is_truthy(field(record, "auto_rr_pending")))
        return;
    if (_is_broker()) {
        const Millis now = _parts.clock.monotonic();
        // The first miss only starts the wait. Missed first at 10000, a check at 12500 has waited
        // 2500 and returns, while one at 13000 has waited the full 3000 and falls through. The
        // monotonic clock measures this, so a change of system time cannot shorten it.
        if (!_box_missing_since.contains(uid)) {
            _box_missing_since[uid] = now;
            record["auto_rr_missing_since_ms"] = _parts.clock.now_ms();
            record["auto_rr_missing_count"] = 1;
            return;
        }
        record["auto_rr_missing_count"] =
            as_integer(field(record, "auto_rr_missing_count")).value_or(0) + 1;
        if (now - _box_missing_since[uid] < BROKER_MISSING_GRACE)
            return;
    }
    // Reached at the first miss outside broker mode, or after the grace period within it.
    _box_missing_since.remove(uid);
    mark_no_box(record);
    forget_missing(record);
}

// Compares the start of a drawn box with the position's open time, once: after
// auto_rr_time_verified is set, the record is not checked again.
void MoneyManagement::_check_box_start(const QString& uid) {
    const auto live = _live.find(uid);
    if (live == _live.end() || !_drawings)
        return;
    Json& record = live->second;
    if (!is_truthy(field(record, "auto_rr_created")) ||
        is_truthy(field(record, "auto_rr_time_verified")))
        return;
    EpochSeconds expected = as_integer(field(record, "open_time_chart")).value_or(0);
    if (expected <= 0)
        expected = _chart_time(as_integer(field(record, "open_time")).value_or(0),
                               as_text(field(record, "account_key")));
    const BoxOwner owner = owner_of(record);
    if (expected <= 0 || owner.symbol.isEmpty() || owner.ticket <= 0)
        return;
    const auto box = _find_box(owner, chart_of(record));
    // One second of difference is accepted. With no box found, or no start on it, there is nothing
    // to compare and the check is closed as well.
    if (!box || !box->open_time || std::abs(*box->open_time - expected) <= 1) {
        record["auto_rr_time_verified"] = true;
        return;
    }
    _remove_boxes(record);
    mark_no_box(record);
    record["auto_rr_pending"] = false;
    record["auto_rr_time_verified"] = false;
    // Kept so that the redraw starts from this time: _place_box reads open_time_chart before it
    // tries to convert the open time.
    record["open_time_chart"] = expected;
    _save(uid);
}

void MoneyManagement::_place_box(const QString& uid, const MoneyManagementPayload& settings) {
    const auto live = _live.find(uid);
    if (live == _live.end())
        return;
    Json& record = live->second;
    refresh_box_settings(record, settings);
    if (!is_truthy(field(field(record, "mm"), "auto_rr_enabled")) || !_charts)
        return;
    if (is_truthy(field(record, "auto_rr_created")) ||
        is_truthy(field(record, "auto_rr_pending")) || is_truthy(field(record, "auto_rr_failed")))
        return;
    const Millis now = _parts.clock.monotonic();
    if (_box_attempts.contains(uid) && now - _box_attempts[uid] < BOX_RETRY)
        return;
    const QString symbol = as_text(field(record, "symbol")).trimmed().toUpper();
    // A box goes only on a chart of its symbol, where the chart keeps it; without one, it waits.
    std::optional<int> chart = chart_of(record);
    // The stored chart may have been closed or switched to another symbol, so it is used only
    // while it still shows this one. The replacement passes the same test below.
    if (!chart || _charts->chart_symbol(*chart) != symbol)
        chart = _home_chart_of(as_integer(field(record, "ticket")).value_or(0),
                               as_text(field(record, "account_key")), symbol);
    if (!chart || _charts->chart_symbol(*chart) != symbol)
        return;
    if (chart_of(record) != chart)
        record["chart_id"] = *chart;
    // In broker mode a position that is not shown gets no box yet. This returns before the attempt
    // is stamped, so it costs no retry delay later.
    if (_is_broker() && _shown &&
        !_shown(as_integer(field(record, "ticket")).value_or(0),
                as_text(field(record, "account_key")).trimmed()))
        return;
    const double entry = number(record, "entry"), sl = number(record, "initial_sl");
    const int candles = record_candles(record);
    if (!positive(entry) || !positive(sl))
        return;
    EpochSeconds start = as_integer(field(record, "open_time_chart")).value_or(0);
    if (start <= 0) {
        start = _chart_time(as_integer(field(record, "open_time")).value_or(0),
                            as_text(field(record, "account_key")));
        if (start > 0)
            record["open_time_chart"] = start;
    }
    _box_attempts[uid] = now;
    record["auto_rr_last_attempt_ms"] = _parts.clock.now_ms();
    if (start <= 0) {
        // The failed flag stops further attempts, and so the message does not repeat at each pass.
        // _check_box_presence lifts it once the account's clock offset is known.
        record["auto_rr_failed"] = true;
        record["auto_rr_failed_reason"] = BROKER_TIME_UNAVAILABLE;
        record["auto_rr_pending"] = false;
        _save(uid);
        if (_parts.status)
            _parts.status->show("Auto RR skipped: broker time is not available for this position.",
                                StatusKind::Error, Millis(8000));
        return;
    }
    record["auto_rr_pending"] = true;
    const BoxOwner owner = owner_of(record);
    // Noted before the drawing starts, so a lookup for this position later in the same pass, or
    // during the drawing itself, does not rely on the older index.
    _boxes_changed(owner);
    const bool drawn = _charts->create_auto_rr(*chart, entry, sl, candles,
                                               {owner.uid, owner.ticket, owner.account_key, symbol,
                                                as_text(field(record, "side")), start});
    // Drawing runs code outside this class, and the record may have left _live by then. It is
    // looked up afresh, and the earlier reference is not used past this point.
    const auto after = _live.find(uid);
    if (after == _live.end())
        return;
    Json& placed = after->second;
    placed["auto_rr_pending"] = false;
    placed["auto_rr_created"] = drawn;
    if (drawn) {
        placed["auto_rr_candles_applied"] = candles;
        placed["auto_rr_snapshot_verified"] = true;
    }
    // Stamped again so the delay counts from the end of the drawing. An attempt begun at 5000 that
    // fails at 5300 is not repeated before 7300.
    _box_attempts[uid] = _parts.clock.monotonic();
    placed["auto_rr_last_attempt_ms"] = _parts.clock.now_ms();
    _save(uid);
}

void MoneyManagement::_remove_boxes(const Json& record) {
    const BoxOwner owner = owner_of(record);
    const std::optional<int> chart = chart_of(record);
    _boxes_changed(owner);
    if (_drawings && !owner.symbol.isEmpty() && (!owner.uid.isEmpty() || owner.ticket > 0))
        _drawings->remove_boxes(owner, chart);
    if (!_charts)
        return;
    std::vector<int> charts;
    // A chart that is still there is the only one cleaned. Otherwise the box could be on any chart
    // of the symbol, so each of them is asked.
    if (chart && _charts->chart_symbol(*chart))
        charts.push_back(*chart);
    else
        charts = _charts->charts_of(owner.symbol);
    const AutoRrIdentity identity{owner.uid, owner.ticket, owner.account_key, owner.symbol, {}, 0};
    for (const int id : charts)
        _charts->remove_auto_rr(id, identity);
}

void MoneyManagement::_boxes_changed(const BoxOwner& owner) {
    // Outside a pass _find_box reads the drawings directly, so there is nothing to mark.
    if (!_pass_running)
        return;
    // A box of no account is matched by its ticket alone, so every position of that ticket on
    // any account is read afresh.
    if (owner.ticket > 0)
        _pass_changed_tickets.insert(owner.ticket);
    if (!owner.uid.trimmed().isEmpty())
        _pass_changed_uids.insert(owner.uid.trimmed());
}

SymbolTradeMath MoneyManagement::_adoption_math(const Json& record, const QString& symbol) {
    const QString uid = owner_of(record).uid;
    // Asked once a record: what neither this machine nor the account could say the first time, they
    // will not say at each pass, and reading it again would have every pass wait for the database.
    if (_adoption_asked.contains(uid))
        return {};
    const SymbolTradeMath here =
        connected_trade_math(_parts.local_math.math_for(symbol), std::nullopt, std::nullopt);
    // Without a uid the question could not be remembered, nor a later answer matched to its
    // record, so only the local figures are used.
    if (uid.isEmpty())
        return here;
    // Marked before the request goes out, so that if the answer handler clears the mark, a later
    // insert does not undo it.
    _adoption_asked.insert(uid);
    if (!_symbol_math)
        return here;
    const QString key = as_text(field(record, "account_key")).trimmed();
    // The answer may come after this call, or after this object is gone. The uid and key are
    // therefore captured by value, and the QPointer turns null on destruction.
    const std::optional<SymbolTradeMath> at_once = _symbol_math->symbol_trade_math(
        symbol, [self = QPointer(this), uid, key](const SymbolTradeMath& math) {
            if (self)
                self->_on_adoption_math(uid, key, math);
        });
    return at_once.value_or(here);
}

void MoneyManagement::_on_adoption_math(const QString& uid, const QString& key,
                                        const SymbolTradeMath& math) {
    // Another account's answer: the record's own account is asked once it is back.
    if (key != _current_account_key()) {
        _adoption_asked.remove(uid);
        return;
    }
    const auto live = _live.find(uid);
    // By now the position may have closed or its record may have been filled another way, and then
    // the answer is dropped.
    if (live == _live.end() || !needs_symbol_math(live->second))
        return;
    fill_symbol_math(live->second, math);
    refresh_risk(live->second);
    _save(uid);
}

} // namespace morvane
