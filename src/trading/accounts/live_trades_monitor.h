// Keeps the live book of the selected account current: a poll every 500 ms while an account is
// connected, fetched on a worker, one at a time, and applied on the GUI thread. A gateway session's
// book arrives by stream instead, and is folded in on the same beat.
#pragma once

#include "base/core/scheduler.h"
#include "data/servers/server_choice_policy.h"
#include "trading/accounts/live_apply_steps.h"
#include "trading/commands/trade_client.h"

#include <QObject>
#include <functional>
#include <optional>
#include <set>

namespace morvane {

class AccountQueries;
class AccountSelection;
class AccountSymbolMaps;
class Clock;
class LinkedAccountRepository;
class LiveBook;
class LiveGateway;
class Workers;

// One poll's answer.
struct LiveTradesSnapshot {
    MonitorAccountKey account_key; // The account that was current when the poll started.
    bool ok = false;               // The positions were fetched.
    std::vector<PositionRow> positions;
    std::vector<PendingOrderRow> pending_orders;
    std::optional<TradeAccountInfo> account_info;
    QString error; // Of the positions when not ok, else of the pending orders.
    bool orders_ok = false;
    bool account_ok = false;
};

// What a poll asks for.
struct LivePollRequest {
    TradeConnectionContext connection;
    MonitorAccountKey account_key;
    bool force = false;
    bool fast_positions_only = false;
    bool orders_due = false;
    bool account_info_due = false;
};

// Blocks: for a worker, or for the GUI thread with a demo session only.
LiveTradesSnapshot fetch_live_trades_snapshot(const AccountQueries& queries,
                                              const LivePollRequest& request);

// Which parts of the book a poll asks for.
bool live_pending_orders_due(const LivePollRequest& request, EpochMillis last_update_ms,
                             EpochMillis now);
bool live_account_info_due(const LivePollRequest& request, bool dock_exists,
                           EpochMillis last_update_ms, EpochMillis now);

class LiveTradesMonitor : public QObject {
    Q_OBJECT

public:
    static constexpr Millis POLL_INTERVAL = 500ms;
    static constexpr Millis FOLLOW_UP_DELAY = 35ms;
    static constexpr Millis PENDING_ORDERS_INTERVAL = 2500ms;
    static constexpr Millis ACCOUNT_INFO_INTERVAL = 900ms;
    static constexpr Millis VISUAL_OPEN_HOLD = 12000ms;
    static constexpr Millis CLOSE_REFRESH_DELAY = 800ms;
    static constexpr Millis BOOTSTRAP_REFRESH_DELAY = 250ms;

    // Runs the fetch somewhere else and hands its answer back on the GUI thread. A fetch that
    // must not block the GUI thread (`may_block` false) is refused when no thread is to be had;
    // the runner then returns false and never answers. A fetch asked to stop ends its waits.
    using Fetch = std::function<LiveTradesSnapshot(std::stop_token)>;
    using PollRunner = std::function<bool(Fetch fetch, bool may_block,
                                          std::function<void(LiveTradesSnapshot)> done)>;

    struct Parts {
        AccountSelection& selection;
        LiveBook& book;
        TradeClient client;
        AccountSymbolMaps& symbol_maps;
        LinkedAccountRepository& linked_accounts;
        Workers& workers;
        const Clock& clock;
        Scheduler& scheduler;
    };
    explicit LiveTradesMonitor(Parts parts);

    // Null for none: every step does nothing.
    void set_apply_steps(LiveApplySteps* steps) { _steps = steps ? steps : &_no_steps; }
    void set_gateway(LiveGateway* gateway) { _gateway = gateway; }
    void set_poll_runner(PollRunner runner) { _runner = std::move(runner); }
    // The symbol of the first chart, for the gateway's stream.
    void set_primary_symbol(std::function<QString()> symbol) {
        _primary_symbol = std::move(symbol);
    }
    // Once the Live Trades dock exists, polls fetch the account's values too.
    void set_account_values_wanted() { _account_values_wanted = true; }

    void start_live_trades_monitor();
    void stop_live_trades_monitor(bool clear_lines = false);
    void schedule_live_trades_poll(bool force = false, bool fast_positions_only = false);
    bool is_running() const { return _timer.is_active(); }
    bool poll_in_flight() const { return _poll_inflight; }

    // Applies a snapshot; `visuals_applied` when the trade lines are already up to date.
    void apply_live_trades_snapshot(const LiveTradesSnapshot& snapshot,
                                    bool visuals_applied = false);
    // Only quotes moved: patches the profits of the rows shown. True when anything changed.
    bool apply_broker_gateway_quote_pl_update(const MonitorAccountKey& key,
                                              const std::vector<PositionRow>& positions,
                                              const std::optional<TradeAccountInfo>& info);

    // What a trade command expects, until the next snapshot says otherwise. `account_key` is the
    // account that the command went to: a hint for another, or while there is none, does nothing.
    // Empty stands for the current one.
    void apply_local_position_volume_hint(Ticket ticket, double new_volume,
                                          const MonitorAccountKey& account_key = {});
    void apply_local_position_level_hint(Ticket ticket, std::optional<double> sl,
                                         std::optional<double> tp,
                                         const MonitorAccountKey& account_key = {});
    void apply_local_position_open_hint(const PositionRow& row_hint,
                                        const MonitorAccountKey& account_key = {});
    void apply_local_position_closed_hint(Ticket ticket, const MonitorAccountKey& account_key = {});

private:
    bool _gateway_session_checks(const TradeSessionId& session, const MonitorAccountKey& key,
                                 std::int64_t account_id, bool gateway_busy);
    void _gateway_stream_poll(const TradeSessionId& session, const MonitorAccountKey& key,
                              std::int64_t account_id);
    void _apply_ok(const LiveTradesSnapshot& snapshot, bool demo_monitor, bool visuals_applied);
    void _run_follow_up();
    QString _stream_symbol() const;
    void _set_states(ServerStatus proxy, ServerStatus meta_trader);
    // The book shows the account that a hint is for.
    bool _hint_applies(const MonitorAccountKey& account_key) const;
    void _clear_quote_lines_and_strips();

    Parts _parts;
    LiveApplySteps _no_steps;
    LiveApplySteps* _steps = &_no_steps;
    LiveGateway* _gateway = nullptr;
    PollRunner _runner;
    std::function<QString()> _primary_symbol;
    bool _account_values_wanted = false;

    QObject _life; // Answers and follow-ups die with it.
    Timer _timer;
    std::uint64_t _generation = 0; // Raised by every stop; answers of older polls are dropped.
    bool _poll_inflight = false;
    bool _poll_pending = false;
    bool _poll_pending_force = false;
    bool _poll_pending_fast = false;
    TradeSessionId _poll_session;
};

} // namespace morvane
