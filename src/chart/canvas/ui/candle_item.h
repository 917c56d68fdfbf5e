// Paints the visible bars of a series, as candles or as a line through their closes.
#pragma once

#include "chart/canvas/chart_appearance.h"
#include "chart/plot/ui/plot_item.h"
#include "chart/series/candle.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace morvane {

namespace plot {
class DeviceGrid;
}

// It keeps no copy of the series: each paint after a change reads the visible bars from the source.
class CandleItem : public plot::PlotItem {
    Q_OBJECT

public:
    // The bar at position i is painted at plot x = i.
    using BarSource = std::function<CandleSpan()>;
    // Of the room between two bars, what a body takes, unless it is too narrow to see.
    static constexpr double BODY_SHARE_OF_BAR = 0.7;

    CandleItem(plot::PlotWidget& plot, BarSource source);

    void set_appearance(const ChartAppearance& appearance);
    // To be called whenever the source's bars have changed.
    void refresh();
    // The same for a tick. It repaints only the candles that look different now, which spares the
    // widgets that float over the chart as well.
    void refresh_changed();
    // Paints only the bars at positions in [first, end); the visible ones still, of those. A replay
    // draws its cursor bar with an item of its own this way. True where the limit moved.
    bool set_bar_limit(std::size_t first, std::size_t end);
    void clear_bar_limit();

    void sync_geometry() override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    // In device pixels. The wick's column is the body's middle one.
    struct Glyph {
        QRect wick;
        QRect body;
        bool rising = false;
        // The rows that the wick and the body span together: a thin repaint across the plot
        // passes over most candles.
        int top = 0;
        int bottom = 0;

        bool operator==(const Glyph&) const = default;
    };

    // The positions painted: the visible ones within the limit.
    std::pair<std::size_t, std::size_t> _window(std::size_t count) const;
    void _lay_out_glyphs(const plot::DeviceGrid& grid);
    void _paint_candles(QPainter& painter);
    void _paint_glyph(QPainter& painter, const Glyph& glyph) const;
    void _paint_closes(QPainter& painter) const;

    BarSource _source;
    std::optional<std::pair<std::size_t, std::size_t>> _limit;
    QColor _up_color;
    QColor _down_color;
    ChartType _type = ChartType::Candlestick;
    std::vector<Glyph> _glyphs;
    double _glyph_ratio = 0.0; // the pixel ratio that the glyphs are for; 0 when they are stale
};

} // namespace morvane
