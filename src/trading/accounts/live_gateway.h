// What the live trades monitor needs of the broker gateway connection for a gateway session, whose
// positions arrive by stream rather than by command. For the GUI thread; nothing here may wait for
// the network.
#pragma once

#include "base/core/json.h"
#include "base/core/result.h"
#include "trading/desktop_api/gateway_status.h"
#include "trading/model/account_selection.h"
#include "trading/model/trade_rows.h"
#include "trading/model/trade_session.h"

#include <optional>
#include <vector>

namespace morvane {

// The state of a gateway session, as the charts' status strips show it.
struct GatewayStripStatus {
    bool connected = false;
    QString stream_line = "BK";
    QString command_line = "BK";
    QString session = "Dead"; // "Live", "Ready", "Warming Up", "Connecting", "Disconnected", ...
    QString session_note;
    bool session_danger = false;
    QString error_message;
    Json broker_time_context;
    Json counters = Json::object();
    // What the gateway said of its own session, and how far the warm-up has come.
    bool session_authoritative = false;
    bool server_session_dead = false;
    bool trade_ready = false;
    QStringList warmup_missing;
    GatewayMessageTimings timings;
};

// The stream's events folded into the session's state.
struct GatewayStreamReduction {
    bool changed = false; // Positions, orders or the account changed.
    bool quote_pl_changed = false;
    std::vector<PositionRow> positions; // Newest first.
    std::vector<PendingOrderRow> orders;
    std::optional<TradeAccountInfo> account;
    Json quote;
    QString quote_symbol;
    bool orders_ok = false;
    bool account_ok = false;
    int events_drained = 0; // At most `GatewayStreamReducer::EVENT_LIMIT` a beat.
};

class LiveGateway {
public:
    virtual ~LiveGateway() = default;

    // A gateway connect or reconnect is under way.
    virtual bool connect_in_flight() const = 0;
    virtual GatewayStripStatus current_status(const TradeSessionId& session) = 0;
    // The status to show while the session is down.
    virtual GatewayStripStatus recovery_status(const GatewayStripStatus& status) = 0;
    virtual void show_status(const GatewayStripStatus& status) = 0;
    virtual void clear_status() = 0;
    virtual void maybe_start_reconnect(std::int64_t account_id, const QString& symbol) = 0;
    virtual void reset_reconnect_state() = 0;

    // The broker's clock, as far as it is known; does not ask the broker.
    virtual Result<Json> ensure_required_broker_time_context(const MonitorAccountKey& key) = 0;
    virtual bool broker_time_error_is_transient(const QString& error) const = 0;

    // Takes the queued events of the session and folds them into its state.
    virtual GatewayStreamReduction drain_and_reduce(const TradeSessionId& session,
                                                    const MonitorAccountKey& key,
                                                    std::int64_t account_id,
                                                    const QString& symbol) = 0;
    // Updates the trade lines at once, before the book is applied.
    virtual void apply_fast_trade_visuals(const TradeSessionId& session,
                                          const MonitorAccountKey& key,
                                          const std::vector<PositionRow>& positions,
                                          const std::vector<PendingOrderRow>& orders,
                                          bool orders_ok) = 0;
    // Forgets the states that the stream built.
    virtual void clear_stream_states() = 0;
};

} // namespace morvane
