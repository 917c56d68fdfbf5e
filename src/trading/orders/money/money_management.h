// Money-management automation of open positions: each position with a stop-loss is registered
// once, its record kept across restarts, and every pass over the polled positions gives it its
// default take-profit and trails its stop. Records of positions that are gone are dropped.
#pragma once

#include "base/core/json.h"
#include "trading/orders/money/automation_policy.h"
#include "trading/orders/money/position_management_store.h"
#include "trading/orders/order_entry_ports.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <array>
#include <map>

namespace morvane {

class Clock;
class LocalTradeMath;
class PositionActions;
class Scheduler;

class MoneyManagement : public QObject {
    Q_OBJECT

public:
    struct Parts {
        const Clock& clock;
        Scheduler& scheduler;
        StateRepository& state;
        PositionManagementStore& store;
        const LocalTradeMath& local_math;
        PositionActions& actions;
        // The account whose positions are polled; empty while none can trade.
        std::function<QString()> account_key;
    };

    explicit MoneyManagement(Parts parts, QObject* parent = nullptr);

    // A position that order entry has just opened, with the runs that follow an open.
    void register_opened(const OpenedPosition& position);
    // A stop set by a modification brings its position in, with the runs that follow.
    void register_after_level_modify(Ticket ticket, const QString& symbol, std::optional<double> sl,
                                     std::optional<double> tp);
    // The pass over the positions of the latest poll of the account.
    void process_positions(const std::vector<PositionRow>& rows);
    // When the monitor stops: the live records go, the stored ones stay.
    void clear_live_records() { _live.clear(); }

    // The live record of a position, or an empty object.
    Json record(const QString& uid) const;

private:
    struct Registration {
        std::optional<int> chart_id;
        QString symbol;
        Side side = Side::Buy;
        double volume = 0;
        Ticket ticket = 0;
        double entry = 0;
        double sl = 0;
        double tp = 0;
        QString account_key;
        QString kind;
        QString comment;
        EpochSeconds open_time = 0;
        QString discovered_via;
    };

    void _register(const Registration& registration);
    void _apply_default_tp(const QString& uid, const PositionRow& row);
    void _apply_trail(const QString& uid, const PositionRow& row);
    void _post_open_run(const QString& uid, Ticket ticket);
    void _schedule_post_open_runs(const QString& uid, Ticket ticket, std::array<int, 3> delays);
    void _cleanup(const QSet<QString>& active, const QString& account_key);
    void _save(const QString& uid);

    Parts _parts;
    std::map<QString, Json> _live;
    // Attempt times and commands in flight, per record, on the monotonic clock.
    QHash<QString, Millis> _tp_attempts;
    QHash<QString, Millis> _trail_attempts;
    QSet<QString> _in_flight;
    std::vector<PositionRow> _polled;
};

} // namespace morvane
