// An axis along the bottom or the right of the data area: a line, tick marks and their labels.
#pragma once

#include "chart/plot/ui/plot_item.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStaticText>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace morvane::plot {

class DevicePixels;
class WindowPixels;

// Hiding an axis gives its room to the data area. Labels never overlap or run off its ends.
class AxisItem : public PlotItem {
    Q_OBJECT

public:
    // One text for each of the ascending values. A text may have several lines, or be empty.
    using LabelSource = std::function<QStringList(const std::vector<double>& values)>;

    struct Label {
        double value = 0.0;
        QString text;
        QRectF rect;
    };

    AxisItem(PlotWidget& plot, Qt::Orientation orientation);

    // Empty while the axis is hidden.
    QRectF scene_rect() const { return isVisible() ? boundingRect() : QRectF(); }

    // The height of the bottom axis, the width of the right one.
    int thickness() const { return _thickness; }
    void set_thickness(int pixels);
    // Between the axis line and the labels.
    void set_label_gap(int pixels);
    // Of line, marks and labels.
    void set_color(const QColor& color);
    const QFont& font() const { return _font; }
    void set_font(const QFont& font);

    void set_label_source(LabelSource source);
    // Ticks fall on whole multiples of the unit (one bar, one price step). Zero allows any.
    void set_tick_unit(double unit);
    // For when the source would now answer differently although the range is the same.
    void refresh_labels();
    const std::vector<Label>& labels();

    // A label that such an item overlaps is left out, so that no half of it shows beside a badge.
    void add_cover(const PlotItem* cover);
    // So does a widget floating over the plot, such as a panel of buttons.
    void add_cover(QWidget& cover);

    void sync_geometry() override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

Q_SIGNALS:
    void thickness_changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool _horizontal() const { return _orientation == Qt::Horizontal; }
    std::vector<Label> _place_labels();
    std::vector<double> _tick_values() const;
    QRectF _label_rect(double value, const QString& text);
    const QStaticText& _prepared_line(const QString& line);
    static bool _paints_on_window(const QPainter& painter);
    QColor _on_background(const QColor& color);
    struct LabelImage;
    const LabelImage& _label_image(const Label& label, const QPainter& painter);
    bool _can_copy_labels(const QPainter& painter, const std::vector<const Label*>& shown);
    bool _lie_apart(std::vector<QRect>& rects) const;
    void _repaint_labels_uncovered(const QRectF& before, const QRectF& now);
    void _paint_rule(const DevicePixels& device, bool on_window);
    void _copy_labels(const WindowPixels& window, const DevicePixels& device,
                      const std::vector<const Label*>& shown) const;
    void _paint_label(QPainter& painter, const Label& label);
    void _forget_label_images();

    Qt::Orientation _orientation;
    int _thickness;
    int _label_gap;
    double _tick_unit = 0.0;
    QColor _color = Qt::gray;
    QFont _font;
    double _line_height = 0.0;
    LabelSource _label_source;
    std::optional<std::vector<Label>> _labels;
    // Counts the placements of labels, so that a paint can tell whether they moved since another.
    std::uint64_t _placements = 0;
    // What the labels were placed for: the range along the axis, the data area and the axis.
    struct Placement {
        double low = 0.0;
        double high = 0.0;
        QRectF area;
        QRectF bounds;
        bool operator==(const Placement&) const = default;
    };
    Placement _placement(const QRectF& bounds) const;
    std::optional<Placement> _placed_for;
    QHash<QString, QStaticText> _prepared_lines;
    QHash<QString, QSizeF> _label_sizes;
    // Each label as the background shows it, which a paint copies rather than lays out its
    // glyphs again. Kept for one background, font, colour and set of render hints.
    struct LabelImage {
        QImage pixels; // Empty when the label must be drawn.
        QPoint offset; // Of the pixels from the label's top left.
    };
    // Its images stay where they are as it grows, so that a paint can hold on to them.
    std::unordered_map<QString, LabelImage> _label_images;
    std::vector<const LabelImage*> _copied;
    QRgb _label_images_ground = 0;
    // The rule's colour laid on the background.
    QRgb _blended_color = 0;
    QRgb _blended_ground = 0;
    QColor _blended;
    int _label_images_hints = 0;
    std::uint64_t _label_images_cleared = 0;
    // What the last paint on a window asked of the labels to copy them, and the answer, which
    // `_copied` holds the images of.
    struct CopyCheck {
        std::uint64_t placement = 0;
        std::uint64_t images = 0;
        QRgb ground = 0;
        int hints = 0;
        bool on_window = false;
        std::vector<const Label*> shown;
        bool copied = false;
        bool operator==(const CopyCheck& other) const {
            return placement == other.placement && images == other.images &&
                   ground == other.ground && hints == other.hints && on_window == other.on_window &&
                   shown == other.shown;
        }
    };
    CopyCheck _copy_checked{.placement = ~std::uint64_t{0}};
    QSet<const PlotItem*> _covers;
    QList<QPointer<QWidget>> _widget_covers;
};

} // namespace morvane::plot
