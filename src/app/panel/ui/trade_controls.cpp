/*
 * Adapts a spin box's typing and wheel handling, and gives a checkable button a short icon
 * animation when it is clicked.
 */
#include "app/panel/ui/trade_controls.h"

#include <QPropertyAnimation>

namespace morvane {
namespace {

constexpr QSize ICON_AT_REST{18, 18};
constexpr QSize ICON_SWOLLEN{21, 21};
constexpr QSize ICON_SHRUNK{17, 17};
constexpr int PULSE_OUT_MS = 95;
constexpr int PULSE_BACK_MS = 135;

} // namespace

QValidator::State WheelDoubleSpinBox::validate(QString& text, int& position) const {
    // Changes the caller's text itself, so the field shows the point; one character replaces one,
    // so the cursor position stays right.
    return QDoubleSpinBox::validate(text.replace(',', '.'), position);
}

void WheelDoubleSpinBox::wheelEvent(QWheelEvent* event) {
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    QDoubleSpinBox::wheelEvent(event);
}

PulsingToolButton::PulsingToolButton(QWidget* parent) : QToolButton(parent) {
    setCheckable(true);
    setIconSize(ICON_AT_REST);
    connect(this, &QToolButton::clicked, this, &PulsingToolButton::_pulse);
}

void PulsingToolButton::_pulse(bool on) {
    // Clearing the group deletes the steps of the last pulse, which would otherwise play again
    // before the new ones. As this hangs on clicked, setChecked from code causes no pulse.
    _animation.stop();
    _animation.clear();
    const QSize peak = on ? ICON_SWOLLEN : ICON_SHRUNK;
    _add_step(ICON_AT_REST, peak, PULSE_OUT_MS);
    _add_step(peak, ICON_AT_REST, PULSE_BACK_MS);
    _animation.start();
}

void PulsingToolButton::_add_step(QSize from, QSize to, int duration_ms) {
    auto* step = new QPropertyAnimation(this, "iconSize");
    step->setStartValue(from);
    step->setEndValue(to);
    step->setDuration(duration_ms);
    step->setEasingCurve(QEasingCurve::OutCubic);
    _animation.addAnimation(step);
}

} // namespace morvane
