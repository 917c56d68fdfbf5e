// A strip of controls that floats over a chart and is dragged by the grips at its ends. Where the
// chart is too narrow it wraps, so that every control stays in reach.
#pragma once

#include <QFrame>
#include <QList>
#include <optional>

namespace morvane::drawings {

class FloatingBar : public QFrame {
    Q_OBJECT

public:
    static constexpr int ROW_HEIGHT = 22;

    explicit FloatingBar(QWidget* parent = nullptr);

    void set_available_width(int width);

Q_SIGNALS:
    // At each step of a drag and at its end. The bar stays inside its parent.
    void position_changed(QPoint position);

protected:
    // The controls are children of the bar with fixed sizes. Those of one call share a row.
    void add_controls(const QList<QWidget*>& group);
    // To be called after a control was shown, hidden or resized.
    void arrange();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void _set_drag(std::optional<QPoint> grab_offset);

    QWidget* _left_grip;
    QWidget* _right_grip;
    QList<QList<QWidget*>> _groups;
    int _available_width = QWIDGETSIZE_MAX;
    std::optional<QPoint> _grab_offset; // From the pointer on the screen to the bar in its parent.
};

} // namespace morvane::drawings
