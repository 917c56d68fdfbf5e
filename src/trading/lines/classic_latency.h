// How long a market order from a chart takes from the trader's action to each step after it, and
// the provisional records under which its lines are drawn while the broker has only queued it.
// The trace is opt-in, through MORVANE_CLASSIC_LATENCY_TRACE or MORVANE_CLASSIC_LATENCY_AUTOTEST
// together with MORVANE_ENABLE_DIAGNOSTIC_TRACES.
#pragma once

#include "base/core/json.h"
#include "base/core/time_units.h"
#include "trading/model/account_selection.h"
#include "trading/model/trade_rows.h"
#include "trading/model/trade_session.h"

#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace morvane {

class Clock;

struct LatencyContext {
    QString trace_id;
    Millis started{0}; // On the monotonic clock, when the trader acted.
    std::int64_t chart_id = 0;
    QString symbol;
    QString side;
};

// Lines drawn for an order that has no position ticket yet.
struct ProvisionalVisual {
    QString trace_id;
    std::int64_t chart_id = 0;
    std::optional<MonitorAccountKey> account_key;
    QString symbol; // In upper case.
    QString side;   // "buy" or "sell"
    double volume = 0;
    EpochMillis created_ms = 0;
    std::vector<Ticket> known_live_tickets; // Ascending: the positions there were already.
};

inline constexpr Ticket PROVISIONAL_TICKET_BASE = 900'000'000;
inline constexpr Ticket PROVISIONAL_TICKET_SPAN = 80'000'000;
inline constexpr Millis PROVISIONAL_LIFETIME = 20'000ms;

// The same seed always gives the same ticket; an empty one gives a fresh ticket.
Ticket classic_provisional_ticket(const QString& seed);
// The end of a session for a trace line, never its token.
QString session_tail(const TradeSessionId& session);

// Where the trade lines take a position's lines off every chart.
class PositionLineRemoval {
public:
    virtual ~PositionLineRemoval() = default;
    virtual void remove_position_lines(Ticket ticket,
                                       const std::optional<MonitorAccountKey>& account) = 0;
};

// Contexts and records are changed on the GUI thread; the trace may be written from any thread.
class ClassicLatency {
public:
    explicit ClassicLatency(const Clock& clock) : _clock(clock) {}

    // Until set, provisional lines are only forgotten.
    void set_line_removal(PositionLineRemoval* removal) { _removal = removal; }

    void add_context(Ticket ticket, LatencyContext context);
    std::optional<LatencyContext> context(Ticket ticket) const;

    void add_provisional_visual(Ticket ticket, ProvisionalVisual record);
    const std::map<Ticket, ProvisionalVisual>& provisional_visuals() const { return _provisional; }
    // After the live positions were applied: the records whose position has appeared, and those
    // too old to wait for it, are removed with their lines.
    void clear_matching_provisional_visuals(const std::optional<MonitorAccountKey>& account,
                                            std::span<const PositionRow> positions);

    bool is_enabled() const;
    // Writes "classic_latency_<event>" with the milliseconds since each named ticket's action.
    void trace(const QString& event, const Json& fields) const;

private:
    Json _with_elapsed(const Json& fields) const;

    const Clock& _clock;
    PositionLineRemoval* _removal = nullptr;
    mutable std::mutex _lock;
    std::map<Ticket, LatencyContext> _contexts;
    std::map<Ticket, ProvisionalVisual> _provisional;
};

} // namespace morvane
