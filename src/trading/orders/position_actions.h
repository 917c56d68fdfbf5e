// What the trader does to an open position or a pending order: set or remove its stop-loss and
// take-profit, close it whole or in part, move the stop to the entry, cancel a pending order. The
// commands run on workers with the account as it was at the request; answers look the position up
// again by ticket.
#pragma once

#include "base/core/status_messages.h"
#include "trading/orders/order_entry_ports.h"

#include <QObject>
#include <QSet>
#include <functional>

namespace morvane {

class Clock;
class LocalTradeMath;
class PartialCloseHolds;
class Scheduler;
class StateRepository;
class Workers;

// What the trade lines hold of a position, to complete what the account lists.
struct LinePosition {
    QString symbol;
    std::optional<Side> side;
    double entry = 0;
    double volume = 0;
    double sl = 0;
    double tp = 0;
};

// The lines, holds, hints, traces and polls that follow a position action. Levels absent are none.
class PositionFollowUp {
public:
    virtual ~PositionFollowUp() = default;
    virtual std::optional<LinePosition> line_position(Ticket ticket,
                                                      const QString& account_key) const = 0;
    // The lines and the live trades show these levels at once.
    virtual void show_levels(Ticket ticket, const QString& account_key, std::optional<double> sl,
                             std::optional<double> tp) = 0;
    // The levels took: level traces, money management and a positions poll follow.
    virtual void levels_modified(Ticket ticket, const QString& symbol, std::optional<double> sl,
                                 std::optional<double> tp) = 0;
    // Closed, or gone: its lines go, a hold keeps polls from bringing them back.
    virtual void position_closed(Ticket ticket, const QString& account_key) = 0;
    virtual void position_missing(Ticket ticket, const QString& account_key) = 0;
    // While a partial close is out, polls show the expected volume.
    virtual void partial_close_started(Ticket ticket, const QString& account_key,
                                       double expected_volume) = 0;
    virtual void partial_close_ended(Ticket ticket, const QString& account_key, bool ok,
                                     double volume) = 0;
    virtual void pending_order_canceled(const QString& client_tag, Ticket ticket,
                                        const QString& symbol, const QString& account_key) = 0;
    virtual void kick_sync_burst() = 0;
};

enum class LevelRole { StopLoss, TakeProfit };

class PositionActions : public QObject {
    Q_OBJECT

public:
    struct Parts {
        Workers& workers;
        StatusMessages& status;
        StateRepository& state;
        const LocalTradeMath& local_math;
        PendingOrderStates& pending;
    };
    // Called on the GUI thread with whether the command succeeded.
    using Completion = std::function<void(bool ok)>;

    explicit PositionActions(Parts parts, QObject* parent = nullptr);

    void set_account_source(OrderAccountSource* source) { _account = source; }
    void set_follow_up(PositionFollowUp* follow_up) { _follow_up = follow_up; }
    // While a partial close is out, the broker's lists show the volume that is to remain.
    void set_partial_close_holds(PartialCloseHolds* holds) { _holds = holds; }

    // Absent leaves a level as it is; 0 or below removes it. A level that is no number is refused.
    void proxy_position_modify(Ticket ticket, const QString& symbol, std::optional<double> sl,
                               std::optional<double> tp, Completion done = {});
    // For callers of the modification above that want the lines in step with the account soon.
    void kick_sync_burst() {
        if (_follow_up)
            _follow_up->kick_sync_burst();
    }
    void cancel_position_level(Ticket ticket, const QString& symbol, LevelRole role);
    void request_position_close(Ticket ticket, const QString& symbol, const QString& source = "ui");
    void request_position_close_volume(Ticket ticket, const QString& symbol, double volume,
                                       const QString& source = "chart");
    void request_position_rf(Ticket ticket, const QString& symbol, const QString& source = "chart");
    // The buttons of a position's lines: "close", "close_<percent>", "rf", "cancel_sl",
    // "cancel_tp".
    void on_trade_line_action(Ticket ticket, const QString& symbol, const QString& action);
    void request_pending_order_cancel(const QString& client_tag, Ticket ticket,
                                      const QString& symbol, const QString& source = "chart");

    bool close_in_flight(Ticket ticket) const { return _closing.contains(ticket); }
    // The order whose comment carries exactly this client tag, of the symbol when both name one;
    // 0 when none does.
    static Ticket ticket_of_tag(const std::vector<PendingOrderRow>& orders, const QString& tag,
                                const QString& symbol = {});
    // Looks the position up, listing the account's positions when the snapshot lacks it. The
    // answer comes on the GUI thread.
    void find_open_position_snapshot(Ticket ticket, const QString& symbol,
                                     std::function<void(Result<PositionRow>)> then);

Q_SIGNALS:
    // A modification took; the levels now in force, absent where none, and the account it was
    // sent for, which may no longer be the selected one when the answer comes.
    void levels_modified(morvane::Ticket ticket, const QString& symbol, std::optional<double> sl,
                         std::optional<double> tp, const QString& account_key);
    // A close of the whole position began or ended: the Live Trades window shows its button busy
    // only meanwhile.
    void close_in_flight_changed(morvane::Ticket ticket);

private:
    struct Modify;

    void _send_modify(Modify modify, Completion done);
    void _close_whole(Ticket ticket, const QString& symbol, const QString& source,
                      std::optional<double> volume_hint);
    void _close_part(const PositionRow& row, const QString& symbol, double volume,
                     const QString& source, double volume_min, double volume_max);
    void _remember_pending_ticket(const QString& tag, Ticket ticket);
    void _cancel_pending_order(const QString& tag, Ticket ticket, const QString& name,
                               const QString& key, const QString& source);
    bool _connected() const;
    QString _account_key() const;
    void _show(const QString& text, Millis duration, StatusKind kind = StatusKind::Success);

    Parts _parts;
    OrderAccountSource* _account = nullptr;
    PositionFollowUp* _follow_up = nullptr;
    PartialCloseHolds* _holds = nullptr;
    QSet<Ticket> _closing;
};

} // namespace morvane
