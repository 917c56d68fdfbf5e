// The trade lines of every chart: each open position as entry, stop and target lines with money
// texts and a profit badge, each pending order as its order line with its levels. Callers say
// what changed; each chart is then redrawn once, a moment later, in one batch.
#pragma once

#include "base/core/clock.h"
#include "base/core/scheduler.h"
#include "chart/drawings/model/payload.h"
#include "trading/lines/trade_line_shapes.h"
#include "trading/model/trade_rows.h"

#include <QObject>
#include <QPointer>
#include <map>
#include <set>
#include <tuple>

namespace morvane {

class NativeChartView;
class TradeLinesHost;
class PendingLineSource;
class LineSymbolInfo;
class PositionDragPort;
class ClassicLatency;

// What the lines know of one position across the charts.
struct PositionLinesSnapshot {
    Ticket ticket = 0;
    QString uid;
    QString account_key;
    QString symbol;
    std::optional<Side> side;
    std::optional<double> volume;
    std::optional<double> entry;
    std::optional<double> sl;
    std::optional<double> tp;
    std::vector<int> chart_ids; // In the order in which their lines were made.
};

class TradeRaysManager : public QObject {
    Q_OBJECT

public:
    static constexpr Millis DEFAULT_FLUSH_DELAY = 35ms;
    static constexpr Millis PROFIT_BADGE_FLUSH_INTERVAL = 500ms;
    static constexpr Millis NEW_POSITION_HOLD = 5000ms;
    static constexpr Millis SUSPENDED_RETRY = 180ms;
    static constexpr int SUSPENDED_RETRIES = 60;
    static constexpr Millis IMMEDIATE_RETRY = 50ms;
    static constexpr int IMMEDIATE_RETRIES = 20;
    static constexpr Millis DRAG_QUIET_TIME = 260ms;
    static constexpr Millis DRAG_HOLD_QUEUED = 7000ms;
    static constexpr Millis DRAG_HOLD_AFTER_SUCCESS = 5000ms;
    static constexpr Millis ECHO_IGNORE_AFTER_FAILURE = 800ms;
    static constexpr Millis REFUSED_LEVEL_SHOWN_FOR = 5000ms;

    TradeRaysManager(const Clock& clock, Scheduler& scheduler, TradeLinesHost& host,
                     LineSymbolInfo& symbol_info, QObject* parent = nullptr);
    ~TradeRaysManager() override;

    // Without it there are no pending-order lines; without the test no chart waits for a drag.
    void set_pending_source(PendingLineSource* source) { _pending = source; }
    void set_sync_suspension(std::function<bool(int chart_id)> suspended) {
        _suspended = std::move(suspended);
    }
    // The diagnostic trace of what the lines do, written while it is switched on.
    void set_latency_trace(const ClassicLatency* latency) { _latency = latency; }
    // Without it, dragged levels are not sent.
    void set_drag_port(PositionDragPort* port) { _drag_port = port; }

    // A chart hands back its position lines after a drag; each moved level becomes one
    // modification, sent once the trader has let go for a moment.
    void handle_trade_positions_changed(int chart_id, const QString& symbol,
                                        const drawings::DrawingsPayload& payload);
    // A chart's report of its drawings, read the same way: position lines that a chart keeps
    // among its drawings are dragged there.
    void handle_drawings_changed(int chart_id, const QString& symbol,
                                 const drawings::DrawingsPayload& payload) {
        handle_trade_positions_changed(chart_id, symbol, payload);
    }
    // While a drag of one of the chart's positions waits, is sent, or is held.
    bool has_position_drag(int chart_id) const;

    // Positions. A delay of nothing takes the operation's default; a negative one flushes nothing.
    void create_lines_for_position(int chart_id, const QString& symbol, Ticket ticket, double entry,
                                   std::optional<double> sl = {}, std::optional<double> tp = {},
                                   std::optional<Side> side = {}, std::optional<double> volume = {},
                                   const QString& account_key = {},
                                   std::optional<Millis> flush_delay = {});
    void refresh_position_lines(Ticket ticket, const QString& account_key, std::optional<double> sl,
                                std::optional<double> tp, Millis flush_delay = 0ms);
    // The charts that showed it.
    std::set<int> remove_position_lines(Ticket ticket, const QString& account_key,
                                        std::optional<Millis> flush_delay = {});
    // The charts that it was taken from.
    std::set<int> restrict_position_to_chart(Ticket ticket, const QString& account_key,
                                             int chart_id, Millis flush_delay = 0ms);
    void clear_all_trade_lines();
    // Sends the position lines at once, without the pending orders; all open charts by default.
    void flush_position_overlays_now(std::optional<std::vector<int>> chart_ids = {},
                                     const QString& account_key = {});
    // The local volume hint after a partial close.
    void set_position_line_volume(const QString& account_key, Ticket ticket, double volume);

    // Pending orders: the lines follow order entry's records, so these only ask for a redraw.
    void create_pending_order_line(int chart_id, const QString& symbol, const QString& client_tag,
                                   double price, const QString& account_key = {},
                                   Millis delay = DEFAULT_FLUSH_DELAY);
    void remove_pending_order_line(const QString& client_tag, Ticket order_ticket,
                                   const QString& account_key = {});
    void clear_all_pending_order_lines();
    void prune_pending_orders(const QString& account_key = {});

    // The store holds new figures of the symbols: they are read again and the charts redrawn.
    void symbol_metadata_changed();

    void schedule_chart_ready_flush(int chart_id, const QString& account_key = {},
                                    Millis delay = 0ms);
    void schedule_chart_flush(int chart_id, const QString& account_key = {},
                              Millis delay = DEFAULT_FLUSH_DELAY);
    void schedule_profit_badge_flush(int chart_id, const QString& account_key = {},
                                     const QString& uid = {},
                                     Millis delay = PROFIT_BADGE_FLUSH_INTERVAL);

    // The live positions of an account.
    void sync_open_positions_cache(const std::vector<PositionRow>& positions,
                                   const QString& account_key,
                                   std::optional<Millis> flush_delay = {});
    void update_existing_position_profits(const std::vector<PositionRow>& positions,
                                          const QString& account_key);
    void prune_positions(const std::vector<PositionRow>& positions, const QString& account_key,
                         std::optional<Millis> flush_delay = {});
    PositionLinesSnapshot get_position_snapshot(Ticket ticket,
                                                const QString& account_key = {}) const;
    // The snapshots of all of the account's positions that have lines, by ticket, in one pass.
    std::vector<PositionLinesSnapshot> position_snapshots(const QString& account_key) const;

    // For tests and the seeded checks.
    const PositionLineRecord* record(int chart_id, const QString& uid) const;

private:
    struct LineKey {
        int chart_id = 0;
        QString uid;
        bool operator<(const LineKey& other) const {
            return std::tie(chart_id, uid) < std::tie(other.chart_id, other.uid);
        }
    };
    struct DragState {
        std::optional<double> desired_sl;
        std::optional<double> desired_tp;
        std::optional<double> prev_sl;
        std::optional<double> prev_tp;
        bool dirty = false;
        bool inflight = false;
        std::uint64_t token = 0;
        Millis hold_until{0}; // Monotonic, as are all times here.

        bool active(Millis now) const { return dirty || inflight || hold_until > now; }
    };
    // The shapes last built for a line set, and what they were built from.
    struct ShapeCache {
        PositionLineRecord record;
        std::optional<double> sl, tp;
        ThemeMode theme = ThemeMode::Dark;
        bool entry_badges = true;
        std::uint64_t figures = 0;
        drawings::ShapeList shapes;
        std::uint64_t generation = 0;
    };
    // One position's lines on one chart.
    struct LineSet {
        PositionLineRecord record;
        std::optional<double> sl; // As drawn.
        std::optional<double> tp;
        std::optional<Millis> new_hold_until; // Monotonic.
        std::optional<DragState> drag;
        Millis ignore_echoes_until{0};
        std::uint64_t created = 0;
        mutable std::optional<ShapeCache> shapes;
    };
    // A chart's coalesced flushes and what it was last sent.
    struct ChartState {
        bool flush_pending = false;
        QString flush_account;
        std::optional<Millis> flush_due;
        bool badges_pending = false;
        QString badge_account;
        std::optional<Millis> badges_due;
        std::set<QString> badge_uids;
        std::optional<drawings::DrawingsPayload> sent_positions;
        std::vector<std::uint64_t> sent_generations; // Of the shapes in what was sent.
        // The order lines last built, by client tag, with the row, theme and figures they show.
        std::map<QString, std::tuple<PendingLineRow, ThemeMode, std::uint64_t, drawings::ShapeList>>
            order_shapes;
        QPointer<NativeChartView> sent_to;
        // The view's drawings as the last flush of order lines left them, and the rows and theme
        // that it drew: while all three are as they were, a flush would change nothing.
        struct SentOrders {
            std::vector<PendingLineRow> rows;
            ThemeMode theme = ThemeMode::Dark;
            std::uint64_t figures = 0;
            drawings::DrawingsPayload drawings;
            QPointer<NativeChartView> view;
        };
        std::optional<SentOrders> sent_orders;
    };

    QString _account(const QString& given) const;
    void _trace(const char* event, const std::function<Json()>& fields) const;
    static void add_to_snapshot(PositionLinesSnapshot& snapshot, int chart_id, const LineSet& set);
    TradeLineLook _look() const;
    bool _is_suspended(int chart_id) const;
    ChartState& _chart(int chart_id) { return _charts[chart_id]; }

    // The store's figures of a symbol and the demo account's specification of it, each read once
    // until the store's figures change.
    const LineSymbolMath& _catalog_math(const QString& symbol) const;
    std::optional<TradeSymbolSpec> _demo_spec(const QString& symbol) const;
    void _ensure_meta_math(LineSet& set);
    // The levels to show for what the account reports, while a drag may still win.
    std::pair<std::optional<double>, std::optional<double>>
    _apply_position_drag_hold(LineSet& set, std::optional<double> sl, std::optional<double> tp);
    void _queue_drag(int chart_id, const QString& uid, std::optional<double> sl,
                     std::optional<double> tp, std::optional<double> prev_sl,
                     std::optional<double> prev_tp);
    void _send_drag(int chart_id, const QString& uid, std::uint64_t token);
    // `sent` is the drag as it went out.
    void _on_drag_sent(int chart_id, const QString& uid, const DragState& sent,
                       const QString& account, bool ok);
    void _on_symbol_info(const QString& account, const QString& symbol,
                         const std::optional<LineSymbolMath>& math);

    void _schedule_flushes(const std::set<int>& charts, const QString& account, Millis delay);
    void _flush_chart_trade_shapes(int chart_id, int attempt);
    void _flush_positions_only(int chart_id, const QString& account, int attempt);
    void _send_positions(int chart_id, NativeChartView& view, const QString& account);
    void _send_pending(int chart_id, NativeChartView& view, const QString& account);
    void _flush_chart_profit_badges(int chart_id, int attempt);
    std::set<int> _erase_sets(const std::function<bool(const LineKey&)>& which);

    // The chart's line sets of the account, in the order in which their lines are sent.
    std::vector<const LineSet*> _chart_line_sets(int chart_id, const QString& account) const;
    const ShapeCache& _line_set_shapes(int chart_id, const LineSet& set,
                                       const TradeLineLook& look) const;
    std::vector<PendingLineRow> _pending_rows_for_chart(int chart_id, const QString& account) const;
    void _prune_chart(int chart_id, const std::set<QString>& open_uids,
                      const std::set<Ticket>& open_tickets, const QString& account);

    const Clock& _clock;
    Scheduler& _scheduler;
    TradeLinesHost& _host;
    LineSymbolInfo& _symbol_info;
    PendingLineSource* _pending = nullptr;
    std::function<bool(int)> _suspended;
    PositionDragPort* _drag_port = nullptr;
    const ClassicLatency* _latency = nullptr;
    std::uint64_t _drag_seq = 0;

    std::map<LineKey, LineSet> _sets;
    std::uint64_t _created = 0;
    mutable std::uint64_t _shape_generation = 0;
    std::map<int, ChartState> _charts;
    mutable std::map<QString, LineSymbolMath> _catalog;
    mutable std::map<QString, std::optional<TradeSymbolSpec>> _demo_specs;
    std::uint64_t _figures = 0; // Counts the changes of the store's figures.
    std::map<std::pair<QString, QString>, LineSymbolMath> _symbol_info_cache;
    std::set<std::pair<QString, QString>> _symbol_info_asked;
    bool _entry_badges = true;
};

} // namespace morvane
