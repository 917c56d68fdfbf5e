/*
 * Places groups of controls in rows between two grips, sizes itself to fit them, and lets the
 * grips drag it about its parent. The layout is computed afresh from the controls' current sizes
 * and hidden flags, so a change to them shows only after arrange. A drag lasts as long as
 * _grab_offset is set: a press on a grip sets it, moves use it, and a release or hiding clears it.
 */
#include "chart/drawings/ui/properties/floating_bar.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <utility>

namespace morvane::drawings {
namespace {

constexpr int MARGIN = 5; // The border included.
constexpr int SPACING = 3;
constexpr int GRIP_WIDTH = 10;
constexpr int END_WIDTH = MARGIN + GRIP_WIDTH + SPACING;

class Grip : public QWidget {
public:
    explicit Grip(QWidget* parent) : QWidget(parent) {
        setObjectName("drawingPropertiesGrip");
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QColor dot = palette().color(QPalette::WindowText);
        dot.setAlphaF(0.45F);
        QPainter painter(this);
        for (const int x : {-3, 1}) {
            for (const int y : {-5, -1, 3})
                painter.fillRect(width() / 2 + x, height() / 2 + y, 2, 2, dot);
        }
    }
};

// With the spacing after each control.
int shown_width(const QList<QWidget*>& group) {
    int width = 0;
    // isHidden, unlike isVisible, is false for a control whose bar is hidden, so the bar can be
    // arranged before it shows.
    for (const QWidget* control : group)
        width += control->isHidden() ? 0 : control->width() + SPACING;
    return width;
}

} // namespace

FloatingBar::FloatingBar(QWidget* parent)
    : QFrame(parent), _left_grip(new Grip(this)), _right_grip(new Grip(this)) {
    setAttribute(Qt::WA_StyledBackground);
    // A press between two controls must not reach the chart, where it would end the selection.
    setAttribute(Qt::WA_NoMousePropagation);
    // Without a cursor of its own the bar would take on the chart's.
    setCursor(Qt::ArrowCursor);
    hide();
}

void FloatingBar::set_available_width(int width) {
    if (std::exchange(_available_width, width) != width)
        arrange();
}

void FloatingBar::add_controls(const QList<QWidget*>& group) {
    _groups.append(group);
    for (QWidget* control : group)
        control->show();
}

void FloatingBar::arrange() {
    // Widths include the spacing after a control. With 200 available this is 185: the last control
    // ends by 182, then come a gap of 3, the grip of 10 and the margin of 5.
    const int last_x = _available_width - END_WIDTH + SPACING;
    QPoint next(END_WIDTH, MARGIN);
    int right = END_WIDTH;
    for (const QList<QWidget*>& group : _groups) {
        const int width = shown_width(group);
        // The first shown group of a row never wraps, however wide, as that would only leave an
        // empty row above it.
        if (width > 0 && next.x() > END_WIDTH && next.x() + width > last_x)
            next = {END_WIDTH, next.y() + ROW_HEIGHT + SPACING};
        for (QWidget* control : group) {
            control->move(next.x(), next.y() + (ROW_HEIGHT - control->height()) / 2);
            next.rx() += shown_width({control});
        }
        right = std::max(right, next.x());
    }
    // One row gives 22, two give 30 + 22 - 5 = 47.
    const int rows_height = next.y() + ROW_HEIGHT - MARGIN;
    _left_grip->setGeometry(MARGIN, MARGIN, GRIP_WIDTH, rows_height);
    _right_grip->setGeometry(right, MARGIN, GRIP_WIDTH, rows_height);
    setFixedSize(right + GRIP_WIDTH + MARGIN, rows_height + 2 * MARGIN);
}

void FloatingBar::mousePressEvent(QMouseEvent* event) {
    // The grips leave the press unhandled, so it arrives here, as does one between the controls;
    // only the former starts a drag.
    const QWidget* pressed = childAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && (pressed == _left_grip || pressed == _right_grip))
        _set_drag(pos() - event->globalPosition().toPoint());
}

void FloatingBar::mouseMoveEvent(QMouseEvent* event) {
    if (!_grab_offset)
        return;
    // Screen coordinates stay steady while the bar moves under the pointer.
    QPoint position = event->globalPosition().toPoint() + *_grab_offset;
    if (const QWidget* chart = parentWidget()) {
        // A bar larger than the chart would give a negative limit, for which std::clamp is
        // undefined; here it stays at 0.
        const QSize room = (chart->size() - size()).expandedTo({0, 0});
        position = {std::clamp(position.x(), 0, room.width()),
                    std::clamp(position.y(), 0, room.height())};
    }
    move(position);
    Q_EMIT position_changed(position);
}

void FloatingBar::mouseReleaseEvent(QMouseEvent* event) {
    if (!_grab_offset || event->button() != Qt::LeftButton)
        return;
    _set_drag(std::nullopt);
    Q_EMIT position_changed(pos());
}

void FloatingBar::hideEvent(QHideEvent*) {
    // Hidden during a drag, the bar may not get the release, and would still count as dragged when
    // shown again.
    _set_drag(std::nullopt);
}

void FloatingBar::_set_drag(std::optional<QPoint> grab_offset) {
    _grab_offset = grab_offset;
    for (QWidget* grip : {_left_grip, _right_grip})
        grip->setCursor(grab_offset ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
}

} // namespace morvane::drawings
