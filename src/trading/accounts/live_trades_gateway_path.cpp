// The live trades monitor's beat for a broker gateway session: no command goes out; the stream's
// queued events are folded in.
#include "base/core/clock.h"
#include "base/core/guarded_call.h"
#include "trading/accounts/live_book.h"
#include "trading/accounts/live_gateway.h"
#include "trading/accounts/live_trades_monitor.h"
#include "trading/accounts/trade_account_selection.h"

#include <algorithm>

namespace morvane {
namespace {

const QString BROKER_TIME_REQUIRED =
    "Broker time context is required before this broker session can trade.";

bool is_active_session(const QString& state) {
    const QString word = state.trimmed().toLower();
    return word == "live" || word == "ready" || word == "warming up";
}

// Absent, or an empty text.
bool is_blank(const Json& value) {
    return value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty());
}

// Copies the value of `key` unless it is blank or the same; `always` copies a blank one too.
bool copy_field(Json& target, const Json& source, const char* key, bool always = false) {
    if (!source.is_object() || !source.contains(key))
        return false;
    const Json& value = source.at(key);
    if ((!always && is_blank(value)) || (target.is_object() && target.value(key, Json()) == value))
        return false;
    if (!target.is_object())
        target = Json::object();
    target[key] = value;
    return true;
}

} // namespace

bool LiveTradesMonitor::_gateway_session_checks(const TradeSessionId& session,
                                                const MonitorAccountKey& key,
                                                std::int64_t account_id, bool gateway_busy) {
    GatewayStripStatus status;
    guarded_call("read the gateway status", [&] { status = _gateway->current_status(session); });
    if (!status.connected || !is_active_session(status.session)) {
        _gateway->show_status(_gateway->recovery_status(status));
        if (gateway_busy)
            return false;
        _set_states(ServerStatus::Disconnected, ServerStatus::Disconnected);
        _gateway->maybe_start_reconnect(account_id, _stream_symbol());
        return false;
    }
    if (status.session.trimmed().toLower() == "warming up") {
        _gateway->show_status(status);
        _set_states(ServerStatus::Connected, ServerStatus::Connected);
        return false;
    }
    _gateway->reset_reconnect_state();
    const Result<Json> context = _gateway->ensure_required_broker_time_context(key);
    if (!context) {
        const QString error =
            context.error().message.isEmpty() ? BROKER_TIME_REQUIRED : context.error().message;
        if (_gateway->broker_time_error_is_transient(error)) {
            if (status.session_note.isEmpty())
                status.session_note = "Syncing broker time";
            status.session_danger = false;
            status.error_message.clear();
            _gateway->show_status(status);
            _set_states(ServerStatus::Connected, ServerStatus::Connected);
            return true;
        }
        _parts.book.set_last_error(error);
        status.session_danger = true;
        status.error_message = error;
        _gateway->show_status(status);
        _set_states(ServerStatus::Connected, ServerStatus::Disconnected);
        _parts.book.notify_changed();
        return false;
    }
    if (!context->is_null() && !context->empty())
        status.broker_time_context = *context;
    _gateway->show_status(status);
    return true;
}

void LiveTradesMonitor::_gateway_stream_poll(const TradeSessionId& session,
                                             const MonitorAccountKey& key,
                                             std::int64_t account_id) {
    const QString symbol = _stream_symbol();
    GatewayStreamReduction reduction;
    guarded_call("fold the gateway stream",
                 [&] { reduction = _gateway->drain_and_reduce(session, key, account_id, symbol); });
    if (!reduction.quote.is_null() && !reduction.quote.empty()) {
        const QString quote_symbol =
            reduction.quote_symbol.isEmpty() ? symbol : reduction.quote_symbol;
        guarded_call("show the broker quote",
                     [&] { _steps->apply_quote_lines(quote_symbol, reduction.quote); });
    }
    if (reduction.changed) {
        guarded_call("update the trade lines", [&] {
            _gateway->apply_fast_trade_visuals(session, key, reduction.positions, reduction.orders,
                                               reduction.orders_ok);
        });
        apply_live_trades_snapshot({.account_key = key,
                                    .ok = true,
                                    .positions = reduction.positions,
                                    .pending_orders = reduction.orders,
                                    .account_info = reduction.account,
                                    .orders_ok = reduction.orders_ok,
                                    .account_ok = reduction.account_ok && reduction.account},
                                   true);
        return;
    }
    if (reduction.quote_pl_changed)
        apply_broker_gateway_quote_pl_update(key, reduction.positions, reduction.account);
    // The stream is alive, though nothing shown moved.
    if (reduction.events_drained > 0)
        _set_states(ServerStatus::Connected, ServerStatus::Connected);
}

bool LiveTradesMonitor::apply_broker_gateway_quote_pl_update(
    const MonitorAccountKey& key, const std::vector<PositionRow>& positions,
    const std::optional<TradeAccountInfo>& info) {
    LiveBook& book = _parts.book;
    if (key != _parts.selection.monitor_account_key())
        return false;
    if (!book.snapshot_account_key().isEmpty() && book.snapshot_account_key() != key)
        return false;
    // By ticket, the first row of each.
    std::vector<std::pair<Ticket, const PositionRow*>> incoming;
    incoming.reserve(positions.size());
    for (const PositionRow& row : positions) {
        if (const auto ticket = live_row_ticket(row))
            incoming.emplace_back(*ticket, &row);
    }
    if (incoming.empty() || book.positions().empty())
        return false;
    std::ranges::stable_sort(incoming, {}, &std::pair<Ticket, const PositionRow*>::first);

    std::vector<PositionRow> rows = book.positions();
    bool changed = false;
    for (PositionRow& row : rows) {
        const auto ticket = live_row_ticket(row);
        if (!ticket)
            continue;
        const auto found = std::ranges::lower_bound(incoming, *ticket, {},
                                                    &std::pair<Ticket, const PositionRow*>::first);
        if (found == incoming.end() || found->first != *ticket)
            continue;
        const PositionRow& fresh = *found->second;
        if (fresh.price_current != 0 && fresh.price_current != row.price_current) {
            row.price_current = fresh.price_current;
            changed = true;
        }
        if (fresh.profit != row.profit) {
            row.profit = fresh.profit;
            changed = true;
        }
        for (const char* key :
             {"price_current", "last", "profit", "pl", "profit_calculated", "quote_update_ms"})
            changed = copy_field(row.fields, fresh.fields, key) || changed;
        changed = copy_field(row.fields, fresh.fields, "profit_source", true) || changed;
    }
    if (!changed)
        return false;

    std::optional<TradeAccountInfo> account = book.account_info();
    if (info && account) {
        account->profit = info->profit;
        if (info->equity != 0)
            account->equity = info->equity;
        for (const char* key :
             {"profit", "floating", "profit_calculated", "floating_calculated", "equity"})
            copy_field(account->fields, info->fields, key);
        copy_field(account->fields, info->fields, "profit_source", true);
    }
    book.patch_quotes(std::move(rows), std::move(account), _parts.clock.now_ms());
    guarded_call("update the profit texts",
                 [&] { _steps->update_existing_position_profits(book.positions(), key); });
    return true;
}

} // namespace morvane
