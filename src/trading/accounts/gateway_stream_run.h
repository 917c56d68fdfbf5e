// One reduction of the stream: the state of one account and session, with the flags that say what
// changed, while the events of one tick and then the snapshot are applied. Private to the reducer.
#pragma once

#include "trading/accounts/gateway_stream_reducer.h"
#include "trading/accounts/partial_close_holds.h"

#include <QHash>

namespace morvane {

// Whether a value adds anything when written over another: not null, nor an empty text, list or
// record.
bool stream_value_carries(const Json& value);
// As `record[key] = value`, a new key going last, with a quicker search of the keys.
void stream_set(Json& record, std::string_view key, Json value);
// `row` with every field of `update` that carries a value written over it.
void stream_overlay(Json& row, const Json& update);
// The same, moving the values out of `update`.
void stream_overlay(Json& row, Json&& update);

// A rows value as the gateway may send it: a list, one row, or a record of rows.
struct RowsInput {
    std::vector<const Json*> rows;
    static RowsInput of(const Json& value);
    static RowsInput of(const StreamRows& rows);
};

class StreamRun {
public:
    StreamRun(GatewayStreamReducer& reducer, BrokerGatewayStreamState& state,
              const MonitorAccountKey& key, std::int64_t account_id,
              const StreamSnapshotCopy& snapshot);

    void apply_event(const Json& event);
    void merge_snapshot();
    BrokerGatewayStreamReduction result();

    // The slices.
    void apply_positions_snapshot(const RowsInput& rows, const StreamTime& time, bool authoritative,
                                  const Json& source);
    void upsert_position(const Json& value, const StreamTime& time);
    // Kept: a partial-close hold keeps the row, `KeptChanged` when that changed how it shows.
    enum class Removal { Nothing, Kept, KeptChanged, Removed };
    Removal remove_position(Ticket ticket, const StreamTime& time);
    void apply_orders(const Json* value, const StreamTime& time);
    void apply_orders(const StreamRows& rows, const StreamTime& time);
    void upsert_order(const Json& value, const StreamTime& time);
    void remove_order(Ticket ticket, const StreamTime& time);
    void apply_account(const Json& value, const StreamTime& time);
    void apply_quote_tick(const Json& quote, const QString& symbol, const StreamTime& time);

private:
    StreamTime _event_update_ms(const Json& event) const;
    StreamTime _local_time(EpochMillis ms) const;
    void _remember_broker_time(const Json& context);
    void _trace_event(const QString& type, const Json& event, const StreamTime& time);
    void _trace(const QString& stage, Json fields, const StreamTime& time);

    // Rows.
    std::optional<Json> _broker_gateway_normalize_position_partial(const Json& value);
    std::optional<Json> _broker_gateway_validate_position_row(Json row, const Json* previous);
    // The accepted rows of a list by ticket, a later row of a ticket winning; valid unless the
    // list had rows and none was accepted.
    struct ListedPositions {
        std::map<Ticket, Json> rows;
        int dropped = 0;
        bool valid = true;
    };
    ListedPositions _broker_gateway_normalize_position_snapshot(const RowsInput& rows);
    Json _rebase(Json row, const StreamTime& time);
    StreamPosition _stored(Json row) const;
    // Writes a quote's price and profit into the row. The row handed out is made again from the
    // row, unless it is to be patched with the same values, as a reduction's result does.
    enum class Shown { Dropped, Patched };
    static void _materialize(StreamPosition& position, Shown shown = Shown::Dropped);
    static Json _preserve_existing_position_open_time(Json row, const Json& previous);
    std::optional<BrokerPartialCloseHold> _partial_hold(Ticket ticket, const StreamTime& time);

    // Upsert holds.
    void _hold_recent_upsert(Ticket ticket, const StreamTime& time, Millis duration);
    bool _recent_upsert_hold_active(Ticket ticket, const StreamTime& time);
    void _clear_recent_upsert_hold(Ticket ticket);

    // Orders.
    // The supported orders among the rows, as a list that replaces the stored one.
    void _apply_orders(const std::vector<const Json*>& rows, const StreamTime& time);
    // A list of orders; `signatures` are those of `rows`, in their order.
    void _store_orders(std::vector<Json> rows, std::vector<OrderSignature> signatures,
                       const StreamTime& time);
    // Keeps the sorted signature in step as one row's signature goes and another comes.
    void _resort_order_signature(const OrderSignature* old, const OrderSignature* now);
    // A single row was upserted or removed.
    void _orders_row_applied(bool signature_changed, const StreamTime& time);

    // Quotes.
    // Stores a quote that holds a price and is not older than the last; whether it changed.
    bool _apply_quote_state(const Json& quote, const QString& symbol, const StreamTime& time);
    void _apply_quote_to_positions(const StreamTime& time);
    void _refresh_quote_calculated_account();
    QString _system_symbol(const QString& broker_symbol);
    const ProfitInputs& _trade_math(const QString& symbol);

    GatewayStreamReducer& _reducer;
    BrokerGatewayStreamState& _state;
    const MonitorAccountKey& _key;
    const std::int64_t _account_id;
    const StreamSnapshotCopy& _snapshot;
    const EpochMillis _now;
    const bool _tracing;
    std::optional<Json> _time_context;
    QHash<QString, QString> _system_symbols;
    QHash<QString, ProfitInputs> _trade_maths;

    BrokerGatewayStreamReduction _flags;
};

} // namespace morvane
