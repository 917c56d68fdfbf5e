// Turns a drag of a pending order's stop or target line into one modification of the order: the
// record shows the new levels at once, the command goes out 280 ms after the release on a worker,
// and a failure, or a drag that cannot be sent, puts the lines back where they were.
#pragma once

#include "chart/drawings/model/payload.h"
#include "trading/orders/money_management_settings.h"
#include "trading/orders/order_entry_ports.h"
#include "trading/orders/pending/pending_order_drag_policy.h"
#include "trading/orders/symbol_trade_math.h"

#include <QObject>
#include <functional>

namespace morvane {

class Clock;
class Scheduler;
class StatusMessages;
class Workers;

// What the drag needs of the lines of pending orders on the charts.
class PendingOrderLineViews {
public:
    struct MovingLine {
        QString client_tag;
        QString role; // "order", "sl" or "tp".
    };

    virtual ~PendingOrderLineViews() = default;
    // The pending-order line that the chart is moving at this moment.
    virtual std::optional<MovingLine> moving_line(int chart_id) const = 0;
    // While a drag is under way on the chart its trade sync waits.
    virtual bool sync_suspended(int chart_id) const = 0;
    // Draws the order's lines from its record after the delay.
    virtual void draw(const PendingOrderState& state, Millis delay) = 0;
    virtual void refresh_book() = 0;
    virtual void kick_sync_burst() = 0;
};

class PendingOrderDrags : public QObject {
    Q_OBJECT

public:
    static constexpr Millis REDRAW_DELAY{35};
    static constexpr Millis SEND_DELAY{280};

    struct Parts {
        const Clock& clock;
        Scheduler& scheduler;
        Workers& workers;
        StatusMessages& status;
        PendingOrderStates& pending;
        // The account whose orders the lines show; empty while none.
        std::function<QString()> account_key;
    };

    explicit PendingOrderDrags(Parts parts, QObject* parent = nullptr);

    void set_account_source(OrderAccountSource* source) { _account = source; }
    void set_lines(PendingOrderLineViews* lines) { _lines = lines; }

    // What a moved stop is sized with. Without it the lines keep the order's volume.
    struct Sizing {
        std::function<MoneyManagementPayload()> settings;
        std::function<std::optional<SymbolMetadataTradeMath>(const QString& symbol)> local_math;
    };
    void set_sizing(Sizing sizing) { _sizing = std::move(sizing); }

    // All drawings of a chart, as it reports them after a change.
    void process_drawings(int chart_id, const QString& symbol, const drawings::ShapeList& shapes);
    // Pending orders are placed with the Magic tool only.
    void request_place_from_chart(const QString& client_tag, double price);

Q_SIGNALS:
    // A record that the book shows has changed.
    void book_changed();

private:
    struct Group {
        QString symbol;
        PendingOrderLines lines;
    };

    void _process(const QString& tag, const Group& group, int chart_id, const QString& key);
    // A released level at the symbol's digits, as the account keeps it; as it stands where they
    // are not known.
    double _at_digits(const PendingOrderState& state, const QString& symbol, double price) const;
    void _queue(PendingOrderState state, const PendingDragChange& change, int chart_id,
                const QString& symbol, const QString& key);
    void _flush(const QString& tag, std::uint64_t token);
    // Sizes the volume for the moved stop away from the GUI thread; the answer counts only while
    // the record still carries the drag's token.
    void _resize_for_stop(const QString& tag, std::uint64_t token, double sl, double entry);
    // The drag is not carried out: the record and its lines return to what they were.
    void _put_back(PendingOrderState state, std::optional<Millis> ignore_for);
    bool _connected() const;
    void _draw(const PendingOrderState& state, Millis delay);

    Parts _parts;
    OrderAccountSource* _account = nullptr;
    PendingOrderLineViews* _lines = nullptr;
    Sizing _sizing;
    std::uint64_t _token_seq = 0;
};

} // namespace morvane
