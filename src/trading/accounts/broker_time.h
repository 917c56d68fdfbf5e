// The broker's server clock. Positions and deals of a broker account carry the broker's time,
// charts and tables work in UTC: what the gateway tells of the broker's offset is kept per account
// and turns one into the other. Until the offset is known a broker session counts as still syncing.
// Every other account passes its times through and always passes the gate.
#pragma once

#include "base/core/json.h"
#include "base/core/result.h"
#include "base/core/time_units.h"
#include "trading/model/account_selection.h"
#include "trading/model/trade_result.h"
#include "trading/model/trade_rows.h"
#include "trading/model/trade_session.h"

#include <QHash>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace morvane {

class Clock;

inline const QString BROKER_TIME_REQUIRED_ERROR =
    "Broker time context is required before this broker session can trade.";
inline const QString BROKER_TIME_NOT_READY_ERROR =
    "Broker time context is required, but the broker session is not ready.";
inline const QString BROKER_TIME_REQUEST_FAILED_ERROR = "Broker time context request failed.";
inline const QString BROKER_TIME_INVALID_ERROR =
    "Broker time context is invalid: broker_utc_offset_sec is missing.";

// A usable context from a reply, an event or a context, with both offsets filled; an empty object
// when it has no offset or says it is not valid. Stamped with `now_ms` when it carries no clock.
Json coerce_broker_time_context(const Json& value, EpochMillis now_ms);
bool broker_time_context_has_offset(const Json& context);
// Whether broker rules apply to an account key by its form alone.
bool account_key_is_broker(const QString& account_key);

// What the clock needs of the selection, as the GUI thread last set it.
struct BrokerTimeScope {
    bool broker_selected = false;
    QString selected_account_key; // The broker account's key while one is selected.
    MonitorAccountKey monitor_key;
    TradeConnectionContext connection;
    QString chart_symbol = "EURUSD";
    QString display_zone = "system";
};

// A broker time of a row in UTC, with the broker's own reading in seconds.
struct BrokerPlacedTime {
    EpochSeconds broker_raw = 0;
    std::int64_t utc_msc = 0;
};

// The contexts of all accounts, for the life of the window: a context does not expire and is only
// replaced by a newer one. Any thread.
class BrokerTime {
public:
    // The context that the session's stream holds; an empty object when there is none.
    using SnapshotContext =
        std::function<Json(const TradeSessionId& session, const QString& symbol)>;
    // Asks the broker; blocks the calling thread.
    using AskBrokerTime = std::function<TradeEngineResult<Json>(const TradeConnectionContext&)>;

    explicit BrokerTime(const Clock& clock) : _clock(clock) {}

    void set_scope(BrokerTimeScope scope);
    BrokerTimeScope scope() const;
    void set_snapshot_source(SnapshotContext source);
    void set_broker_time_request(AskBrokerTime ask);

    QString context_key(const QString& account_key) const;
    // The coerced context; kept when a key is found.
    Json remember(const Json& record, const QString& account_key);
    Json context_from_gateway_snapshot(const QString& account_key);
    Json current_context(const QString& account_key);
    // The kept context of the account when it has an offset, else an empty object. Reads neither
    // the stream nor the broker.
    Json broker_gateway_cached_time_context(const QString& account_key) const;
    // With `force` the broker is asked when nothing is known: never on the GUI thread.
    Result<Json> ensure_required(const QString& account_key, bool force = false);

    // UTC seconds of a broker time in seconds or milliseconds; 0 while it cannot be placed.
    EpochSeconds position_time_for_chart(std::optional<double> value, const QString& account_key);
    // What `position_time_for_chart` takes off the account's broker times, read once for many of
    // them: 0 while no broker is selected, none while the broker's offset is unknown.
    std::optional<std::int64_t> chart_offset(const QString& account_key);
    static EpochSeconds chart_time(EpochSeconds seconds, std::int64_t offset);
    // As `enrich_time_fields_for_row` places a row's milliseconds, with an offset that
    // `chart_offset` gave; none where it leaves the row as it was.
    static std::optional<BrokerPlacedTime> place_time_msc(std::int64_t time_msc,
                                                          std::int64_t offset);
    // A copy of `row` whose `prefix` time is in UTC, with the broker's value kept beside it.
    Json enrich_time_fields_for_row(const Json& row, const QString& account_key,
                                    const QString& prefix = "time");
    // A position's opening and update times in UTC; other accounts' positions pass unchanged.
    PositionRow enrich_position(PositionRow position, const QString& account_key);
    // The same for a book, whose rows are placed in their own fields with the offset and the
    // display zone read once.
    std::vector<PositionRow> enrich_positions(std::vector<PositionRow> positions,
                                              const QString& account_key);
    bool context_is_broker(const QString& account_key) const;

private:
    // The keys of one time's fields, named once for many rows.
    struct TimeFieldNames {
        explicit TimeFieldNames(const QString& prefix);
        std::string time, msc, broker_raw, msc_broker_raw, utc, msc_utc, user, user_text;
    };
    class RowPlacing;

    std::optional<Json> _cached(const QString& key) const;

    const Clock& _clock;
    mutable std::mutex _mutex;
    QHash<QString, Json> _broker_time_contexts;
    BrokerTimeScope _scope;
    SnapshotContext _snapshot_context;
    AskBrokerTime _ask;
};

} // namespace morvane
