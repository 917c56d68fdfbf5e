// Folds what a gateway session's stream delivered into the positions, pending orders, account
// values and quote that the window shows, and says which of them changed, so that tables, trade
// lines and quote lines are redrawn only when something they show has changed. One state per
// account and session; a new session starts empty. Malformed input is skipped; nothing fails.
// The GUI thread only, without locks: the events and the snapshot are copies.
#pragma once

#include "base/core/clock.h"
#include "trading/accounts/gateway_stream_rules.h"
#include "trading/accounts/live_gateway.h"
#include "trading/desktop_api/gateway_bundle.h"

#include <QSet>
#include <map>
#include <optional>
#include <vector>

namespace morvane {

class BrokerTime;
class PartialCloseHolds;

// What the reducer asks of the account's symbol mapping, of money management and of the trade
// lines.
class StreamReducerLookups {
public:
    virtual ~StreamReducerLookups() = default;
    // The system symbol of a broker symbol on the account; the symbol itself, in upper case, when
    // the account maps none.
    virtual QString resolve_system_symbol_for_account(std::int64_t account_id,
                                                      const QString& broker_symbol);
    // The symbol's trade values (`point`, `point_value_usd`, `trade_tick_size`, ...); empty when
    // none are known.
    virtual Json mm_symbol_metadata_trade_math(const QString& /*symbol*/) { return Json::object(); }
    // Polled rows of the ticket stay off the live trades for a while.
    virtual void mark_recently_closed_position_hold(Ticket /*ticket*/, Millis /*hold*/) {}
};

// Which clock stamped a time. The gateway stamps some events on its own clock, while a snapshot's
// times and the arrival of an event are this machine's: a time is compared only with times of its
// own clock.
enum class StampClock { Local, Gateway };

struct StreamTime {
    EpochMillis ms = 0;
    StampClock clock = StampClock::Local;
    // This machine's time of it, by which holds are judged.
    EpochMillis local_ms = 0;
};

// The newest time applied to a slice, per clock.
struct SliceTimes {
    EpochMillis local = 0;
    EpochMillis gateway = 0;

    EpochMillis of(StampClock clock) const { return clock == StampClock::Local ? local : gateway; }
    bool newer_than(const StreamTime& time) const {
        return time.ms > 0 && of(time.clock) > time.ms;
    }
    void set(const StreamTime& time);
    void advance(const StreamTime& time);
};

// What a quote made of a position's price and profit, compared before the row is touched.
struct QuoteMarks {
    std::optional<double> price_current;
    std::optional<double> last;
    std::optional<double> profit;
    std::optional<double> pl;
    std::optional<double> profit_calculated;
    QString profit_source;
    bool operator==(const QuoteMarks&) const = default;
};

// One stored position: the row, and what is read of it again and again. A quote's price and profit
// wait in `quote` until the row is next read whole.
struct StreamPosition {
    Json row;
    PositionSignature signature;
    Side side = Side::Buy;
    double sl = 0; // Positive levels only; 0 for none.
    double tp = 0;
    std::optional<double> profit;
    ProfitInputs inputs; // The row's own; the symbol's metadata fills in at a quote.
    QuoteMarks marks;
    bool quote_pending = false;
    double quote_price = 0;
    std::optional<double> quote_profit;
    EpochMillis quote_ms = 0;
    // The row as a reduction hands it out, made again once the row has changed.
    std::optional<PositionRow> shown;
};

struct BrokerGatewayStreamState {
    std::map<Ticket, StreamPosition> positions_by_ticket;
    bool positions_loaded = false;
    std::vector<Json> orders;
    std::vector<OrderSignature> order_signatures; // Of each row, in the rows' order.
    // Each row as a reduction hands it out, made again once the row has changed.
    std::vector<std::optional<PendingOrderRow>> order_rows;
    std::vector<OrderSignature> orders_signature; // Sorted.
    bool orders_loaded = false;
    Json account = Json::object();
    AccountSignature account_signature;
    bool account_loaded = false;
    Json quote = Json::object();
    QString quote_symbol;
    QuoteSignature quote_signature;
    bool quote_loaded = false;
    SliceTimes last_snapshot_positions_update_ms;
    SliceTimes last_snapshot_orders_update_ms;
    SliceTimes last_snapshot_account_update_ms;
    SliceTimes last_snapshot_quote_update_ms;
    // Just-opened positions kept on display, by ticket, until this machine's time.
    std::map<Ticket, EpochMillis> position_upsert_hold_until_ms;
};

struct BrokerGatewayStreamReduction : GatewayStreamReduction {
    bool positions_changed = false;
    bool orders_changed = false;
    bool account_changed = false;
    bool quote_changed = false;
};

class GatewayStreamReducer {
public:
    // The events that a poll drains from the session at most, and that a reduction applies.
    static constexpr int EVENT_LIMIT = 1000;
    static constexpr Millis UPSERT_HOLD = 4200ms;
    static constexpr Millis SPECULATIVE_CLOSE_HOLD = 2500ms;

    struct Parts {
        const Clock& clock;
        BrokerTime& broker_time;
        PartialCloseHolds& holds;
        StreamReducerLookups& lookups;
    };
    explicit GatewayStreamReducer(Parts parts) : _parts(parts) {}

    // `account_id` is that whose symbol mapping turns broker symbols back; 0 for none.
    BrokerGatewayStreamReduction broker_gateway_reduce_stream_events(
        const TradeSessionId& session, const MonitorAccountKey& account_key,
        std::int64_t account_id, const std::vector<BrokerGatewayStreamEvent>& events,
        const StreamSnapshotCopy& snapshot);
    BrokerGatewayStreamState& broker_gateway_stream_state(const TradeSessionId& session,
                                                          const MonitorAccountKey& account_key);
    void clear_stream_states() {
        _broker_gateway_stream_states.clear();
        _symbols.clear();
    }

private:
    friend class StreamRun;

    // One shared text for each symbol met.
    const QString& _intern_symbol(const QString& symbol);

    Parts _parts;
    std::map<QString, BrokerGatewayStreamState> _broker_gateway_stream_states;
    QSet<QString> _symbols;
};

} // namespace morvane
