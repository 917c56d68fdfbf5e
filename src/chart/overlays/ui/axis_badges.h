// Filled labels on a chart's axes that mark a price or a time, and keep up with the chart by
// themselves.
#pragma once

#include "chart/overlays/ui/overlay_item.h"
#include "chart/plot/ui/text_widths.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <optional>

namespace morvane {

class AxisBadgeItem : public OverlayItem {
    Q_OBJECT

public:
    static constexpr double DEFAULT_Z = 215.0;

    AxisBadgeItem(ChartCanvas& canvas, OutsidePlot outside);

    // Empty while nothing is shown.
    QRectF label_rect() const { return boundingRect(); }

protected:
    OutsidePlot outside() const { return _outside; }
    const QFont& font() const { return _font; }
    // Fills the label and readies the painter for its text.
    void paint_ground(QPainter& painter, const QColor& fill, const QColor& text) const;

private:
    OutsidePlot _outside;
    QFont _font;
};

struct PriceBadge {
    double price = 0.0;
    QString price_text;
    QString time_text; // a second line, if not empty
    QColor fill_color;
    QColor text_color;

    bool operator==(const PriceBadge&) const = default;
};

class LastPriceOverlayItem : public AxisBadgeItem {
    Q_OBJECT

public:
    LastPriceOverlayItem(ChartCanvas& canvas, OutsidePlot outside);

    // No state shows nothing.
    const std::optional<PriceBadge>& state() const { return _state; }
    void set_state(const std::optional<PriceBadge>& state);
    // The width of price axis that the texts need.
    double minimum_axis_width() const;

    void sync_geometry() override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    struct KeptLook {
        PriceBadge badge;
        QRectF rect; // from the first pixel of its ground
        QImage::Format format = QImage::Format_Invalid;
        unsigned hints = 0;

        bool operator==(const KeptLook&) const = default;
    };

    void _draw(QPainter& painter) const;
    bool _copy_kept(QPainter& painter);
    QImage _drawn_apart(const QPainter& painter, const QRect& ground, QImage::Format format) const;

    std::optional<PriceBadge> _state;
    mutable plot::TextWidths _text_widths;
    KeptLook _kept_look;
    bool _kept_drawn = false;
    QImage _kept;
};

struct TimeBadge {
    EpochSeconds time = 0;
    QString time_text;
    QColor fill_color;
    QColor text_color;

    bool operator==(const TimeBadge&) const = default;
};

class TimeAxisOverlayItem : public AxisBadgeItem {
    Q_OBJECT

public:
    TimeAxisOverlayItem(ChartCanvas& canvas, OutsidePlot outside);

    // No state, or one without a text, shows nothing.
    const std::optional<TimeBadge>& state() const { return _state; }
    void set_state(const std::optional<TimeBadge>& state);

    void sync_geometry() override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    std::optional<TimeBadge> _state;
    QSizeF _text_size;
};

} // namespace morvane
