// Text of a fixed size on screen, anchored at a point of the plot.
#pragma once

#include "chart/plot/ui/plot_item.h"

#include <QColor>
#include <QTextDocument>

#include <optional>

namespace morvane::plot {

class TextItem : public PlotItem {
    Q_OBJECT

public:
    explicit TextItem(PlotWidget& plot);

    QString text() const { return _document.toPlainText(); }
    // Shown as it stands, line breaks and runs of spaces included.
    void set_text(const QString& text);
    void set_font(const QFont& font);
    void set_color(const QColor& color);
    // How the lines of the text sit against each other.
    void set_text_layout(Qt::Alignment alignment, Qt::LayoutDirection direction);

    // In plot units.
    QPointF position() const { return _position; }
    void set_position(QPointF position);
    // The point of the text's box that sits on the position: (0, 0) is its top-left corner and
    // (1, 1) its bottom-right one.
    void set_anchor(QPointF anchor);

    void set_movable(bool movable) { _movable = movable; }
    // Moves the text and the start of its drag, for when the x axis is renumbered.
    void shift_x(double offset);

    void sync_geometry() override;
    bool mouse_drag(const DragEvent& event) override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

Q_SIGNALS:
    void move_started();
    void moved();
    void move_finished();

private:
    void _measure();
    QTransform _box_to_scene() const;

    QTextDocument _document;
    QRectF _box;
    QColor _color = Qt::white;
    QPointF _position;
    QPointF _anchor;
    bool _movable = false;
    std::optional<QPointF> _position_at_press;
    QPointF _grip; // From the position to where a drag holds the text, in pixels.
};

} // namespace morvane::plot
