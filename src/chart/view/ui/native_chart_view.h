// The candlestick chart of one panel. It owns a canvas and the layers on it, and never calls its
// hosts: they drive it through these operations and hear of it through its signals.
#pragma once

#include "base/core/clock.h"
#include "base/core/scheduler.h"
#include "chart/alerts/alert_policy.h"
#include "chart/canvas/chart_appearance.h"
#include "chart/canvas/render_tuning.h"
#include "chart/drawings/state/state_policy.h"
#include "chart/overlays/sessions_config.h"
#include "chart/series/candle.h"
#include "chart/trade_marks/trade_amount_policy.h"
#include "data/market/candle_payload.h"

#include <QWidget>
#include <memory>
#include <optional>

namespace morvane {

class ChartCanvas;
class ChartNavigator;
class TradeMarksLayer;
struct AutoRrMeta;
struct HistoryTradeOverlayPayload;
struct ProfitBadgeUpdate;
class ChartReplayLayer;

namespace drawings {
struct DrawingsLayer;
class ToolThemeBridge;
} // namespace drawings

class NativeChartView : public QWidget {
    Q_OBJECT

public:
    static constexpr Millis DEFAULT_HISTORY_PAUSE = 700ms;

    // Built in `theme`, it is not styled again for it as it would be by `set_theme`.
    NativeChartView(const Clock& clock, Scheduler& scheduler, QWidget* parent = nullptr,
                    ThemeMode theme = ThemeMode::Dark);
    ~NativeChartView() override;

    ChartCanvas& canvas();
    const ChartCanvas& canvas() const;
    ChartNavigator& navigator();
    drawings::DrawingsLayer& drawings_layer();
    // Its operations are the view's replay: a session drives it, and it replays alone without one.
    ChartReplayLayer& replay_layer();

    // Identity and look. Context and precision come before the bars, which are snapped as they
    // enter.
    void set_context(const QString& symbol, const QString& timeframe);
    void set_panel_id(int panel_id);
    void set_chart_id(int chart_id);
    int chart_id() const { return _chart_id; }
    void set_price_precision(int precision, double min_move);
    void set_time_zone(const QString& zone_id);
    void set_theme(ThemeMode theme);
    // The settings say whether the tools are shown when they first come and when that choice
    // changes, not whenever they are applied again, as for a theme: returns whether they said it.
    bool apply_chart_panel_settings(const PanelAppearance& settings);
    void set_price_scale_visible(bool visible);
    void set_perf_tuning(int crosshair_sync_rate);
    void apply_perf_config(const PerfConfig& config);

    // The panel of drawing tools. Its anchor is the room that the host leaves for it, in this
    // view's coordinates; a height of 0 sets no limit.
    bool tools_shown() const;
    void set_tools_shown(bool shown);
    void toggle_tools() { set_tools_shown(!tools_shown()); }
    void set_tools_panel_anchor(int left, int top, int width, int height);
    // Without this store there are no templates, and new drawings have the built-in styles.
    void set_tool_templates(std::shared_ptr<drawings::ToolThemeBridge> store);
    // For a widget of the host that floats over the chart and would hide a drawing's panel.
    void keep_drawing_panel_clear_of(QWidget& cover);

    // Bars.
    CandleSpan all_candles() const;
    void set_candles(const Bars& bars);
    void update_candle(const CandlePayload& bar);
    void update_candles_batch(const Bars& bars);
    void update_candles_live_tail(const Bars& bars);

    // Older history. Every `history_before_requested` must be answered by one of the first two.
    void prepend_candles(const Bars& bars, const QString& request_id = {}, bool has_more = true);
    void lazy_load_error();
    void suspend_lazy_history_temporarily(Millis duration = DEFAULT_HISTORY_PAUSE);

    // The window.
    void set_viewport_contract(int default_visible_bars, int right_margin_bars);
    void reset_view_to_chart_end(int visible_bars = 200, int right_margin_bars = 15);
    void reset_view_to_last_zoom();
    QString get_view_state_json() const;
    void set_view_state_persist_ms(Millis delay);
    // Shown at once, and again instead of the newest bars by the next `set_candles`. An empty text
    // clears it.
    void set_pending_view_state(const QString& state_json);

    // Overlays. Colours are texts as the settings hold them; a price of zero or less shows nothing.
    void set_sessions_config(const SessionsConfig& config);
    void set_last_price_countdown_text(const QString& text);
    void set_last_price_line_override(double price, const QString& text = {},
                                      const QString& color = {});
    void clear_last_price_line_override();
    void set_ask_price_line_state(double price, const QString& color = {});
    void clear_ask_price_line();
    void set_external_crosshair(EpochSeconds time, double price, bool visible);

    // Drawings. A document that is set is never reported back.
    void
    set_drawings_state(const drawings::DrawingsPayload& payload,
                       drawings::TradeLines trade_lines = drawings::TradeLines::KeepUnlessBrought);
    const drawings::DrawingsPayload& export_drawings_state() const;
    void clear_all_drawings();

    // Price alerts. Setting them replaces all, which ends a drag or a flash.
    void set_price_alerts(const PriceAlerts& alerts);
    void flash_price_alert(std::int64_t alert_id);

    bool has_active_chart_interaction() const;
    bool has_blocking_chart_interaction() const;

    // Trading marks. Position lines are the host's to change; the chart only hands them back after
    // a drag. Prices in requests are the chart's raw prices, to be rounded for an order.
    TradeMarksLayer& trade_marks();
    void set_trade_positions_state(const drawings::DrawingsPayload& payload, bool silent = true);
    const drawings::DrawingsPayload& export_trade_positions_state() const;
    void set_trade_position_profit_badges(const QList<ProfitBadgeUpdate>& updates);
    void set_magic_trade_mode(bool enabled, const QString& order_type = "market");
    void set_parallel_trade_mode(bool enabled);
    void clear_parallel_trade_draft();
    // What the demo account knows of symbols, for lines without money figures.
    void set_symbol_specs(SymbolSpecLookup specs);
    // Both answer before they return. Without a meta every automatic box goes.
    bool create_auto_rr(double entry_price, double stop_price, int candles, const AutoRrMeta& meta);
    void remove_auto_rr(const AutoRrMeta* meta = nullptr);
    void set_history_trade_overlays(const QList<HistoryTradeOverlayPayload>& trades);
    void clear_history_trade_overlays();

Q_SIGNALS:
    // After every paint, from inside it.
    void render_complete();
    // Once for every id given to `prepend_candles`.
    void lazy_render_complete(const QString& request_id);
    void history_before_requested(const QString& symbol, const QString& timeframe,
                                  morvane::EpochSeconds before, int count,
                                  const QString& request_id);
    void view_state_changed(const QString& symbol, const QString& timeframe,
                            const QString& state_json);
    void crosshair_moved(const QString& symbol, const QString& timeframe,
                         morvane::EpochSeconds time, double price, bool visible);
    // All of the chart's drawings, at once after every change made on it.
    void drawings_changed(const QString& symbol, const QString& timeframe,
                          const morvane::drawings::DrawingsPayload& payload);
    // All of the chart's position lines, after one was dragged.
    void trade_positions_changed(const QString& symbol,
                                 const morvane::drawings::DrawingsPayload& positions);
    // Ask the host to bring back the symbol's last deleted drawing, and to delete it again. No key
    // raises them: Ctrl+Z and Ctrl+Y work on the chart's own undo steps.
    void undo_requested();
    void redo_requested();
    void timeframe_minutes_requested(int minutes);
    void price_alert_add_requested(const QString& symbol, const QString& timeframe, double price);
    void price_alert_update_requested(std::int64_t alert_id, double price);
    void price_alert_edit_requested(std::int64_t alert_id);
    void price_alert_delete_requested(std::int64_t alert_id);
    void magic_trade_requested(double entry_price, double stop_price, const QString& order_type);
    void parallel_trade_requested(double stop_price);
    void pending_order_set_requested(const QString& client_tag, double price);
    void pending_order_cancel_requested(const QString& client_tag, std::int64_t order_ticket,
                                        const QString& symbol);
    void trade_line_action_requested(std::int64_t ticket, const QString& symbol,
                                     const QString& action);
    // "magic" and "parallel" while armed; "trade_line_drag", "trade_bracket_drag" and
    // "pending_line_drag" while a line is dragged.
    void trade_tool_mode_changed(const QString& tool, bool active);
    // "started", "tick" or "stopped", with the time of the cursor bar.
    void replay_event(const QString& symbol, const QString& timeframe, const QString& name,
                      morvane::EpochSeconds time);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Parts;

    void _forward_signals();
    void _forward_trade_signals();
    void _store_live_bars(std::span<const CandlePayload> bars);
    void _frame_new_series();

    std::unique_ptr<Parts> _parts;
    int _chart_id = 1;
    std::optional<bool> _tools_open_setting;
};

} // namespace morvane
