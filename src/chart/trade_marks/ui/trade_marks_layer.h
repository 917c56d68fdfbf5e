// The trading marks on one chart: the lines of open positions with their strips, the strips of
// pending orders, the Magic, bracket and Parallel gestures, and what a click on a strip asks for.
// It never trades: every wish leaves as a signal, and the host answers with new lines.
#pragma once

#include "base/core/clock.h"
#include "base/core/scheduler.h"
#include "chart/canvas/input_handler.h"
#include "chart/drawings/model/payload.h"
#include "chart/trade_marks/auto_rr_policy.h"
#include "chart/trade_marks/history_marker_policy.h"
#include "chart/trade_marks/trade_amount_policy.h"
#include "chart/trade_marks/ui/bracket_gesture.h"
#include "chart/trade_marks/ui/magic_gesture.h"
#include "chart/trade_marks/ui/managed_trade_action_overlay_item.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

namespace morvane {

namespace drawings {
struct DrawingsLayer;
}
namespace plot {
class GuideLineItem;
class TextItem;
} // namespace plot
class HistoryMarkersItem;

// A new running profit for an entry line, found by its id, else by its position.
struct ProfitBadgeUpdate {
    QString id;
    QString uid;
    std::int64_t ticket = 0;
    QString account_key;
    QString text;
    QString fill;
    QString stroke;
    QString text_color;
};

class TradeMarksLayer : public QObject, public InputHandler, public StripOwner {
    Q_OBJECT

public:
    TradeMarksLayer(ChartCanvas& canvas, drawings::DrawingsLayer& drawings, const Clock& clock,
                    Scheduler& scheduler);
    ~TradeMarksLayer() override;

    // Without it, lines that bring no money figures are priced by the currency-pair rule only.
    void set_symbol_specs(SymbolSpecLookup specs) { _specs = std::move(specs); }

    // Position lines. Only the position lines of the payload are kept; one equal to the held one
    // does nothing. Unless silent, `trade_positions_changed` follows.
    void set_trade_positions_state(const drawings::DrawingsPayload& payload, bool silent = true);
    const drawings::DrawingsPayload& trade_positions() const { return _positions; }
    void set_trade_position_profit_badges(const QList<ProfitBadgeUpdate>& updates);

    // The tools of the trade panel.
    void set_magic_trade_mode(bool enabled, const QString& order_type = "market");
    bool magic_armed() const { return magic.armed(); }
    void set_parallel_trade_mode(bool enabled);
    void clear_parallel_trade_draft();
    bool parallel_shown() const { return _parallel_line != nullptr; }

    // The risk/reward box of a managed position replaces the position's earlier ones; neither
    // is an undo step. Without a meta every automatic box goes.
    bool create_auto_rr(double entry, double stop, int candles, const AutoRrMeta& meta);
    void remove_auto_rr(const AutoRrMeta* meta);

    // The closed trades of the symbol, while the trade history is shown on charts.
    void set_history_trade_overlays(QList<HistoryTradeOverlayPayload> trades);
    void clear_history_trade_overlays();
    const HistoryMarkersItem& history_markers() const { return *_history; }

    // Places every strip again; unless forced, at most once in 80 ms.
    void refresh_managed_trade_overlays(bool force = false);

    // Shift and Escape; and every press closes the menus that it does not land in.
    bool key_press(const QKeyEvent& event) override;
    bool press(const PointerEvent& event) override;
    void interrupt() override;

    // While a position line is dragged, a strip pressed or its menu open, the lines wait.
    bool managed_trade_action_interaction_active() const;

    // Whether a stop or target line that can be dragged lies there: its press leaves the
    // drawings' selection alone.
    bool scene_hits_movable_trade_position(QPointF scene_pos) const;
    // Whether a strip lies there.
    bool scene_hits_managed_trade_action(QPointF scene_pos) const;
    // The line that a drag of a stop or target could start from, within 6 px of the point.
    std::optional<drawings::DrawingShape> trade_entry_shape_at_scene_pos(QPointF scene_pos) const;
    // A position line, else a drawing.
    const drawings::DrawingShape* managed_trade_shape_by_id(const QString& id) const;
    // Where the line of that id is shown now, while it may be dragged.
    std::optional<double> managed_trade_live_price(const QString& id) const;
    // Writes the level of a finished bracket drag, and reports the lines that changed.
    void write_bracket_level(const QString& source_id, const QString& role, double price);
    void report_tool_mode(const QString& tool, bool active) {
        Q_EMIT trade_tool_mode_changed(tool, active);
    }

    // StripOwner
    StripState managed_trade_overlay_state(const QString& shape_id) const override;
    bool managed_trade_menu_is_open(const QString& shape_id) const override;
    void set_managed_trade_action_active(const QString& shape_id, bool pressed) override;
    void set_managed_trade_menu_open(const QString& shape_id, bool open) override;
    std::vector<StripNeighbour>
    sibling_overlay_items(const ManagedTradeActionOverlayItem& strip) const override;

Q_SIGNALS:
    void magic_trade_requested(double entry_price, double stop_price, const QString& order_type);
    void parallel_trade_requested(double stop_price);
    void pending_order_set_requested(const QString& client_tag, double price);
    void pending_order_cancel_requested(const QString& client_tag, std::int64_t order_ticket,
                                        const QString& symbol);
    void trade_line_action_requested(std::int64_t ticket, const QString& symbol,
                                     const QString& action);
    // "magic", "parallel", "trade_line_drag", "trade_bracket_drag" and "pending_line_drag".
    void trade_tool_mode_changed(const QString& tool, bool active);
    void trade_positions_changed(const QString& symbol,
                                 const morvane::drawings::DrawingsPayload& positions);

private:
    struct Line {
        plot::GuideLineItem* item = nullptr;
        ManagedTradeActionOverlayItem* strip = nullptr;
        double last_price = 0.0;
        drawings::DrawingShape shape; // as drawn
        // What the strip shows, but for the price, until the shape or the theme changes.
        mutable std::optional<StripState> state;
    };

    // Position lines.
    void _render_trade_positions();
    void _create_line(const drawings::DrawingShape& shape);
    void _update_line(Line& line, const drawings::DrawingShape& shape);
    void _remove_line(Line& line);
    void _style_line(plot::GuideLineItem& item, const drawings::DrawingShape& shape) const;
    drawings::DrawingShape* _position(const QString& id);
    const drawings::DrawingShape* _position(const QString& id) const;
    void _on_line_moved(const QString& id);
    void _on_line_released(const QString& id, bool moved);
    void _begin_line_move(const QString& id);
    void _end_line_move(const QString& id);
    void _write_line_price(const QString& id, double price, bool with_label);
    void _emit_positions();

    // Strips.
    std::unique_ptr<drawings::DrawingItem> _make_pending_strip(const drawings::DrawingShape& shape);
    ManagedTradeActionOverlayItem* _add_strip(const QString& id);
    std::vector<ManagedTradeActionOverlayItem*> _managed_trade_action_overlay_items() const;
    void _sync_managed_trade_overlay_item(const QString& id);
    void _lay_out_overlays();
    // What a strip's place is made of, besides its own state.
    struct StripGround {
        plot::Range prices;
        QRectF plot;
        QRectF axis;
        std::optional<double> floor;
        bool operator==(const StripGround&) const = default;
    };
    StripGround _strip_ground() const;
    void _follow_mapping();
    void _collapse_managed_trade_action_menus();
    void _flush_deferred_trade_positions_render_if_idle();
    void _on_managed_trade_action_requested(const QString& shape_id, const QString& action_id);

    // The pending-order lines as they are dragged.
    drawings::DrawingShape _filter_pending_line(drawings::DrawingShape line, bool released) const;
    void _follow_pending_drag();

    // The Parallel draft.
    void _ensure_parallel_trade_draft();
    void _clear_parallel_trade_draft_internal(bool notify);
    void _place_parallel_label();

    ChartCanvas& _canvas;
    drawings::DrawingsLayer& _drawings;
    const Clock& _clock;
    SymbolSpecLookup _specs;

    drawings::DrawingsPayload _positions;
    QHash<QString, Line> _lines;
    QString _moving_id;
    bool _render_deferred = false;
    QSet<QString> _pressed_ids;
    QSet<QString> _open_menu_ids;
    QSet<QString> _programmatic_ids;
    std::vector<QPointer<ManagedTradeActionOverlayItem>> _pending_strips;
    QString _pending_drag_id;

    HistoryMarkersItem* _history;
    plot::GuideLineItem* _parallel_line = nullptr;
    plot::TextItem* _parallel_label = nullptr;
    ManagedTradeActionOverlayItem* _parallel_strip = nullptr;

    Timer _strip_refresh;
    std::optional<StripGround> _strips_laid_on;

public:
    // The two gestures, for the view's input order.
    MagicGesture magic;
    BracketGesture bracket;
};

} // namespace morvane
