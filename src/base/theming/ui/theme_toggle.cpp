/*
 * Paints a pill-shaped track and a round knob from the button's checked and enabled state, while
 * QAbstractButton does the toggling. The size is fixed in the constructor, and the places of
 * track, knob and icons are worked out from it at each paint.
 */
#include "base/theming/ui/theme_toggle.h"

#include "base/core/numbers.h"
#include "base/theming/color.h"

#include <QPainter>

namespace morvane {
namespace {

constexpr QSize NATURAL_SIZE(62, 26);
constexpr QSize SMALLEST_SIZE(28, 16);
constexpr int KNOB_INSET = 2;
constexpr int ICON_POINT_SIZE = 12;
constexpr double DISABLED_OPACITY = 0.45;

// A scale of 0 means the natural size. Each side has a lower bound of its own: 0.5 gives 31 by 13,
// which is raised to 31 by 16.
QSize scaled_size(double scale) {
    if (scale == 0.0)
        return NATURAL_SIZE;
    const auto scaled = [scale](int length) {
        return saturate_to_int(round_to_int(length * scale));
    };
    return QSize(scaled(NATURAL_SIZE.width()), scaled(NATURAL_SIZE.height()))
        .expandedTo(SMALLEST_SIZE);
}

} // namespace

ThemeToggle::ThemeToggle(QWidget* parent, ThemeToggleOptions options)
    : QAbstractButton(parent), _show_icons(options.show_icons) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(scaled_size(options.scale));
}

void ThemeToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : DISABLED_OPACITY);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_track_color());
    painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);

    // The icons come before the knob, which lies on top, and they leave a pen behind that has to
    // be cleared again.
    if (_show_icons)
        _paint_icons(painter);

    // At 62 by 26 the knob is 22 across and starts at x = 2 when off, and at 62 - 22 - 2 = 38 when
    // on.
    const int diameter = height() - 2 * KNOB_INSET;
    const int left = isChecked() ? width() - diameter - KNOB_INSET : KNOB_INSET;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(left, KNOB_INSET, diameter, diameter);
}

QColor ThemeToggle::_track_color() const {
    if (!isChecked())
        return QColor("#cfd3d7");
    return QColor(_show_icons ? "#3a3f46" : "#16A34A");
}

void ThemeToggle::_paint_icons(QPainter& painter) const {
    QFont icon_font = font();
    icon_font.setPointSize(ICON_POINT_SIZE);
    painter.setFont(icon_font);

    const QRectF left_half(0, 0, width() / 2.0, height());
    painter.setPen(isChecked() ? with_alpha(Qt::white, 120) : QColor("#111827"));
    painter.drawText(left_half, Qt::AlignCenter, "\u2600");
    painter.setPen(isChecked() ? with_alpha(Qt::white, 230) : QColor("#4b5563"));
    painter.drawText(left_half.translated(left_half.width(), 0), Qt::AlignCenter, "\u263E");
}

} // namespace morvane
