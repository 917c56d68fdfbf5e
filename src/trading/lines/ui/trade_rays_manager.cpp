#include "trading/lines/ui/trade_rays_manager.h"

#include "chart/drawings/model/shape_tags.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/trade_marks/ui/trade_marks_layer.h"
#include "chart/view/ui/native_chart_view.h"
#include "trading/lines/position_drag_policy.h"
#include "trading/lines/trade_line_ids.h"
#include "trading/lines/ui/trade_lines_host.h"

#include <algorithm>
#include <cmath>

namespace morvane {

namespace keys = drawings::keys;

namespace {

// Rows by the uid of the account's positions; a later row of a ticket wins.
std::map<QString, const PositionRow*> index_rows(const std::vector<PositionRow>& rows,
                                                 const QString& account) {
    std::map<QString, const PositionRow*> index;
    for (const PositionRow& row : rows) {
        if (row.ticket > 0)
            index[make_position_uid(account, row.ticket)] = &row;
    }
    return index;
}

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

QString TradeRaysManager::_account(const QString& given) const {
    const QString account = given.trimmed();
    return account.isEmpty() ? _host.current_account_key().trimmed() : account;
}

TradeLineLook TradeRaysManager::_look() const {
    return {_host.theme(), _entry_badges, _host.demo_specs()};
}

bool TradeRaysManager::_is_suspended(int chart_id) const {
    return has_position_drag(chart_id) || (_suspended && _suspended(chart_id));
}

const PositionLineRecord* TradeRaysManager::record(int chart_id, const QString& uid) const {
    const auto it = _sets.find({chart_id, uid});
    return it == _sets.end() ? nullptr : &it->second.record;
}

// Positions -------------------------------------------------------------------------------------

void TradeRaysManager::create_lines_for_position(
    int chart_id, const QString& symbol_text, Ticket ticket, double entry, std::optional<double> sl,
    std::optional<double> tp, std::optional<Side> side, std::optional<double> volume,
    const QString& account_key, std::optional<Millis> flush_delay) {
    const QString symbol = symbol_text.trimmed().toUpper();
    if (chart_id <= 0 || ticket <= 0 || !(entry > 0) || !std::isfinite(entry) || symbol.isEmpty())
        return;
    const QString account = _account(account_key);
    const QString uid = make_position_uid(account, ticket);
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
    _ensure_meta_math(set);
    std::tie(set.sl, set.tp) = _apply_position_drag_hold(set, sl, tp);
    set.new_hold_until = _clock.monotonic() + NEW_POSITION_HOLD;
    const Millis delay = flush_delay.value_or(DEFAULT_FLUSH_DELAY);
    if (delay >= 0ms)
        schedule_chart_flush(chart_id, account, delay);
}

void TradeRaysManager::refresh_position_lines(Ticket ticket, const QString& account_key,
                                              std::optional<double> sl, std::optional<double> tp,
                                              Millis flush_delay) {
    const QString account = _account(account_key);
    const QString uid = make_position_uid(account, ticket);
    for (auto& [key, set] : _sets) {
        if (key.uid != uid)
            continue;
        std::tie(set.sl, set.tp) = _apply_position_drag_hold(set, sl, tp);
        set.new_hold_until.reset();
        schedule_chart_flush(key.chart_id, account, at_least_zero(flush_delay));
    }
}

std::set<int> TradeRaysManager::_erase_sets(const std::function<bool(const LineKey&)>& which) {
    std::set<int> charts;
    for (auto it = _sets.begin(); it != _sets.end();) {
        if (which(it->first)) {
            charts.insert(it->first.chart_id);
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
    const std::set<int> charts =
        _erase_sets([&](const LineKey& key) { return key.uid == uid && key.chart_id != chart_id; });
    _schedule_flushes(charts, account, at_least_zero(flush_delay));
    return charts;
}

void TradeRaysManager::clear_all_trade_lines() {
    std::set<int> charts = _erase_sets([](const LineKey&) { return true; });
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

void TradeRaysManager::_ensure_meta_math(LineSet& set) {
    PositionLineRecord& record = set.record;
    const LineSymbolMath catalog = _host.chart_symbol_math(record.symbol);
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
    QPointer<TradeRaysManager> self(this);
    const std::optional<LineSymbolMath> at_hand = _symbol_info.symbol_info(
        key.first, key.second, [self, key](const std::optional<LineSymbolMath>& math) {
            if (self)
                self->_on_symbol_info(key.first, key.second, math);
        });
    if (at_hand) {
        _symbol_info_asked.erase(key);
        if (*at_hand != LineSymbolMath{})
            _symbol_info_cache[key] = *at_hand;
        record.math.overlay(*at_hand);
    }
}

void TradeRaysManager::_on_symbol_info(const QString& account, const QString& symbol,
                                       const std::optional<LineSymbolMath>& math) {
    _symbol_info_asked.erase({account, symbol});
    if (!math || *math == LineSymbolMath{})
        return;
    _symbol_info_cache[{account, symbol}] = *math;
    std::set<int> charts;
    for (auto& [key, set] : _sets) {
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

void TradeRaysManager::schedule_chart_flush(int chart_id, const QString& account_key,
                                            Millis delay) {
    if (chart_id <= 0)
        return;
    ChartState& chart = _chart(chart_id);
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
    chart.flush_pending = true;
    chart.flush_due = due;
    _scheduler.after(delay, this, [this, chart_id] { _flush_chart_trade_shapes(chart_id, 0); });
}

void TradeRaysManager::schedule_profit_badge_flush(int chart_id, const QString& account_key,
                                                   const QString& uid, Millis delay) {
    if (chart_id <= 0)
        return;
    ChartState& chart = _chart(chart_id);
    if (!uid.trimmed().isEmpty())
        chart.badge_uids.insert(uid.trimmed());
    if (!account_key.trimmed().isEmpty())
        chart.badge_account = account_key.trimmed();
    delay = at_least_zero(delay);
    const Millis due = _clock.monotonic() + delay;
    if (chart.badges_pending && delay != 0ms && chart.badges_due && due >= *chart.badges_due)
        return;
    chart.badges_pending = true;
    chart.badges_due = due;
    _scheduler.after(delay, this, [this, chart_id] { _flush_chart_profit_badges(chart_id, 0); });
}

// Flushing ---------------------------------------------------------------------------------------

void TradeRaysManager::_flush_chart_trade_shapes(int chart_id, int attempt) {
    ChartState& chart = _chart(chart_id);
    chart.flush_pending = false;
    chart.flush_due.reset();
    NativeChartView* view = _host.chart_view(chart_id);
    if (!view)
        return;
    if (_is_suspended(chart_id)) {
        if (attempt < SUSPENDED_RETRIES) {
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
    QString account = account_key;
    if (account.isEmpty())
        account = _chart(chart_id).flush_account;
    if (account.isEmpty())
        account = _host.current_account_key();
    _send_positions(chart_id, *view, account);
}

drawings::DrawingsPayload TradeRaysManager::_position_shapes_payload(int chart_id,
                                                                     const QString& account) const {
    const QString panel_symbol = _host.chart_symbol(chart_id).trimmed().toUpper();
    std::vector<const LineSet*> rows;
    for (const auto& [key, set] : _sets) {
        if (key.chart_id != chart_id)
            continue;
        const PositionLineRecord& r = set.record;
        if (!panel_symbol.isEmpty() && !r.symbol.isEmpty() && r.symbol != panel_symbol)
            continue;
        if (!account.isEmpty() && !r.account_key.isEmpty() && r.account_key != account)
            continue;
        if (r.ticket <= 0 || !(r.entry > 0))
            continue;
        rows.push_back(&set);
    }
    std::ranges::sort(rows, [](const LineSet* a, const LineSet* b) {
        return std::tie(a->record.symbol, a->record.ticket) <
               std::tie(b->record.symbol, b->record.ticket);
    });
    drawings::DrawingsPayload payload;
    payload.version = 1;
    const TradeLineLook look = _look();
    for (const LineSet* set : rows)
        payload.shapes.append(position_line_shapes(chart_id, set->record, set->sl, set->tp, look));
    return payload;
}

void TradeRaysManager::_send_positions(int chart_id, NativeChartView& view,
                                       const QString& account) {
    drawings::DrawingsPayload payload = _position_shapes_payload(chart_id, account);
    ChartState& chart = _chart(chart_id);
    // The view is held weakly, so that a new view at the address of a deleted one still gets its
    // lines.
    if (chart.sent_positions && *chart.sent_positions == payload && chart.sent_to == &view)
        return;
    chart.sent_positions = payload;
    chart.sent_to = &view;
    view.set_trade_positions_state(payload, true);
}

std::vector<PendingLineRow>
TradeRaysManager::_pending_rows_for_chart(int chart_id, const QString& account) const {
    if (!_pending)
        return {};
    const QString panel_symbol = _host.chart_symbol(chart_id).trimmed().toUpper();
    const LineSymbolMath catalog = _host.chart_symbol_math(panel_symbol);
    std::vector<PendingLineRow> rows;
    std::set<QString> tags;
    std::set<std::pair<QString, Ticket>> tickets;
    for (PendingLineRow row : _pending->pending_line_rows()) {
        row.client_tag = row.client_tag.trimmed();
        row.symbol = row.symbol.trimmed().toUpper();
        if (row.client_tag.isEmpty() || tags.contains(row.client_tag))
            continue;
        if (!panel_symbol.isEmpty() && !row.symbol.isEmpty() && row.symbol != panel_symbol)
            continue;
        if (!account.isEmpty() && !row.account_key.isEmpty() && row.account_key != account)
            continue;
        if (row.chart_id > 0 && row.chart_id != chart_id)
            continue;
        if (!(row.price > 0) || !std::isfinite(row.price))
            continue;
        const QString row_account = row.account_key.isEmpty() ? account : row.account_key;
        if (_pending->cancel_hold_active(row.client_tag, row.order_ticket, row.symbol, row_account))
            continue;
        if (row.symbol == panel_symbol)
            row.math.overlay({catalog.point, catalog.digits, catalog.point_value_usd});
        row.sl = normalize_level(row.sl);
        row.tp = normalize_level(row.tp);
        if (row.order_ticket > 0 && !tickets.insert({row.account_key, row.order_ticket}).second)
            continue;
        tags.insert(row.client_tag);
        rows.push_back(std::move(row));
    }
    std::ranges::sort(rows, [](const PendingLineRow& a, const PendingLineRow& b) {
        return std::tie(a.symbol, a.order_ticket, a.client_tag) <
               std::tie(b.symbol, b.order_ticket, b.client_tag);
    });
    return rows;
}

void TradeRaysManager::_send_pending(int chart_id, NativeChartView& view, const QString& account) {
    drawings::DrawingsPayload payload = view.export_drawings_state();
    const qsizetype before = payload.shapes.size();
    payload.shapes.removeIf(
        [](const drawings::DrawingShape& shape) { return is_managed_trade_overlay_shape(shape); });
    const bool dropped = payload.shapes.size() != before;
    const std::vector<PendingLineRow> rows = _pending_rows_for_chart(chart_id, account);
    if (rows.empty() && !dropped)
        return;
    const TradeLineLook look = _look();
    for (const PendingLineRow& row : rows)
        payload.shapes.append(pending_line_shapes(chart_id, row, look));
    payload.timestamp_ms = _clock.now_ms();
    // The document's order lines are all that the chart is to show, even when there are none.
    view.set_drawings_state(payload, drawings::TradeLines::Replace);
}

void TradeRaysManager::_flush_chart_profit_badges(int chart_id, int attempt) {
    ChartState& chart = _chart(chart_id);
    chart.badges_pending = false;
    chart.badges_due.reset();
    std::set<QString> uids = std::exchange(chart.badge_uids, {});
    if (uids.empty())
        return;
    NativeChartView* view = _host.chart_view(chart_id);
    if (!view)
        return;
    if (_is_suspended(chart_id)) {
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
}

// The live positions -----------------------------------------------------------------------------

void TradeRaysManager::sync_open_positions_cache(const std::vector<PositionRow>& positions,
                                                 const QString& account_key,
                                                 std::optional<Millis> flush_delay) {
    const QString account = account_key.trimmed();
    if (account.isEmpty())
        return;
    const auto index = index_rows(positions, account);
    std::set<int> flush;
    std::map<int, std::set<QString>> badges;
    for (auto& [key, set] : _sets) {
        const auto found = index.find(key.uid);
        if (found == index.end())
            continue;
        const PositionRow& row = *found->second;
        const auto drawn = std::pair(set.sl, set.tp);
        std::tie(set.sl, set.tp) = _apply_position_drag_hold(set, row.sl, row.tp);
        PositionLineRecord updated = set.record;
        updated.side = row.side;
        if (std::isfinite(row.volume))
            updated.volume = row.volume;
        if (row.price_open > 0)
            updated.entry = row.price_open;
        if (std::isfinite(row.profit))
            updated.profit = row.profit;
        PositionLineRecord without_profit = updated;
        without_profit.profit = set.record.profit;
        const bool structural =
            drawn != std::pair(set.sl, set.tp) || !(without_profit == set.record);
        const bool profit_changed = updated.profit != set.record.profit;
        set.record = updated;
        if (set.drag && set.drag->active(_clock.monotonic()))
            continue;
        if (structural)
            flush.insert(key.chart_id);
        else if (profit_changed && _entry_badges)
            badges[key.chart_id].insert(key.uid);
    }
    const Millis delay = flush_delay ? at_least_zero(*flush_delay) : DEFAULT_FLUSH_DELAY;
    _schedule_flushes(flush, account, delay);
    for (const auto& [chart_id, uids] : badges) {
        if (flush.contains(chart_id))
            continue;
        for (const QString& uid : uids)
            schedule_profit_badge_flush(chart_id, account, uid);
    }
}

void TradeRaysManager::update_existing_position_profits(const std::vector<PositionRow>& positions,
                                                        const QString& account_key) {
    const QString account = account_key.trimmed();
    if (account.isEmpty())
        return;
    const auto index = index_rows(positions, account);
    for (auto& [key, set] : _sets) {
        const auto found = index.find(key.uid);
        if (found == index.end() || !std::isfinite(found->second->profit))
            continue;
        const double profit = found->second->profit;
        if (set.record.profit && std::abs(*set.record.profit - profit) < 0.005)
            continue;
        if (set.drag && set.drag->active(_clock.monotonic()))
            continue;
        set.record.profit = profit;
        if (_entry_badges)
            schedule_profit_badge_flush(key.chart_id, account, key.uid);
    }
}

void TradeRaysManager::prune_positions(const std::vector<PositionRow>& positions,
                                       const QString& account_key,
                                       std::optional<Millis> flush_delay) {
    const QString account = account_key.trimmed();
    std::set<Ticket> open_tickets;
    std::set<QString> open_uids;
    if (!account.isEmpty()) {
        for (const PositionRow& row : positions) {
            if (row.ticket > 0) {
                open_tickets.insert(row.ticket);
                open_uids.insert(make_position_uid(account, row.ticket));
            }
        }
    }
    for (const int chart_id : _host.open_chart_ids()) {
        _scheduler.post(this, [this, chart_id, open_uids, open_tickets, account] {
            _prune_chart(chart_id, open_uids, open_tickets, account);
        });
    }
    if (account.isEmpty()) {
        _sets.clear();
        if (flush_delay) {
            for (const int id : _host.open_chart_ids())
                schedule_chart_flush(id, {}, at_least_zero(*flush_delay));
        }
        return;
    }
    const Millis now = _clock.monotonic();
    const QString prefix = account + ":";
    std::set<int> noted;
    for (auto it = _sets.begin(); it != _sets.end();) {
        const QString uid = it->first.uid.trimmed();
        LineSet& set = it->second;
        bool drop = false;
        if (uid.startsWith(prefix) && !open_uids.contains(uid))
            drop = !(set.new_hold_until && *set.new_hold_until > now);
        else if (uid.startsWith(prefix))
            set.new_hold_until.reset();
        else
            drop = true;
        if (drop) {
            noted.insert(it->first.chart_id);
            it = _sets.erase(it);
        } else {
            ++it;
        }
    }
    if (flush_delay)
        _schedule_flushes(noted, account, at_least_zero(*flush_delay));
}

void TradeRaysManager::_prune_chart(int chart_id, const std::set<QString>& open_uids,
                                    const std::set<Ticket>& open_tickets, const QString& account) {
    NativeChartView* view = _host.chart_view(chart_id);
    if (!view)
        return;
    drawings::DrawingsPayload payload = view->export_drawings_state();
    const Millis now = _clock.monotonic();
    bool changed = false;
    drawings::ShapeList kept;
    for (drawings::DrawingShape shape : payload.shapes) {
        const TradeShapeRef ref = shape_ref(shape, account);
        if (!ref.is_position_line()) {
            kept.append(shape);
            continue;
        }
        const auto held = [&] {
            const auto it = _sets.find({chart_id, ref.uid});
            return it != _sets.end() && it->second.new_hold_until &&
                   *it->second.new_hold_until > now;
        };
        const auto end_hold = [&](const QString& uid) {
            if (const auto it = _sets.find({chart_id, uid}); it != _sets.end())
                it->second.new_hold_until.reset();
        };
        if (account.isEmpty() || ref.account_key != account) {
            changed = true;
        } else if (open_uids.contains(ref.uid)) {
            end_hold(ref.uid);
            kept.append(shape);
        } else if (open_tickets.contains(ref.ticket)) {
            const QString uid = make_position_uid(account, ref.ticket);
            if (shape.style.get(keys::ACCOUNT_KEY) != account ||
                shape.style.get(keys::UID) != uid) {
                shape.style.set(keys::ACCOUNT_KEY, account);
                shape.style.set(keys::UID, uid);
                changed = true;
            }
            end_hold(uid);
            kept.append(shape);
        } else if (held()) {
            kept.append(shape);
        } else {
            changed = true;
        }
    }
    if (!changed)
        return;
    payload.shapes = kept;
    payload.timestamp_ms = _clock.now_ms();
    view->set_drawings_state(payload);
}

PositionLinesSnapshot TradeRaysManager::get_position_snapshot(Ticket ticket,
                                                              const QString& account_key) const {
    PositionLinesSnapshot snapshot;
    snapshot.ticket = ticket;
    snapshot.account_key = _account(account_key);
    snapshot.uid = make_position_uid(snapshot.account_key, ticket);
    std::vector<const std::pair<const LineKey, LineSet>*> sets;
    for (const auto& entry : _sets) {
        if (entry.first.uid == snapshot.uid)
            sets.push_back(&entry);
    }
    std::ranges::sort(sets, {}, [](const auto* e) { return e->second.created; });
    for (const auto* entry : sets) {
        const LineSet& set = entry->second;
        snapshot.chart_ids.push_back(entry->first.chart_id);
        if (snapshot.symbol.isEmpty())
            snapshot.symbol = set.record.symbol;
        if (!snapshot.side)
            snapshot.side = set.record.side;
        if (!snapshot.volume)
            snapshot.volume = set.record.volume;
        if (!snapshot.entry)
            snapshot.entry = set.record.entry;
        if (!snapshot.sl)
            snapshot.sl = set.sl;
        if (!snapshot.tp)
            snapshot.tp = set.tp;
    }
    return snapshot;
}

// Drags -----------------------------------------------------------------------------------------

bool TradeRaysManager::has_position_drag(int chart_id) const {
    const Millis now = _clock.monotonic();
    for (const auto& [key, set] : _sets) {
        if (key.chart_id == chart_id && set.drag && set.drag->active(now))
            return true;
    }
    return false;
}

std::pair<std::optional<double>, std::optional<double>>
TradeRaysManager::_apply_position_drag_hold(LineSet& set, std::optional<double> sl,
                                            std::optional<double> tp) {
    sl = normalize_level(sl);
    tp = normalize_level(tp);
    if (!set.drag)
        return {sl, tp};
    const DragState& drag = *set.drag;
    if (!levels_changed(sl, drag.desired_sl) && !levels_changed(tp, drag.desired_tp) &&
        !drag.dirty && !drag.inflight) {
        set.drag.reset(); // The account confirmed the drag.
        return {sl, tp};
    }
    if (drag.active(_clock.monotonic()))
        return {drag.desired_sl, drag.desired_tp};
    set.drag.reset();
    return {sl, tp};
}

void TradeRaysManager::handle_trade_positions_changed(int chart_id, const QString& echo_symbol,
                                                      const drawings::DrawingsPayload& payload) {
    const QString account = _host.current_account_key();
    if (account.isEmpty() || chart_id <= 0)
        return;
    struct Group {
        QString uid;
        Ticket ticket = 0;
        QString symbol;
        std::map<QString, double> prices;
    };
    std::vector<Group> groups;
    for (const drawings::DrawingShape& shape : payload.shapes) {
        const TradeShapeRef ref = shape_ref(shape, account);
        if (!ref.is_position_line() || ref.account_key != account ||
            (ref.role != "entry" && ref.role != "sl" && ref.role != "tp") ||
            !std::isfinite(shape.price()))
            continue;
        auto it = std::ranges::find(groups, ref.uid, &Group::uid);
        if (it == groups.end()) {
            groups.push_back({ref.uid, ref.ticket, {}, {}});
            it = std::prev(groups.end());
        }
        const QString symbol = shape.style.get(keys::SYMBOL).trimmed().toUpper();
        if (!symbol.isEmpty())
            it->symbol = symbol;
        it->prices[ref.role] = shape.price();
    }
    const Millis now = _clock.monotonic();
    for (Group& group : groups) {
        const auto found = _sets.find({chart_id, group.uid});
        if (found == _sets.end() || found->second.ignore_echoes_until > now)
            continue;
        LineSet& set = found->second;
        const bool has_sl = group.prices.contains("sl");
        const bool has_tp = group.prices.contains("tp");
        if (!has_sl && !has_tp)
            continue;
        std::optional<double> prev_sl = set.sl;
        std::optional<double> prev_tp = set.tp;
        if (!prev_sl || !prev_tp) {
            const PositionLinesSnapshot snapshot = get_position_snapshot(group.ticket, account);
            prev_sl = prev_sl ? prev_sl : snapshot.sl;
            prev_tp = prev_tp ? prev_tp : snapshot.tp;
        }
        const std::optional<double> sl = has_sl ? normalize_level(group.prices["sl"]) : prev_sl;
        const std::optional<double> tp = has_tp ? normalize_level(group.prices["tp"]) : prev_tp;
        const bool changed_sl = has_sl && levels_changed(sl, prev_sl);
        const bool changed_tp = has_tp && levels_changed(tp, prev_tp);
        const QString symbol =
            group.symbol.isEmpty() ? echo_symbol.trimmed().toUpper() : group.symbol;
        if ((!changed_sl && !changed_tp) || symbol.isEmpty())
            continue;

        // The side and price come from the account's row: without one the drag goes out as it is.
        const std::optional<PositionRow> row =
            _drag_port ? _drag_port->live_position(group.ticket, symbol) : std::nullopt;
        DraggedLevels drag;
        if (row) {
            drag.side = row->side;
            if (row->price_current > 0)
                drag.current_price = row->price_current;
            else if (const double last = _drag_port->chart_last_price(chart_id); last > 0)
                drag.current_price = last;
        }
        drag.point = set.record.math.point;
        const auto entry_line = group.prices.find("entry");
        drag.entry = entry_line != group.prices.end()
                         ? normalize_level(entry_line->second)
                         : (row ? normalize_level(row->price_open) : std::nullopt);
        drag.sl = sl;
        drag.tp = tp;
        drag.previous = {prev_sl, prev_tp};
        drag.changed_sl = changed_sl;
        drag.changed_tp = changed_tp;
        const CanonicalLevels levels = canonicalize_trade_levels_for_side(drag);
        if (position_levels_would_trigger_immediately(drag.side, drag.current_price, levels.sl,
                                                      levels.tp, drag.point, levels.changed_sl,
                                                      levels.changed_tp)) {
            refresh_position_lines(group.ticket, account, row->sl, row->tp);
            // What the chart holds is the dragged line, so it must be sent again.
            _chart(chart_id).sent_positions.reset();
            if (_drag_port)
                _drag_port->show_error(
                    QString("Ignored immediate-trigger trade level for ticket=%1.")
                        .arg(group.ticket));
            continue;
        }
        _queue_drag(chart_id, group.uid, levels.sl, levels.tp, prev_sl, prev_tp);
    }
}

void TradeRaysManager::_queue_drag(int chart_id, const QString& uid, std::optional<double> sl,
                                   std::optional<double> tp, std::optional<double> prev_sl,
                                   std::optional<double> prev_tp) {
    LineSet& set = _sets.at({chart_id, uid});
    const std::uint64_t token = ++_drag_seq;
    set.drag = DragState{normalize_level(sl),
                         normalize_level(tp),
                         normalize_level(prev_sl),
                         normalize_level(prev_tp),
                         true,
                         false,
                         token,
                         _clock.monotonic() + DRAG_HOLD_QUEUED};
    set.sl = set.drag->desired_sl;
    set.tp = set.drag->desired_tp;
    schedule_chart_flush(chart_id, set.record.account_key, 0ms);
    _scheduler.after(DRAG_QUIET_TIME, this,
                     [this, chart_id, uid, token] { _send_drag(chart_id, uid, token); });
}

void TradeRaysManager::_send_drag(int chart_id, const QString& uid, std::uint64_t token) {
    const auto found = _sets.find({chart_id, uid});
    if (found == _sets.end() || !found->second.drag || found->second.drag->token != token ||
        !found->second.drag->dirty || !_drag_port)
        return;
    LineSet& set = found->second;
    DragState& drag = *set.drag;
    const PositionLineRecord& record = set.record;
    if (record.ticket <= 0 || record.symbol.isEmpty())
        return;
    std::optional<double> sl = drag.desired_sl;
    std::optional<double> tp = drag.desired_tp;
    if (sl && !tp) {
        const std::optional<PositionRow> row =
            _drag_port->live_position(record.ticket, record.symbol);
        const std::optional<Side> side =
            record.side ? record.side : (row ? std::optional(row->side) : std::nullopt);
        const double entry = row && row->price_open > 0 ? row->price_open : record.entry;
        if (side) {
            tp = normalize_level(_drag_port->default_take_profit(entry, *sl, *side,
                                                                 record.math.digits.value_or(0),
                                                                 record.math.point.value_or(0.0)));
            if (tp) {
                drag.desired_tp = tp;
                set.tp = tp;
            }
        }
    }
    drag.dirty = false;
    drag.inflight = true;
    QPointer<TradeRaysManager> self(this);
    _drag_port->modify_position(record.ticket, record.symbol, sl, tp,
                                [self, chart_id, uid, token, sl, tp](bool ok) {
                                    if (self)
                                        self->_on_drag_sent(chart_id, uid, token, ok, sl, tp);
                                });
}

void TradeRaysManager::_on_drag_sent(int chart_id, const QString& uid, std::uint64_t token, bool ok,
                                     std::optional<double> sl, std::optional<double> tp) {
    const auto found = _sets.find({chart_id, uid});
    if (found == _sets.end() || !found->second.drag || found->second.drag->token != token)
        return; // Gone, or a newer drag took over.
    LineSet& set = found->second;
    DragState& drag = *set.drag;
    if (ok) {
        drag.dirty = false;
        drag.inflight = false;
        drag.hold_until = _clock.monotonic() + DRAG_HOLD_AFTER_SUCCESS;
        drag.desired_sl = sl;
        drag.desired_tp = tp;
        set.sl = sl;
        set.tp = tp;
        schedule_chart_flush(chart_id, set.record.account_key, 0ms);
        if (_drag_port)
            _drag_port->kick_sync_burst();
        return;
    }
    set.sl = drag.prev_sl;
    set.tp = drag.prev_tp;
    set.drag.reset();
    set.ignore_echoes_until = _clock.monotonic() + ECHO_IGNORE_AFTER_FAILURE;
    // The chart shows the dragged line, not what it was last sent.
    _chart(chart_id).sent_positions.reset();
    schedule_chart_flush(chart_id, set.record.account_key, 0ms);
}

} // namespace morvane
