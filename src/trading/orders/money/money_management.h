// Money-management automation of open positions: each position with a stop-loss is registered
// once, its record kept across restarts, and every pass over the polled positions gives it its
// default take-profit and trails its stop, and keeps its risk/reward box on a chart of its symbol.
// Records and boxes of positions that are gone are dropped.
#pragma once

#include "base/core/json.h"
#include "trading/orders/money/auto_rr_ports.h"
#include "trading/orders/money/automation_policy.h"
#include "trading/orders/money/position_management_store.h"
#include "trading/orders/money_management_settings.h"
#include "trading/orders/order_entry_ports.h"
#include "trading/orders/symbol_trade_math.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <array>
#include <map>
#include <unordered_map>

namespace morvane {

class Clock;
class LocalTradeMath;
class PositionActions;
class Scheduler;
class StatusMessages;
class SymbolMathSource;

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
        StatusMessages* status = nullptr;
        // Whether that account is a broker's, whose boxes keep the record's prices.
        std::function<bool()> is_broker_account = {};
    };

    explicit MoneyManagement(Parts parts, QObject* parent = nullptr);

    // The charts draw and remove boxes, the kept drawings are searched and cleaned of them. Without
    // charts no box is drawn; without kept drawings none is found.
    void set_auto_rr(AutoRrCharts* charts, AutoRrDrawings* drawings) {
        _charts = charts;
        _drawings = drawings;
    }

    // The broker's clock: a position's open time on the charts' clock (0 while it cannot be
    // placed), and whether the offset of an account's clock is known. Without it every time is
    // taken as the charts' own.
    struct BrokerClock {
        std::function<EpochSeconds(EpochSeconds open_time, const QString& account_key)> chart_time;
        std::function<bool(const QString& account_key)> has_offset;
    };
    void set_broker_clock(BrokerClock clock) { _broker_clock = std::move(clock); }
    // The chart that a position's lines prefer, 0 when none shows its symbol.
    using PreferredChart =
        std::function<int(Ticket ticket, const QString& account_key, const QString& symbol)>;
    void set_preferred_chart(PreferredChart preferred) { _preferred = std::move(preferred); }
    // Whether the trade lines show a position on some chart. A broker's position gets its box
    // only once its lines stand; without this, at once.
    using PositionShown = std::function<bool(Ticket ticket, const QString& account_key)>;
    void set_position_shown(PositionShown shown) { _shown = std::move(shown); }
    // The chart that the record of a position keeps, if any.
    std::optional<int> managed_chart(const QString& uid) const;
    // A new record takes its symbol's math from the connected account; until the account answers,
    // the position has no record. Without a source, the local math at once.
    void set_symbol_math(SymbolMathSource* source) { _symbol_math = source; }

    // A position that order entry has just opened, with the runs that follow an open.
    void register_opened(const OpenedPosition& position);
    // A stop set by a modification brings its position in, with the runs that follow. The
    // account is the one the modification was sent for: when another one is selected by the time
    // it went through, nothing is registered. Without one, the current account.
    void register_after_level_modify(Ticket ticket, const QString& symbol, std::optional<double> sl,
                                     std::optional<double> tp,
                                     std::optional<QString> account_key = std::nullopt);
    // Positions that a broker gateway's stream reports between polls: each with a stop is
    // registered and gets its box at once. Only a broker account's; without a key, the current.
    void apply_broker_stream_positions(const std::vector<PositionRow>& rows,
                                       const QString& account_key = {});
    // The pass over the positions of the latest poll of the account.
    void process_positions(const std::vector<PositionRow>& rows);
    // When the monitor stops: the live records go, the stored ones stay, and records still
    // waiting for their symbol's math are not made, unless registered again before the answer.
    void clear_live_records();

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

    // A polled or streamed position as it is registered.
    static Registration registration_of(const PositionRow& row, const QString& account_key,
                                        const QString& discovered_via);
    // What follows a registration once the position's record stands.
    using Registered = std::function<void()>;
    // A new record waits for its symbol's math, unless `math` is given; `then` runs once the live
    // record stands, which may be at once.
    void _register(const Registration& registration, Registered then = {},
                   std::optional<SymbolTradeMath> math = std::nullopt);
    void _make_record(const Registration& registration, const QString& key, const QString& uid,
                      const MoneyManagementPayload& settings,
                      const std::optional<AutoRrSnapshot>& box, std::optional<int> chart,
                      const SymbolTradeMath& math);
    void _on_symbol_math(const QString& uid, const QString& key, const SymbolTradeMath& math);
    void _register_modified(const PositionRow& row, const QString& symbol, double sl,
                            std::optional<double> tp, const QString& account_key);
    void _apply_default_tp(const QString& uid, const PositionRow& row);
    void _apply_trail(const QString& uid, const PositionRow& row);
    bool _of_current_account(const Json& record) const;
    void _post_open_run(const QString& uid, Ticket ticket);
    void _schedule_post_open_runs(const QString& uid, Ticket ticket, std::array<int, 3> delays);
    void _run_post_open(const QString& uid, const PositionRow& row);
    void _cleanup(const QSet<QString>& active, const QString& account_key);
    void _save(const QString& uid);
    QString _current_account_key() const;
    bool _is_broker() const { return _parts.is_broker_account && _parts.is_broker_account(); }
    std::optional<int> _first_chart_of(const QString& symbol) const;
    // The chart that the position's lines prefer, if any.
    std::optional<int> _preferred_chart_of(Ticket ticket, const QString& account_key,
                                           const QString& symbol) const;
    // The lines' preferred chart of the position, else the first chart of its symbol.
    std::optional<int> _home_chart_of(Ticket ticket, const QString& account_key,
                                      const QString& symbol) const;
    EpochSeconds _chart_time(EpochSeconds open_time, const QString& account_key) const;

    // The risk/reward box of a record.
    std::optional<AutoRrSnapshot> _find_box(const Json& record, std::optional<int> chart_id) const;
    std::optional<AutoRrSnapshot> _find_box(const BoxOwner& owner,
                                            std::optional<int> chart_id) const;
    // Takes the box's prices and owner into the record; false when the box has no prices.
    bool _adopt_box(Json& record, const AutoRrSnapshot& box, double fallback_volume,
                    bool keep_prices);
    // The symbol's math for a record that has none: what is known here at once, and what the
    // account adds once it answers.
    SymbolTradeMath _adoption_math(const Json& record, const QString& symbol);
    void _on_adoption_math(const QString& uid, const QString& key, const SymbolTradeMath& math);
    void _check_box_presence(const QString& uid, const MoneyManagementPayload& settings);
    void _check_box_start(const QString& uid);
    void _place_box(const QString& uid, const MoneyManagementPayload& settings);
    void _remove_boxes(const Json& record);
    void _boxes_changed(const BoxOwner& owner);

    Parts _parts;
    MoneyManagementPayloadReader _settings{_parts.state};
    // Looked up several times a position each pass, so by hash rather than by order.
    std::unordered_map<QString, Json> _live;
    // Attempt times and commands in flight, per record, on the monotonic clock.
    QHash<QString, Millis> _tp_attempts;
    QHash<QString, Millis> _trail_attempts;
    QSet<QString> _in_flight;
    QHash<QString, Millis> _box_attempts;
    QHash<QString, Millis> _box_missing_since;
    AutoRrCharts* _charts = nullptr;
    AutoRrDrawings* _drawings = nullptr;
    std::vector<PositionRow> _polled;
    // During a pass the kept boxes of each symbol and preferred chart are read once. A box drawn
    // or removed changes only the boxes of its position's ticket or uid: those are read afresh for
    // the rest of the pass, and the others are still found where they were.
    bool _pass_running = false;
    QSet<Ticket> _pass_changed_tickets;
    QSet<QString> _pass_changed_uids;
    struct KeptBoxes {
        std::vector<CachedShapes> lists; // Each differs from those before it.
        // Where the boxes of a ticket or a uid stand in each list.
        std::vector<QHash<Ticket, std::vector<qsizetype>>> by_ticket;
        std::vector<QHash<QString, std::vector<qsizetype>>> by_uid;
    };
    mutable std::map<std::pair<QString, int>, KeptBoxes> _pass_boxes;
    BrokerClock _broker_clock;
    PreferredChart _preferred;
    PositionShown _shown;
    SymbolMathSource* _symbol_math = nullptr;
    // New records whose symbol's math is being asked for: one request a position.
    struct AwaitingMath {
        Registration registration;
        std::vector<Registered> then;
        // Asked for before the monitor stopped, and not registered since.
        bool dropped = false;
    };
    std::map<QString, AwaitingMath> _awaiting_math;
    QSet<QString> _adoption_asked;
};

} // namespace morvane
