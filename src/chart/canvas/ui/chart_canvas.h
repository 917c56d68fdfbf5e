// One chart as its layers see it: what is shown, where it lies in pixels, and what the user is
// doing.
#pragma once

#include "chart/canvas/chart_appearance.h"
#include "chart/canvas/interaction_state.h"
#include "chart/canvas/render_tuning.h"
#include "chart/canvas/tool_mode.h"
#include "chart/plot/ui/plot_widget.h"
#include "chart/plot/ui/text_widths.h"
#include "chart/series/candle_series.h"
#include "chart/series/display_time.h"
#include "chart/series/price_format.h"
#include "chart/series/view_range.h"
#include "data/market/pair_key.h"

#include <QObject>
#include <optional>

namespace morvane {

class CandleItem;

enum class CandleSource {
    Snapshot, // a whole series, older history, or a cut
    Live,
};

// Whether a new range raises `range_changed`. A camera or a fit moves quietly: its move is not the
// user's choice, so it is neither saved nor allowed to page in history.
enum class RangeChange { Announced, Quiet };

// What a layer that takes the series over keeps away from it.
struct LiveHolds {
    bool candle_updates = false;
    bool older_history = false;
    bool camera = false;
};

class ChartCanvas : public QObject {
    Q_OBJECT

public:
    // The plot becomes a child of `parent` and is destroyed with the canvas.
    ChartCanvas(const Clock& clock, Scheduler& scheduler, QWidget* parent = nullptr,
                ThemeMode theme = ThemeMode::Dark);

    // Scene coordinates are the pixels of the plot's viewport.
    plot::PlotWidget& plot() { return _plot; }
    const plot::PlotWidget& plot() const { return _plot; }

    // What is shown.
    const PairKey& context() const { return _context; }
    void set_context(const PairKey& context);
    // Of the context's timeframe; the spacing measured on the bars is the series'.
    int timeframe_seconds() const;
    int panel_id() const { return _panel_id; }
    void set_panel_id(int panel_id) { _panel_id = panel_id; }
    const PriceFormat& price_format() const { return _price_format; }
    void set_price_format(const PriceFormat& format);
    const DisplayTime& display_time() const { return _display_time; }
    void set_time_zone(const QString& zone_id);
    const ChartAppearance& appearance() const { return _appearance; }
    ThemeMode theme() const { return _appearance.theme; }
    void set_theme(ThemeMode theme);
    void set_panel_appearance(const PanelAppearance& panel);
    const RenderTuning& tuning() const { return _tuning; }
    void set_tuning(const RenderTuning& tuning);

    // The bars.
    const CandleSeries& series() const { return _series; }
    CandleSpan candles() const { return _series.shown(); }
    CandleSpan visible_candles() const;
    TimeIndex time_index() const { return _series.index(); }
    // False without bars, and while those held belong to the previous symbol or timeframe.
    bool time_index_ready() const { return _index_matches_context && !_series.empty(); }
    SanitizeRules sanitize_rules() const { return {_price_format, timeframe_seconds()}; }

    // None of these moves the window.
    CandleSeries swap_series(CandleSeries series);
    SeriesChange update_candles(std::span<const CandlePayload> bars);
    std::size_t merge_older_candles(CandleSpan page);
    // With `repaint_candles` false the candle items are left for the caller to refresh.
    void cut_series(std::size_t count, const std::optional<Candle>& forming = std::nullopt,
                    bool repaint_candles = true);
    void uncut_series();

    // The item that paints the bars, and a second one just above it, hidden unless a layer shows
    // it, with which a replay paints its cursor bar apart from the closed bars.
    CandleItem& candle_item() { return *_candle_item; }
    CandleItem& cursor_candle_item() { return *_cursor_candle_item; }

    LiveHolds holds() const { return _holds; }
    void set_holds(LiveHolds holds) { _holds = holds; }

    // The window, and its pixels.
    ViewRange view_range() const;
    void set_view_range(const ViewRange& range, RangeChange change = RangeChange::Announced);
    const plot::Mapping& mapping() const { return _plot.mapping(); }
    QPointF scene_pos_for(double time, double price) const;
    // Nothing while the plot has no room. The price is quantised; neither is clamped to the window.
    std::optional<double> scene_y_for_price(double price) const;
    std::optional<double> price_for_scene_y(double y) const;

    QRectF plot_scene_rect() const;
    QRectF plot_data_scene_rect() const { return mapping().area; }
    // Empty while the axis is hidden.
    QRectF right_axis_scene_rect() const { return _plot.right_axis().scene_rect(); }
    QRectF bottom_axis_scene_rect() const { return _plot.bottom_axis().scene_rect(); }
    // Where the panel lays its switches over the plot's bottom right corner, in scene pixels;
    // nothing while there are none. Trade line strips stop above them, and the labels of price
    // lines slide out from under them.
    std::optional<QRectF> controls_area() const { return _controls_area; }
    std::optional<double> controls_floor() const {
        return _controls_area ? std::optional<double>(_controls_area->top()) : std::nullopt;
    }
    void set_controls_area(std::optional<QRectF> scene_rect);
    // The price axis, and for a narrow one a strip of the plot beside it.
    bool is_in_price_scale_area(QPointF scene_pos) const;
    bool is_in_price_alert_trigger_area(QPointF scene_pos) const;

    // What the last-price badge needs of the price axis.
    void set_price_badge_needs(double min_width);
    void update_right_axis_width();

    // Asks every layer to place its items again, as after a quiet move.
    void refresh_layers() { Q_EMIT layers_outdated(); }

    // The user.
    ToolMode tool_mode() const { return _tool_mode; }
    void set_tool_mode(ToolMode tool);
    InteractionState& interaction() { return _interaction; }
    const InteractionState& interaction() const { return _interaction; }
    void focus_chart_surface();
    // Nothing brings the usual cursor back.
    void set_cursor(std::optional<Qt::CursorShape> shape);

Q_SIGNALS:
    // At every `set_context`, which precedes every full load.
    void context_set(bool changed);
    void price_format_changed();
    void time_zone_changed();
    void appearance_changed();
    void tuning_changed();
    void tool_mode_changed(morvane::ToolMode tool);

    // Bars may have new positions, so whatever is anchored in time must be placed anew. Live bars
    // at the end of the series do not raise it. `candles_changed` follows.
    void index_rebuilt();
    // Every plot x of a bar has just grown by `count`; the window is about to follow.
    void bars_prepended(std::size_t count);
    // After every change of the stored or the shown bars.
    void candles_changed(morvane::CandleSource source);

    // The view answers these two by refreshing its layers in order; a layer need not connect to
    // them.
    void range_changed();
    void layers_outdated();
    void controls_area_changed();

private:
    void _label_axes();
    void _apply_appearance();
    void _announce_candles(CandleSource source, bool reindexed, bool repaint_candles = true);
    bool _is_near_right_axis(QPointF scene_pos, double min_width) const;

    plot::PlotWidget _plot;
    CandleItem* _candle_item;
    CandleItem* _cursor_candle_item;
    InteractionState _interaction;

    PairKey _context{QString(), QString()};
    int _panel_id = 0;
    PriceFormat _price_format;
    DisplayTime _display_time;
    ChartAppearance _appearance;
    RenderTuning _tuning;
    ToolMode _tool_mode = ToolMode::Pointer;

    CandleSeries _series;
    bool _index_matches_context = false;
    LiveHolds _holds;

    QRectF _laid_out_area;
    double _price_badge_width = 0.0;
    plot::TextWidths _label_widths;
    struct AxisWidthInputs {
        plot::Range prices;
        std::optional<double> close;
        PriceFormat format;
        QFont font;
        double badge_width = 0.0;

        bool operator==(const AxisWidthInputs&) const = default;
    };
    std::optional<AxisWidthInputs> _axis_width_inputs;
    std::optional<QRectF> _controls_area;
};

} // namespace morvane
