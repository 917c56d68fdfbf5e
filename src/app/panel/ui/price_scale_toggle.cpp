/*
 * Draws a checkable button of fixed size as a pill with a round white thumb; QAbstractButton
 * handles the clicks and the checked state, from which each paint takes the track's colour and the
 * thumb's side.
 */
#include "app/panel/ui/price_scale_toggle.h"

#include <QPainter>

namespace morvane {
namespace {

constexpr QSize SWITCH_SIZE{27, 13};
constexpr int THUMB_INSET = 2;
constexpr QColor TRACK_ON{160, 200, 120};
constexpr QColor TRACK_OFF{210, 210, 210};

} // namespace

PriceScaleToggle::PriceScaleToggle(QWidget* parent) : QAbstractButton(parent) {
    setToolTip("Price Scale");
    setCheckable(true);
    // Must follow setCheckable(true): a button that is not checkable ignores this call.
    setChecked(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(SWITCH_SIZE);
}

QSize PriceScaleToggle::sizeHint() const {
    return SWITCH_SIZE;
}

void PriceScaleToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? TRACK_ON : TRACK_OFF);
    const double radius = height() / 2.0;
    painter.drawRoundedRect(rect(), radius, radius);

    // At 27 by 13 the thumb is 13 - 4 = 9 wide and starts at x = 2 when off and at 27 - 9 - 2 = 16
    // when on.
    const int diameter = height() - 2 * THUMB_INSET;
    const int x = isChecked() ? width() - diameter - THUMB_INSET : THUMB_INSET;
    painter.setBrush(Qt::white);
    painter.drawEllipse(x, THUMB_INSET, diameter, diameter);
}

} // namespace morvane
