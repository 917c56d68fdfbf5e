/*
 * Keeps the lines of open positions per chart and position, and brings them and the pending order
 * lines to the chart views in delayed flushes. Calls that create, move or remove lines change the
 * line sets and then schedule a flush, which reads the state as it stands when its timer fires, so
 * several changes can share one. A flush sends positions as a payload of their own, while order
 * lines are merged into the chart's drawings and are read afresh from the pending source. Charts
 * that are suspended or under a drag are retried a limited number of times. Caches of symbol
 * figures, built shapes and last sent payloads spare the views needless updates.
 */
#include "trading/lines/ui/trade_rays_manager.h"

#include "chart/drawings/model/shape_tags.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/trade_marks/ui/trade_marks_layer.h"
#include "chart/view/ui/native_chart_view.h"
#include "trading/lines/classic_latency.h"
#include "trading/lines/position_drag_policy.h"
#include "trading/lines/trade_line_ids.h"
#include "trading/lines/ui/trade_lines_host.h"

#include <algorithm>
#include <cmath>

namespace morvane {

namespace keys = drawings::keys;

namespace {

// Turns a negative delay into an immediate one. create_lines_for_position must test its delay
// before it gets here, because there a negative value means that no flush is wanted.
Millis at_least_zero(Millis delay) {
    return std::max(delay, 0ms);
}

} // namespace

TradeRaysManager::TradeRaysManager(const Clock& clock, Scheduler& scheduler, TradeLinesHost& host,
                                   LineSymbolInfo& symbol_info, QObject* parent)
    : QObject(parent),
      _clock(clock),
      _scheduler(scheduler),
      _host(host),
      _symbol_info(symbol_info) {}

TradeRaysManager::~TradeRaysManager() = default;

// An empty key stands for the account selected at the time of the call. Position uids are built
// from the result, so a line created under one account is not found by a call that resolves to
// another.
QString TradeRaysManager::_account(const QString& given) const {
    const QString account = given.trimmed();
    return account.isEmpty() ? _host.current_account_key().trimmed() : account;
}

// The fields come as a function so that no JSON is built while tracing is off. It runs before this
// returns, which lets callers capture their locals by reference.
void TradeRaysManager::_trace(const char* event, const std::function<Json()>& fields) const {
    if (_latency && _latency->is_enabled())
        _latency->trace(QString("trade_rays_") + event, fields());
}

// The symbol lookup goes through _demo_spec, so building many shapes asks the host once per
// symbol. It captures this, so a look must not outlive the manager.
TradeLineLook TradeRaysManager::_look() const {
    return {_host.theme(), _entry_badges,
            [this](const QString& symbol) { return _demo_spec(symbol); }};
}

// While this holds, flushes send nothing to the chart and try again later; a drag in progress
// counts just as the outside callback does.
bool TradeRaysManager::_is_suspended(int chart_id) const {
    return has_position_drag(chart_id) || (_suspended && _suspended(chart_id));
}

// Null when the chart has no lines for the uid. The pointer leads into _sets and dies with the
// entry, so don't keep it across calls that remove lines.
const PositionLineRecord* TradeRaysManager::record(int chart_id, const QString& uid) const {
    const auto it = _sets.find({chart_id, uid});
    return it == _sets.end() ? nullptr : &it->second.record;
}

// Positions -------------------------------------------------------------------------------------

void TradeRaysManager::create_lines_for_position(
    int chart_id, const QString& symbol_text, Ticket ticket, double entry, std::optional<double> sl,
    std::optional<double> tp, std::optional<Side> side, std::optional<double> volume,
    const QString& account_key, std::optional<Millis> flush_delay) {
    // Upper case and trimmed, because flushes compare it with the chart's symbol, which is
    // normalized the same way.
    const QString symbol = symbol_text.trimmed().toUpper();
    // The comparison is negated so that a NaN entry is refused too; the separate finite test
    // catches infinity.
    if (chart_id <= 0 || ticket <= 0 || !(entry > 0) || !std::isfinite(entry) || symbol.isEmpty())
        return;
    const QString account = _account(account_key);
    const QString uid = make_position_uid(account, ticket);
    _chart(chart_id); // Every chart with records has its state, which the snapshot looks through.
    // A repeated call for the same chart and position updates the existing set. Its creation
    // number stays, and a side, volume or profit that is already known survives when the call
    // brings none.
    auto [it, is_new] = _sets.try_emplace({chart_id, uid});
    LineSet& set = it->second;
    if (is_new)
        set.created = ++_created;
    PositionLineRecord& record = set.record;
    record.uid = uid;
    record.ticket = ticket;
    record.account_key = account;
    record.symbol = symbol;
    if (side)
        record.side = side;
    if (volume && std::isfinite(*volume))
        record.volume = volume;
    record.entry = entry;
    if (!record.profit)
        record.profit = 0.0;
    // Needs the symbol and the account in the record, both of which are set above. An answer that
    // arrives later finds the record by these same two values.
    _ensure_meta_math(set);
    // The polled levels pass through the drag hold, so what is stored may differ from what the
    // caller gave. Storing sl and tp directly would bypass a hold that is still in force.
    std::tie(set.sl, set.tp) = _apply_position_drag_hold(set, sl, tp);
    set.new_hold_until = _clock.monotonic() + NEW_POSITION_HOLD;
    _trace("create_lines_for_position", [&] {
        return Json{{"chart_id", chart_id},
                    {"account_key", account.toStdString()},
                    {"ticket", ticket},
                    {"symbol", record.symbol.toStdString()},
                    {"entry", entry},
                    {"flush_delay_ms", flush_delay ? Json(flush_delay->count()) : Json()}};
    });
    const Millis delay = flush_delay.value_or(DEFAULT_FLUSH_DELAY);
    // A negative delay stores the lines without scheduling anything, for callers that flush
    // several positions together afterwards. The lines then stay undrawn until some flush of this
    // chart runs.
    if (delay >= 0ms)
        schedule_chart_flush(chart_id, account, delay);
}

void TradeRaysManager::refresh_position_lines(Ticket ticket, const QString& account_key,
                                              std::optional<double> sl, std::optional<double> tp,
                                              Millis flush_delay) {
    const QString account = _account(account_key);
    const QString uid = make_position_uid(account, ticket);
    // The map is ordered by chart first, so the sets of one position are scattered over it and the
    // whole map has to be walked.
    for (auto& [key, set] : _sets) {
        if (key.uid != uid)
            continue;
        std::tie(set.sl, set.tp) = _apply_position_drag_hold(set, sl, tp);
        // A refresh ends the hold that creation gave the new position, whereas creating the lines
        // again would renew it.
        set.new_hold_until.reset();
        schedule_chart_flush(key.chart_id, account, at_least_zero(flush_delay));
    }
}

// Changes the records alone and returns the charts that lost something. Callers must schedule
// flushes for those, since the views go on showing the lines they were last sent.
std::set<int> TradeRaysManager::_erase_sets(const std::function<bool(const LineKey&)>& which) {
    std::set<int> charts;
    for (auto it = _sets.begin(); it != _sets.end();) {
        if (which(it->first)) {
            charts.insert(it->first.chart_id);
            // Erasing invalidates the iterator, so the loop goes on from the one that erase
            // returns. The chart id has to be read before that.
            it = _sets.erase(it);
        } else {
            ++it;
        }
    }
    return charts;
}

std::set<int> TradeRaysManager::remove_position_lines(Ticket ticket, const QString& account_key,
                                                      std::optional<Millis> flush_delay) {
    const QString account = _account(account_key);
    const QString uid = make_position_uid(account, ticket);
    const std::set<int> charts = _erase_sets([&](const LineKey& key) { return key.uid == uid; });
    // A negative delay flushes at once here, unlike in create_lines_for_position.
    _schedule_flushes(charts, account, at_least_zero(flush_delay.value_or(DEFAULT_FLUSH_DELAY)));
    return charts;
}

std::set<int> TradeRaysManager::restrict_position_to_chart(Ticket ticket,
                                                           const QString& account_key, int chart_id,
                                                           Millis flush_delay) {
    if (chart_id <= 0 || ticket <= 0)
        return {};
    const QString account = _account(account_key);
    const QString uid = make_position_uid(account, ticket);
    // Spares the set on the given chart and doesn't create one there if it is absent. With lines
    // on charts 2, 3 and 5 and chart 3 given, 2 and 5 are erased, returned and flushed.
    const std::set<int> charts =
        _erase_sets([&](const LineKey& key) { return key.uid == uid && key.chart_id != chart_id; });
    _schedule_flushes(charts, account, at_least_zero(flush_delay));
    return charts;
}

void TradeRaysManager::clear_all_trade_lines() {
    std::set<int> charts = _erase_sets([](const LineKey&) { return true; });
    // With no records left, a view may still hold lines from an earlier send, so the open charts
    // are flushed to bring them in line with the empty state.
    if (charts.empty()) {
        for (const int id : _host.open_chart_ids())
            charts.insert(id);
    }
    _schedule_flushes(charts, _host.current_account_key(), DEFAULT_FLUSH_DELAY);
}

void TradeRaysManager::set_position_line_volume(const QString& account_key, Ticket ticket,
                                                double volume) {
    if (!std::isfinite(volume) || volume <= 0)
        return;
    const QString account = _account(account_key);
    const QString uid = make_position_uid(account, ticket);
    for (auto& [key, set] : _sets) {
        // An unchanged volume schedules nothing, so repeating the same figure on each poll costs
        // no flush. A record without a volume counts as different and takes the new one.
        if (key.uid == uid && set.record.volume != volume) {
            set.record.volume = volume;
            schedule_chart_flush(key.chart_id, account);
        }
    }
}

void TradeRaysManager::_schedule_flushes(const std::set<int>& charts, const QString& account,
                                         Millis delay) {
    for (const int chart_id : charts)
        schedule_chart_flush(chart_id, account, delay);
}

// Symbol figures ---------------------------------------------------------------------------------

// Both are reads of the store, which a flush would otherwise make for every chart and line.
const LineSymbolMath& TradeRaysManager::_catalog_math(const QString& symbol) const {
    auto it = _catalog.find(symbol);
    // A symbol is looked up once and then kept, even when the host has no figures for it, until
    // symbol_metadata_changed empties the cache. The returned reference must not be held across
    // that call.
    if (it == _catalog.end())
        it = _catalog.emplace(symbol, _host.chart_symbol_math(symbol)).first;
    return it->second;
}

std::optional<TradeSymbolSpec> TradeRaysManager::_demo_spec(const QString& symbol) const {
    auto it = _demo_specs.find(symbol);
    if (it == _demo_specs.end()) {
        const SymbolSpecLookup lookup = _host.demo_specs();
        // An absent spec is cached as well, so a symbol without one doesn't lead to a new lookup
        // for every line.
        it = _demo_specs.emplace(symbol, lookup ? lookup(symbol) : std::nullopt).first;
    }
    return it->second;
}

void TradeRaysManager::symbol_metadata_changed() {
    _catalog.clear();
    _demo_specs.clear();
    // Cached shapes and sent orders carry this number. Raising it makes them stale even where the
    // records are equal, because shapes also depend on the demo specs, which no record holds.
    ++_figures;
    // The empty account leaves the one that each chart's flush already uses in place.
    for (const int id : _host.open_chart_ids())
        schedule_chart_flush(id, {}, 0ms);
}

// Fills the gaps in the record's figures from the nearest source first: its own values, the
// catalog, earlier answers, then a request. A record with digits 5 and no point keeps the 5 and
// takes the catalog's point.
void TradeRaysManager::_ensure_meta_math(LineSet& set) {
    PositionLineRecord& record = set.record;
    const LineSymbolMath& catalog = _catalog_math(record.symbol);
    record.math.point = record.math.point ? record.math.point : catalog.point;
    record.math.digits = record.math.digits ? record.math.digits : catalog.digits;
    record.math.point_value_usd =
        record.math.point_value_usd ? record.math.point_value_usd : catalog.point_value_usd;
    if (record.math.is_usable())
        return;
    const std::pair<QString, QString> key{_account(record.account_key), record.symbol};
    if (const auto cached = _symbol_info_cache.find(key); cached != _symbol_info_cache.end()) {
        record.math.overlay(cached->second);
        return;
    }
    // One question per account and symbol at a time; the lines read "SL" and "TP" meanwhile.
    if (!_symbol_info_asked.insert(key).second)
        return;
    // The answer may come after the manager is gone, and the guarded pointer then turns it into a
    // no-op.
    QPointer<TradeRaysManager> self(this);
    const std::optional<LineSymbolMath> at_hand = _symbol_info.symbol_info(
        key.first, key.second, [self, key](const std::optional<LineSymbolMath>& math) {
            if (self)
                self->_on_symbol_info(key.first, key.second, math);
        });
    // Figures at hand mean that no answer follows, so the mark for an open question has to be
    // cleared here; otherwise this account and symbol could not be asked again. An empty result
    // isn't cached, which leaves later calls free to ask once more.
    if (at_hand) {
        _symbol_info_asked.erase(key);
        if (*at_hand != LineSymbolMath{})
            _symbol_info_cache[key] = *at_hand;
        record.math.overlay(*at_hand);
    }
}

void TradeRaysManager::_on_symbol_info(const QString& account, const QString& symbol,
                                       const std::optional<LineSymbolMath>& math) {
    // Cleared before the result is looked at, so that a failed or empty answer still lets the next
    // creation of such a line ask again.
    _symbol_info_asked.erase({account, symbol});
    if (!math || *math == LineSymbolMath{})
        return;
    _symbol_info_cache[{account, symbol}] = *math;
    std::set<int> charts;
    for (auto& [key, set] : _sets) {
        // The record's account is resolved as it was for the request, so one with an empty key
        // matches if the same account is still selected.
        if (set.record.symbol == symbol && _account(set.record.account_key) == account) {
            set.record.math.overlay(*math);
            charts.insert(key.chart_id);
        }
    }
    _schedule_flushes(charts, account, 0ms);
}

// Pending orders ---------------------------------------------------------------------------------

void TradeRaysManager::create_pending_order_line(int chart_id, const QString& symbol,
                                                 const QString& client_tag, double price,
                                                 const QString& account_key, Millis delay) {
    // No order is stored here: the flush takes its rows from the pending source, so the order must
    // be in there by the time the flush runs. Unlike most delays in this class, a negative one
    // cancels the request.
    if (chart_id <= 0 || symbol.trimmed().isEmpty() || client_tag.trimmed().isEmpty() ||
        !(price > 0) || delay < 0ms)
        return;
    schedule_chart_flush(chart_id, _account(account_key), delay);
}

void TradeRaysManager::remove_pending_order_line(const QString& client_tag, Ticket order_ticket,
                                                 const QString& account_key) {
    if (client_tag.trimmed().isEmpty() && order_ticket <= 0)
        return;
    const QString account = _account(account_key);
    // The order's chart isn't looked up. Every open chart is flushed, and those whose rows and
    // drawings are unchanged send no order lines.
    for (const int id : _host.open_chart_ids())
        schedule_chart_flush(id, account, DEFAULT_FLUSH_DELAY);
}

void TradeRaysManager::clear_all_pending_order_lines() {
    for (const int id : _host.open_chart_ids())
        schedule_chart_flush(id, {}, DEFAULT_FLUSH_DELAY);
}

void TradeRaysManager::prune_pending_orders(const QString& account_key) {
    const QString account = _account(account_key);
    for (const int id : _host.open_chart_ids())
        schedule_chart_flush(id, account, DEFAULT_FLUSH_DELAY);
}

// Scheduling -------------------------------------------------------------------------------------

void TradeRaysManager::schedule_chart_ready_flush(int chart_id, const QString& account_key,
                                                  Millis delay) {
    schedule_chart_flush(chart_id, account_key, at_least_zero(delay));
}

// Say a flush is due at 1050 ms and the clock reads 1010. A request with a delay of 60 would be
// due at 1070 and is dropped, as the waiting flush covers it; one with a delay of 10 is due at
// 1020 and gets its own timer. A delay of zero is never dropped.
void TradeRaysManager::schedule_chart_flush(int chart_id, const QString& account_key,
                                            Millis delay) {
    if (chart_id <= 0)
        return;
    ChartState& chart = _chart(chart_id);
    // Stored before the early return below, so a dropped request still decides which account the
    // waiting flush shows.
    if (!account_key.trimmed().isEmpty())
        chart.flush_account = account_key.trimmed();
    delay = at_least_zero(delay);
    const Millis due = _clock.monotonic() + delay;
    if (chart.flush_pending) {
        // A later request is met by the flush already waiting; an earlier one gets a timer of
        // its own, and the first timer's flush then finds nothing new to send.
        if (delay != 0ms && chart.flush_due && due >= *chart.flush_due)
            return;
    }
    const bool again = chart.flush_pending;
    chart.flush_pending = true;
    chart.flush_due = due;
    _trace(again ? "flush_rescheduled" : "flush_scheduled", [&] {
        return Json{{"chart_id", chart_id},
                    {"account_key", chart.flush_account.toStdString()},
                    {"delay_ms", delay.count()}};
    });
    _scheduler.after(delay, this, [this, chart_id] { _flush_chart_trade_shapes(chart_id, 0); });
}

void TradeRaysManager::schedule_profit_badge_flush(int chart_id, const QString& account_key,
                                                   const QString& uid, Millis delay) {
    if (chart_id <= 0)
        return;
    ChartState& chart = _chart(chart_id);
    // Uids gather here until a flush takes them, so a request that returns early below still has
    // its badge updated by the waiting one.
    if (!uid.trimmed().isEmpty())
        chart.badge_uids.insert(uid.trimmed());
    if (!account_key.trimmed().isEmpty())
        chart.badge_account = account_key.trimmed();
    delay = at_least_zero(delay);
    const Millis due = _clock.monotonic() + delay;
    if (chart.badges_pending && delay != 0ms && chart.badges_due && due >= *chart.badges_due)
        return;
    if (!chart.badges_pending) {
        _trace("profit_badges_scheduled", [&] {
            return Json{{"chart_id", chart_id},
                        {"account_key", chart.badge_account.toStdString()},
                        {"delay_ms", delay.count()}};
        });
    }
    chart.badges_pending = true;
    chart.badges_due = due;
    _scheduler.after(delay, this, [this, chart_id] { _flush_chart_profit_badges(chart_id, 0); });
}

// Flushing ---------------------------------------------------------------------------------------

void TradeRaysManager::_flush_chart_trade_shapes(int chart_id, int attempt) {
    ChartState& chart = _chart(chart_id);
    // Cleared before any work, so that a change made from now on gets a timer of its own instead
    // of relying on this flush.
    chart.flush_pending = false;
    chart.flush_due.reset();
    NativeChartView* view = _host.chart_view(chart_id);
    if (!view)
        return;
    _trace("flush_enter", [&] { return Json{{"chart_id", chart_id}, {"attempt", attempt}}; });
    if (_is_suspended(chart_id)) {
        if (attempt < SUSPENDED_RETRIES) {
            // The due time stays empty during a retry, so new requests are not held back by it and
            // set their own timer. Once the retries are used up the records remain, and the next
            // flush sends them.
            chart.flush_pending = true;
            _scheduler.after(SUSPENDED_RETRY, this, [this, chart_id, attempt] {
                _flush_chart_trade_shapes(chart_id, attempt + 1);
            });
        }
        return;
    }
    const QString account =
        chart.flush_account.isEmpty() ? _host.current_account_key() : chart.flush_account;
    _send_positions(chart_id, *view, account);
    _send_pending(chart_id, *view, account);
}

void TradeRaysManager::flush_position_overlays_now(std::optional<std::vector<int>> chart_ids,
                                                   const QString& account_key) {
    std::set<int> charts;
    // No list means the open charts, while an empty list flushes none. The set drops repeated ids.
    for (const int id : chart_ids ? *chart_ids : _host.open_chart_ids()) {
        if (id > 0)
            charts.insert(id);
    }
    for (const int id : charts)
        _flush_positions_only(id, account_key.trimmed(), 0);
}

void TradeRaysManager::_flush_positions_only(int chart_id, const QString& account_key,
                                             int attempt) {
    NativeChartView* view = _host.chart_view(chart_id);
    if (!view)
        return;
    if (_is_suspended(chart_id)) {
        if (attempt < IMMEDIATE_RETRIES) {
            _scheduler.after(IMMEDIATE_RETRY, this, [this, chart_id, account_key, attempt] {
                _flush_positions_only(chart_id, account_key, attempt + 1);
            });
        }
        return;
    }
    // The caller's account goes first, then the one of the chart's last scheduled flush, then the
    // selected one. The pending flag is left alone, so a waiting flush still runs and brings the
    // order lines.
    QString account = account_key;
    if (account.isEmpty())
        account = _chart(chart_id).flush_account;
    if (account.isEmpty())
        account = _host.current_account_key();
    _send_positions(chart_id, *view, account);
}

std::vector<const TradeRaysManager::LineSet*>
TradeRaysManager::_chart_line_sets(int chart_id, const QString& account) const {
    const QString panel_symbol = _host.chart_symbol(chart_id).trimmed().toUpper();
    std::vector<const LineSet*> rows;
    // Keys sort by chart and then uid, and an empty uid sorts before the others, so this starts at
    // the chart's first set and the loop ends at the next chart.
    for (auto it = _sets.lower_bound({chart_id, QString()});
         it != _sets.end() && it->first.chart_id == chart_id; ++it) {
        const LineSet& set = it->second;
        const PositionLineRecord& r = set.record;
        // An unknown symbol on either side lets the set through; the account test below works the
        // same way.
        if (!panel_symbol.isEmpty() && !r.symbol.isEmpty() && r.symbol != panel_symbol)
            continue;
        if (!account.isEmpty() && !r.account_key.isEmpty() && r.account_key != account)
            continue;
        if (r.ticket <= 0 || !(r.entry > 0))
            continue;
        rows.push_back(&set);
    }
    // A fixed order matters beyond looks: _send_positions compares generations and payloads
    // position by position, so a changed order would count as a change. The pointers are valid
    // until a set is erased.
    std::ranges::sort(rows, [](const LineSet* a, const LineSet* b) {
        return std::tie(a->record.symbol, a->record.ticket) <
               std::tie(b->record.symbol, b->record.ticket);
    });
    return rows;
}

const TradeRaysManager::ShapeCache&
TradeRaysManager::_line_set_shapes(int chart_id, const LineSet& set,
                                   const TradeLineLook& look) const {
    // Everything that goes into the shapes must be compared here. An input left out would keep old
    // lines on the chart, because the unchanged generation also stops the send.
    std::optional<ShapeCache>& cache = set.shapes;
    const bool same = cache && cache->record == set.record && cache->sl == set.sl &&
                      cache->tp == set.tp && cache->theme == look.theme &&
                      cache->entry_badges == look.entry_badges && cache->figures == _figures;
    if (!same) {
        cache = ShapeCache{set.record,
                           set.sl,
                           set.tp,
                           look.theme,
                           look.entry_badges,
                           _figures,
                           position_line_shapes(chart_id, set.record, set.sl, set.tp, look),
                           ++_shape_generation};
    }
    return *cache;
}

void TradeRaysManager::_send_positions(int chart_id, NativeChartView& view,
                                       const QString& account) {
    const std::vector<const LineSet*> sets = _chart_line_sets(chart_id, account);
    const TradeLineLook look = _look();
    std::vector<std::uint64_t> built;
    built.reserve(sets.size());
    // Has to run for every set before the code below, which reads set->shapes without checking
    // that it is filled.
    for (const LineSet* set : sets)
        built.push_back(_line_set_shapes(chart_id, *set, look).generation);
    _trace("set_positions_state", [&] {
        Json tickets = Json::array();
        qsizetype shapes = 0;
        for (const LineSet* set : sets) {
            tickets.push_back(set->record.ticket);
            shapes += set->shapes->shapes.size();
        }
        return Json{{"chart_id", chart_id}, {"shape_count", shapes}, {"position_tickets", tickets}};
    });
    ChartState& chart = _chart(chart_id);
    // The view is held weakly, so that a new view at the address of a deleted one still gets its
    // lines. Lines built from the same shapes as those last sent are what the view holds.
    if (chart.sent_positions && chart.sent_to == &view && chart.sent_generations == built)
        return;
    drawings::DrawingsPayload payload;
    payload.version = 1;
    for (const LineSet* set : sets)
        payload.shapes.append(set->shapes->shapes);
    chart.sent_generations = std::move(built);
    // Rebuilt shapes can turn out equal to the old ones. The view is then spared, and the
    // generations stored above let the next flush stop at the cheaper test. An empty payload still
    // goes out the first time, which clears the view.
    if (chart.sent_positions && *chart.sent_positions == payload && chart.sent_to == &view)
        return;
    chart.sent_positions = payload;
    chart.sent_to = &view;
    view.set_trade_positions_state(payload, true);
    _trace("set_positions_state_done", [&] { return Json{{"chart_id", chart_id}}; });
}

std::vector<PendingLineRow>
TradeRaysManager::_pending_rows_for_chart(int chart_id, const QString& account) const {
    if (!_pending)
        return {};
    const QString panel_symbol = _host.chart_symbol(chart_id).trimmed().toUpper();
    std::vector<PendingLineRow> rows;
    std::set<QString> tags;
    std::set<std::pair<QString, Ticket>> tickets;
    const std::vector<PendingLineRow> all = _pending->pending_line_rows();
    for (const PendingLineRow& source : all) {
        const QString symbol = normalized_symbol(source.symbol);
        if (!panel_symbol.isEmpty() && !symbol.isEmpty() && symbol != panel_symbol)
            continue;
        if (!account.isEmpty() && !source.account_key.isEmpty() && source.account_key != account)
            continue;
        // A row without a chart is shown on every chart that passes the symbol and account tests.
        if (source.chart_id > 0 && source.chart_id != chart_id)
            continue;
        if (!(source.price > 0) || !std::isfinite(source.price))
            continue;
        const QString tag = source.client_tag.trimmed();
        // The first row of a tag wins. The source lists the book's rows before the drafts, so a
        // draft never displaces a book row that was accepted under the same tag.
        if (tag.isEmpty() || tags.contains(tag))
            continue;
        const QString row_account = source.account_key.isEmpty() ? account : source.account_key;
        // Comes before the ticket is noted, so a row hidden by a cancel hold doesn't block another
        // row with the same ticket.
        if (_pending->cancel_hold_active(tag, source.order_ticket, symbol, row_account))
            continue;
        if (source.order_ticket > 0 &&
            !tickets.insert({source.account_key, source.order_ticket}).second)
            continue;
        PendingLineRow row = source;
        row.client_tag = tag;
        row.symbol = symbol;
        if (row.symbol == panel_symbol) {
            const LineSymbolMath& catalog = _catalog_math(panel_symbol);
            row.math.overlay({catalog.point, catalog.digits, catalog.point_value_usd});
        }
        row.sl = normalize_level(row.sl);
        row.tp = normalize_level(row.tp);
        tags.insert(tag);
        rows.push_back(std::move(row));
    }
    // Makes the rows comparable with those last sent, whatever order the source delivers them in.
    std::ranges::sort(rows, [](const PendingLineRow& a, const PendingLineRow& b) {
        return std::tie(a.symbol, a.order_ticket, a.client_tag) <
               std::tie(b.symbol, b.order_ticket, b.client_tag);
    });
    return rows;
}

void TradeRaysManager::_send_pending(int chart_id, NativeChartView& view, const QString& account) {
    const drawings::DrawingsPayload& shown = view.export_drawings_state();
    std::vector<PendingLineRow> rows = _pending_rows_for_chart(chart_id, account);
    const TradeLineLook look = _look();
    ChartState& chart = _chart(chart_id);
    // The view's present drawings are part of the test, so any change to them since the last send
    // leads to a new one, which also restores order lines that were lost.
    if (const auto& sent = chart.sent_orders;
        sent && sent->view == &view && sent->theme == look.theme && sent->figures == _figures &&
        sent->rows == rows && sent->drawings == shown)
        return;
    chart.sent_orders.reset();
    const bool managed = std::ranges::any_of(shown.shapes, [](const drawings::DrawingShape& shape) {
        return is_managed_trade_overlay_shape(shape);
    });
    // With no rows to draw and no managed shapes to take away, the drawings are left untouched.
    // Managed shapes without rows must go on, since the write below is what removes them.
    if (rows.empty() && !managed)
        return;
    drawings::DrawingsPayload payload = shown;
    payload.shapes.clear();
    payload.shapes.reserve(shown.shapes.size() + qsizetype(rows.size()) * 3);
    for (const drawings::DrawingShape& shape : shown.shapes) {
        // Drops the earlier order lines and keeps the other drawings in their order; the current
        // lines are added after them.
        if (!is_managed_trade_overlay_shape(shape))
            payload.shapes.append(shape);
    }
    auto& built = chart.order_shapes;
    std::map<QString, std::tuple<PendingLineRow, ThemeMode, std::uint64_t, drawings::ShapeList>>
        kept;
    for (const PendingLineRow& row : rows) {
        const auto it = built.find(row.client_tag);
        if (it != built.end() && std::get<0>(it->second) == row &&
            std::get<1>(it->second) == look.theme && std::get<2>(it->second) == _figures) {
            payload.shapes.append(std::get<3>(it->second));
            // Moves the cached entry over without copying. Whatever is still in the old map
            // afterwards belongs to tags that are gone, or to rows rebuilt below, and is discarded
            // with it.
            kept.insert(built.extract(it));
            continue;
        }
        drawings::ShapeList shapes = pending_line_shapes(chart_id, row, look);
        payload.shapes.append(shapes);
        kept.emplace(row.client_tag, std::tuple{row, look.theme, _figures, std::move(shapes)});
    }
    built = std::move(kept);
    payload.timestamp_ms = _clock.now_ms();
    // The document's order lines are all that the chart is to show, even when there are none.
    view.set_drawings_state(payload, drawings::TradeLines::Replace);
    // Remembers the drawings as the view reports them after the write, since the next flush
    // compares against that same export. The rows are moved out here, so nothing below may use
    // them.
    chart.sent_orders = ChartState::SentOrders{std::move(rows), look.theme, _figures,
                                               view.export_drawings_state(), &view};
    _trace("drawings_state_done", [&] {
        return Json{{"chart_id", chart_id},
                    {"account_key", account.toStdString()},
                    {"shape_count", payload.shapes.size()}};
    });
}

void TradeRaysManager::_flush_chart_profit_badges(int chart_id, int attempt) {
    ChartState& chart = _chart(chart_id);
    chart.badges_pending = false;
    chart.badges_due.reset();
    // Takes the whole batch and leaves an empty set, so uids requested from now on belong to the
    // next flush. Without a view the batch is dropped.
    std::set<QString> uids = std::exchange(chart.badge_uids, {});
    if (uids.empty())
        return;
    NativeChartView* view = _host.chart_view(chart_id);
    if (!view)
        return;
    if (_is_suspended(chart_id)) {
        // Puts the batch back beside any newer uids. When the retries run out they stay there and
        // go along with the next badge flush.
        chart.badge_uids.insert(uids.begin(), uids.end());
        if (attempt < SUSPENDED_RETRIES) {
            chart.badges_pending = true;
            _scheduler.after(SUSPENDED_RETRY, this, [this, chart_id, attempt] {
                _flush_chart_profit_badges(chart_id, attempt + 1);
            });
        }
        return;
    }
    const TradeLineLook look = _look();
    QList<ProfitBadgeUpdate> updates;
    for (const QString& uid : uids) {
        const auto it = _sets.find({chart_id, uid});
        // The position may have been closed or moved to another chart since its badge was
        // requested.
        if (it == _sets.end())
            continue;
        const PositionLineRecord& r = it->second.record;
        const std::optional<AmountBadge> badge = entry_profit_badge(r, look);
        if (!badge)
            continue;
        updates.append({position_line_id(uid, "entry"), uid, r.ticket, r.account_key, badge->text,
                        badge->fill, badge->stroke, badge->text_color});
    }
    if (updates.isEmpty())
        return;
    view->set_trade_position_profit_badges(updates);
    _trace("set_profit_badges", [&] {
        const QString account =
            chart.badge_account.isEmpty() ? _host.current_account_key() : chart.badge_account;
        return Json{{"chart_id", chart_id},
                    {"account_key", account.toStdString()},
                    {"update_count", updates.size()}};
    });
}

} // namespace morvane
