#include "trading/accounts/live_trades_monitor.h"

#include "base/core/clock.h"
#include "base/core/guarded_call.h"
#include "base/core/workers.h"
#include "data/storage/linked_account_repository.h"
#include "trading/accounts/account_queries.h"
#include "trading/accounts/live_book.h"
#include "trading/accounts/live_gateway.h"
#include "trading/accounts/symbol_maps.h"
#include "trading/accounts/trade_account_selection.h"
#include "trading/model/trade_traces.h"

#include <algorithm>

namespace morvane {
namespace {

const QString DEFAULT_STREAM_SYMBOL = "EURUSD";

std::set<Ticket> tickets_of(const std::vector<PositionRow>& rows) {
    std::set<Ticket> tickets;
    for (const PositionRow& row : rows) {
        if (const auto ticket = live_row_ticket(row))
            tickets.insert(*ticket);
    }
    return tickets;
}

Json last_tickets(const std::set<Ticket>& tickets, std::size_t count = 50) {
    Json list = Json::array();
    auto it = tickets.begin();
    std::advance(it, tickets.size() > count ? tickets.size() - count : 0);
    for (; it != tickets.end(); ++it)
        list.push_back(*it);
    return list;
}

HeldPositions without_holds(std::vector<PositionRow> incoming, std::set<Ticket> previous) {
    HeldPositions held;
    held.new_tickets = tickets_of(incoming);
    held.positions = std::move(incoming);
    std::ranges::set_difference(
        previous, held.new_tickets,
        std::inserter(held.raw_closed_tickets, held.raw_closed_tickets.end()));
    held.effective_closed_tickets = held.raw_closed_tickets;
    held.previous_tickets = std::move(previous);
    return held;
}

} // namespace

bool live_pending_orders_due(const LivePollRequest& request, EpochMillis last_update_ms,
                             EpochMillis now) {
    if (is_demo_session(request.connection.session))
        return true;
    if (request.fast_positions_only)
        return false;
    if (request.force)
        return true;
    return last_update_ms == 0 ||
           now - last_update_ms >= LiveTradesMonitor::PENDING_ORDERS_INTERVAL.count();
}

bool live_account_info_due(const LivePollRequest& request, bool dock_exists,
                           EpochMillis last_update_ms, EpochMillis now) {
    if (request.fast_positions_only || !dock_exists)
        return false;
    return last_update_ms == 0 ||
           now - last_update_ms >= LiveTradesMonitor::ACCOUNT_INFO_INTERVAL.count();
}

LiveTradesSnapshot fetch_live_trades_snapshot(const AccountQueries& queries,
                                              const LivePollRequest& request) {
    LiveTradesSnapshot snapshot{.account_key = request.account_key};
    auto positions = queries.positions_list();
    if (!positions) {
        snapshot.error =
            positions.error().message.isEmpty() ? QString("error") : positions.error().message;
        return snapshot;
    }
    snapshot.ok = true;
    snapshot.positions = std::move(*positions);
    if (request.orders_due) {
        if (auto orders = queries.pending_orders_list()) {
            snapshot.pending_orders = std::move(*orders);
            snapshot.orders_ok = true;
        } else {
            snapshot.error = orders.error().message;
        }
    }
    if (request.account_info_due) {
        if (auto info = queries.client().account_info(request.connection)) {
            snapshot.account_info = std::move(*info);
            snapshot.account_ok = true;
        }
    }
    return snapshot;
}

LiveTradesMonitor::LiveTradesMonitor(Parts parts)
    : _parts(std::move(parts)), _timer(_parts.scheduler) {
    connect(&_parts.selection, &AccountSelection::monitor_start_requested, this,
            [this] { start_live_trades_monitor(); });
    connect(&_parts.selection, &AccountSelection::monitor_stop_requested, this,
            [this](bool clear_lines) { stop_live_trades_monitor(clear_lines); });
    _runner = [this](Fetch fetch, bool may_block, std::function<void(LiveTradesSnapshot)> done) {
        const MonitorAccountKey key = _parts.selection.monitor_account_key();
        auto work = [fetch = std::move(fetch)](std::stop_token stop) -> Result<LiveTradesSnapshot> {
            return fetch(std::move(stop));
        };
        auto answer = [done = std::move(done), key](Result<LiveTradesSnapshot> answer) {
            if (answer)
                done(std::move(*answer));
            else
                done({.account_key = key, .error = answer.error().message});
        };
        if (may_block) {
            _parts.workers.run(&_life, std::move(work), std::move(answer));
            return true;
        }
        return _parts.workers.run_elsewhere(&_life, std::move(work), std::move(answer));
    };
}

void LiveTradesMonitor::start_live_trades_monitor() {
    if (!_timer.is_active()) {
        _timer.start_repeating(POLL_INTERVAL, [this] {
            guarded_call("poll the live trades", [this] { schedule_live_trades_poll(); });
        });
    }
    schedule_live_trades_poll(true);
}

void LiveTradesMonitor::stop_live_trades_monitor(bool clear_lines) {
    if (clear_lines || _parts.selection.connection().session.isEmpty())
        _set_states(ServerStatus::Disconnected, ServerStatus::Disconnected);
    _timer.stop();
    ++_generation;
    _poll_inflight = false;
    _poll_pending = false;
    _poll_pending_force = false;
    _poll_pending_fast = false;
    _parts.book.clear();
    guarded_call("clear the money management", [this] { _steps->clear_money_management_states(); });
    if (_gateway) {
        guarded_call("clear the gateway streams", [this] {
            _gateway->clear_stream_states();
            _gateway->reset_reconnect_state();
            _gateway->clear_status();
        });
    }
    if (clear_lines) {
        guarded_call("clear the trade lines", [this] {
            if (_steps->has_trade_lines()) {
                _steps->clear_all_trade_lines();
                _steps->clear_all_pending_order_lines();
            }
        });
        guarded_call("clear the pending orders", [this] { _steps->clear_pending_order_states(); });
    }
    _parts.book.notify_changed();
}

void LiveTradesMonitor::_set_states(ServerStatus proxy, ServerStatus meta_trader) {
    _parts.selection.set_trade_connection_states(proxy, meta_trader);
}

void LiveTradesMonitor::_clear_quote_lines_and_strips() {
    guarded_call("clear the quote lines", [this] { _steps->clear_quote_lines(); });
    if (_gateway)
        guarded_call("clear the gateway strips", [this] { _gateway->clear_status(); });
}

QString LiveTradesMonitor::_stream_symbol() const {
    const QString symbol = _primary_symbol ? _primary_symbol().trimmed().toUpper() : QString();
    return symbol.isEmpty() ? DEFAULT_STREAM_SYMBOL : symbol;
}

void LiveTradesMonitor::schedule_live_trades_poll(bool force, bool fast_positions_only) {
    AccountSelection& selection = _parts.selection;
    if (!selection.requires_proxy()) {
        _clear_quote_lines_and_strips();
        return;
    }
    // A remote or broker account that still holds a demo session gets nothing of the demo's.
    const TradeConnectionContext connection = selection.proxy_chart_connection();
    const bool gateway_session = is_broker_gateway_session(connection.session);
    if (!gateway_session)
        _clear_quote_lines_and_strips();

    const MonitorAccountKey key = selection.monitor_account_key();
    const std::int64_t account_id = selection.local_account_id();
    const bool ready = !connection.session.isEmpty() && !connection.host.isEmpty() &&
                       connection.port > 0 && !key.isEmpty();
    const bool gateway_busy =
        selection.selection().is_broker() && _gateway && _gateway->connect_in_flight();
    if (gateway_busy && !ready) {
        _gateway->show_status({.session = "Connecting"});
        return;
    }
    if (!ready) {
        guarded_call("clear the quote lines", [this] { _steps->clear_quote_lines(); });
        if (connection.session.isEmpty() || connection.host.isEmpty() || connection.port <= 0)
            _set_states(ServerStatus::Disconnected, ServerStatus::Disconnected);
        if (_gateway) {
            if (gateway_session && !connection.session.isEmpty())
                _gateway->show_status({.session = "Disconnected"});
            else
                _gateway->clear_status();
        }
        return;
    }
    if (gateway_session) {
        if (!_gateway)
            return;
        if (!_gateway_session_checks(connection.session, key, account_id, gateway_busy))
            return;
    }
    if (_poll_inflight) {
        _poll_pending = true;
        _poll_pending_force = _poll_pending_force || force;
        _poll_pending_fast = _poll_pending_fast || fast_positions_only;
        return;
    }
    if (gateway_session) {
        _gateway_stream_poll(connection.session, key, account_id);
        return;
    }

    const EpochMillis now = _parts.clock.now_ms();
    LivePollRequest request{.connection = connection,
                            .account_key = key,
                            .force = force,
                            .fast_positions_only = fast_positions_only};
    request.orders_due =
        live_pending_orders_due(request, _parts.book.pending_orders_last_update_ms(), now);
    request.account_info_due = live_account_info_due(
        request, _account_values_wanted, _parts.book.account_info_last_update_ms(), now);

    // The worker gets copies of all that it reads, the cached rows included.
    AccountSnapshot account = make_account_snapshot(selection.selection(), connection,
                                                    _parts.symbol_maps, _parts.linked_accounts);
    account.positions = _parts.book.positions();
    account.pending_orders = _parts.book.pending_orders();
    AccountQueries queries(_parts.client, std::move(account));

    _poll_inflight = true;
    _poll_session = connection.session;
    const std::uint64_t generation = _generation;
    // The demo engine answers at once; a relay may keep the GUI thread waiting on the network.
    const bool may_block = is_demo_session(connection.session);
    const bool started = _runner(
        [queries = std::move(queries), request](std::stop_token stop) {
            return fetch_live_trades_snapshot(queries.stoppable_by(std::move(stop)), request);
        },
        may_block,
        [this, generation](LiveTradesSnapshot snapshot) {
            // Fetched before a stop: whatever it says is no longer so.
            if (generation != _generation)
                return;
            apply_live_trades_snapshot(snapshot);
        });
    // Refused for want of a thread: the rows stay as they are and the next tick tries again.
    if (!started)
        _poll_inflight = false;
}

void LiveTradesMonitor::apply_live_trades_snapshot(const LiveTradesSnapshot& snapshot,
                                                   bool visuals_applied) {
    _poll_inflight = false;
    if (_parts.selection.monitor_account_key() != snapshot.account_key)
        return;
    const bool demo_monitor = is_demo_session(_parts.selection.connection().session);
    if (snapshot.ok) {
        _apply_ok(snapshot, demo_monitor, visuals_applied);
    } else {
        const QString error = snapshot.error.isEmpty() ? QString("error") : snapshot.error;
        _parts.book.set_last_error(error);
        guarded_call("report the failed poll",
                     [&] { _steps->handle_trade_monitor_error(error, snapshot.account_key); });
    }
    _parts.book.notify_changed();
    _run_follow_up();
}

void LiveTradesMonitor::_run_follow_up() {
    if (!_poll_pending)
        return;
    const bool force = _poll_pending_force;
    const bool fast = _poll_pending_fast;
    _poll_pending = false;
    _poll_pending_force = false;
    _poll_pending_fast = false;
    _parts.scheduler.after(FOLLOW_UP_DELAY, &_life, [this, force, fast] {
        guarded_call("poll the live trades", [&] { schedule_live_trades_poll(force, fast); });
    });
}

void LiveTradesMonitor::_apply_ok(const LiveTradesSnapshot& snapshot, bool demo_monitor,
                                  bool visuals_applied) {
    LiveBook& book = _parts.book;
    const MonitorAccountKey& key = snapshot.account_key;
    const EpochMillis now = _parts.clock.now_ms();

    std::vector<PositionRow> incoming = snapshot.positions;
    guarded_call("drop the closed positions",
                 [&] { incoming = _steps->filter_recently_closed_positions(std::move(incoming)); });
    const MonitorAccountKey previous_key = book.snapshot_account_key();
    const std::vector<PositionRow> previous =
        previous_key == key ? book.positions() : std::vector<PositionRow>();
    _set_states(ServerStatus::Connected, ServerStatus::Connected);

    std::optional<HeldPositions> held;
    guarded_call("hold the positions",
                 [&] { held = _steps->positions_with_partial_holds(key, previous, incoming); });
    if (!held)
        held = without_holds(incoming, tickets_of(previous));
    else if (held->previous_tickets.empty())
        held->previous_tickets = tickets_of(previous);

    std::vector<Ticket> opened;
    for (const Ticket ticket : tickets_of(incoming)) {
        if (!held->previous_tickets.contains(ticket))
            opened.push_back(ticket);
    }
    if (!opened.empty()) {
        guarded_call("hold the opened positions",
                     [&] { _steps->remember_visual_open_hold(key, opened, VISUAL_OPEN_HOLD); });
    }

    // The followers get the rows applied here, not the book itself: the commands they send may
    // patch the book with their answers while a follower still walks the rows.
    const std::vector<PositionRow> positions = held->positions;
    book.set_positions(positions);
    guarded_call("clear the provisional visuals",
                 [&] { _steps->clear_matching_provisional_visuals(key, positions); });
    book.set_snapshot_account_key(key);

    const std::set<Ticket>& closed = held->effective_closed_tickets;
    bool history_needed = !closed.empty();
    if (!held->raw_closed_tickets.empty()) {
        broker_partial_trace("windows.live_apply.closed_tickets",
                             {{"account_key", key.toStdString()},
                              {"previous_account_key", previous_key.toStdString()},
                              {"closed_tickets", last_tickets(held->raw_closed_tickets, 1u << 30)},
                              {"held_closed_tickets", last_tickets(held->held_closed_tickets)},
                              {"effective_closed_tickets", last_tickets(closed, 1u << 30)},
                              {"previous_tickets", last_tickets(held->previous_tickets)},
                              {"new_tickets", last_tickets(held->new_tickets)},
                              {"positions_count", positions.size()}});
    }
    guarded_call("test the history bootstrap", [&] {
        if (_steps->trade_history_bootstrap_needed(key, previous_key, held->previous_tickets,
                                                   held->new_tickets, demo_monitor))
            history_needed = true;
    });

    if (snapshot.orders_ok) {
        guarded_call("apply the pending orders", [&] {
            if (demo_monitor) {
                if (!_steps->sync_demo_pending_projection(key, snapshot.pending_orders))
                    book.set_pending_orders(snapshot.pending_orders, now);
                return;
            }
            std::vector<PendingOrderRow> orders =
                _steps->filter_recently_canceled_pending_orders(snapshot.pending_orders, key);
            // A market order listed on its way to becoming a position is no pending order.
            std::erase_if(orders, [](const PendingOrderRow& row) {
                return !row.kind_is_known || is_market_order(row.kind);
            });
            book.set_pending_orders(std::move(orders), now);
        });
    }
    if (snapshot.account_ok && snapshot.account_info)
        book.set_account_info(*snapshot.account_info, now);
    book.set_last_error({});
    book.set_last_update_ms(now);

    guarded_call("track the level histories",
                 [&] { _steps->track_trade_level_histories(key, positions); });
    guarded_call("drop the converted pending orders",
                 [&] { _steps->drop_converted_pending_projection(key, positions); });
    if (!closed.empty()) {
        guarded_call("close the level histories",
                     [&] { _steps->mark_trade_level_histories_closed(key, closed); });
    }

    if (_steps->has_trade_lines()) {
        if (!visuals_applied) {
            for (const Ticket ticket : closed) {
                magic_trace_log("windows.trade_rays.remove_position_lines",
                                {{"account_key", key.toStdString()},
                                 {"ticket", ticket},
                                 {"source", "live_apply.closed_tickets"}});
                guarded_call("remove the closed lines",
                             [&] { _steps->remove_position_lines(ticket, key); });
            }
            guarded_call("reconcile the trade lines", [&] {
                _steps->reconcile_trade_visuals(key, positions, book.pending_orders());
            });
        }
        // Also after the gateway's stream drew the lines itself, which leaves the records of
        // orders that its list no longer holds: only this sync lets them lapse.
        if (snapshot.orders_ok && !demo_monitor) {
            guarded_call("sync the pending lines", [&] {
                _steps->sync_pending_order_lines(key, positions, book.pending_orders());
            });
        }
        if (!visuals_applied) {
            guarded_call("sync the position lines",
                         [&] { _steps->sync_open_positions_cache(positions, key); });
            if (!closed.empty() || previous_key != key)
                guarded_call("prune the position lines",
                             [&] { _steps->prune_positions(positions, key); });
        }
    }
    guarded_call("run the money management",
                 [&] { _steps->process_money_management_positions(positions); });
    if (history_needed) {
        guarded_call("refresh the trade history", [&] {
            if (!closed.empty())
                _steps->schedule_trade_history_auto_refresh("position.closed", CLOSE_REFRESH_DELAY);
            else
                _steps->schedule_trade_history_auto_refresh("bootstrap", BOOTSTRAP_REFRESH_DELAY);
        });
    }
}

} // namespace morvane
