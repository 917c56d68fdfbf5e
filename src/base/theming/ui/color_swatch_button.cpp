/*
 * Keeps a colour and an optional label, and turns them into the button's text and painting. Both
 * setters end in _update_caption, which sets the text that sizeHint measures and paintEvent draws.
 * QPushButton's own painting is not used.
 */
#include "base/theming/ui/color_swatch_button.h"

#include "base/theming/color.h"
#include "base/theming/theme_tokens.h"
#include "base/theming/ui/apply_theme.h"

#include <QPainter>

#include <algorithm>

namespace morvane {
namespace {

constexpr int SWATCH_HEIGHT = 26;
constexpr int SWATCH_MIN_WIDTH = 110;
constexpr int CAPTION_MARGINS = 22;
constexpr int CORNER_RADIUS = 6;
constexpr int OUTLINE_ALPHA = 64;

} // namespace

ColorSwatchButton::ColorSwatchButton(const QString& color, QWidget* parent) : QPushButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(SWATCH_HEIGHT);
    setMinimumWidth(SWATCH_MIN_WIDTH);
    setColor(color);
}

void ColorSwatchButton::setColor(const QString& text) {
    // Text that opens with "rgb(" gives white without reaching parse_color.
    const bool lacks_alpha = text.trimmed().startsWith("rgb(", Qt::CaseInsensitive);
    _color = lacks_alpha ? QColor(Qt::white) : parse_color(text, Qt::white);
    _update_caption();
}

void ColorSwatchButton::setDisplayLabel(const QString& label) {
    _label = label.trimmed();
    _update_caption();
}

QSize ColorSwatchButton::sizeHint() const {
    // A maximum set below 110, say 60, becomes the hinted width. Otherwise a caption 100 pixels
    // wide asks for 122, and one of 70 still gets 110.
    if (maximumWidth() > 0 && maximumWidth() < SWATCH_MIN_WIDTH)
        return {maximumWidth(), height() > 0 ? height() : SWATCH_HEIGHT};
    return {std::max(SWATCH_MIN_WIDTH, fontMetrics().horizontalAdvance(text()) + CAPTION_MARGINS),
            SWATCH_HEIGHT};
}

void ColorSwatchButton::paintEvent(QPaintEvent*) {
    const ThemeMode mode = applied_theme_mode();
    const QColor outline =
        with_alpha(mode == ThemeMode::Light ? Qt::black : Qt::white, OUTLINE_ALPHA);
    // The extra half pixel puts the outline on a pixel row instead of between two.
    const QRectF swatch = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Focus shows only in this outline, since the base class draws nothing here.
    painter.setPen(hasFocus() ? tokens_for(mode).accent_border : outline);
    painter.setBrush(_color);
    painter.drawRoundedRect(swatch, CORNER_RADIUS, CORNER_RADIUS);
    painter.setPen(ideal_text_color(_color));
    painter.drawText(swatch, Qt::AlignCenter, text());
}

void ColorSwatchButton::_update_caption() {
    setText(_label.isEmpty() ? colorName().toUpper() : _label);
    // Under a fixed label the text stays the same while the colour changes, so the repaint is
    // asked for here.
    update();
}

} // namespace morvane
