/*
 * Draws an alert from a finished layout, back to front: the line, the pill, the badge, the bell,
 * then the buttons with their icons. The colours are picked anew for each call from the theme and
 * the flash, and the hovered part only brightens its button. The mouse shape is built from the
 * same boxes and radii, so it follows what is painted. The painter's font, pen, brush and render
 * hint are left changed, so each helper sets the pen and brush it needs.
 */
#include "chart/alerts/ui/alert_painting.h"

#include <QPainter>

namespace morvane {
namespace {

constexpr double PILL_RADIUS = 10;
constexpr double BUTTON_RADIUS = 6;
constexpr double ICON_INSET = 4;
// In percent, as QColor::lighter() takes it: 112 is 12% brighter.
constexpr int HOVER_LIGHTNESS = 112;
constexpr double LINE_WIDTH = 1.3;
constexpr double BELL_STROKE = 1.5;
constexpr double CROSS_STROKE = 1.8;
constexpr double PENCIL_STROKE = 1.6;

struct Palette {
    QColor line;
    QColor fill;
    QColor button_fill;
    QColor button_outline;
    QColor button_icon;
    // Neither theme sets this, so the text and the bell are white in both.
    QColor text = Qt::white;
};

Palette palette_for(const AlertLook& look) {
    // Static, so that the colour names are parsed once and not at every paint.
    static const Palette DARK{.line = QColor("#ef4444"),
                              .fill = QColor("#b91c1c"),
                              .button_fill = QColor(18, 23, 31, 230),
                              .button_outline = QColor(255, 255, 255, 42),
                              .button_icon = QColor("#fca5a5")};
    static const Palette LIGHT{.line = QColor("#dc2626"),
                               .fill = QColor("#dc2626"),
                               .button_fill = QColor(255, 255, 255, 236),
                               .button_outline = QColor(220, 38, 38, 70),
                               .button_icon = QColor("#b91c1c")};
    // A copy, so that the flash colours below do not stay in the shared palettes. A flash looks
    // the same in both themes and leaves the buttons as they are.
    Palette palette = look.theme == ThemeMode::Light ? LIGHT : DARK;
    if (look.flashing) {
        palette.line = QColor("#fda4af");
        palette.fill = QColor("#ef4444");
    }
    return palette;
}

// The round cap is also what makes a single point come out as a round dot. Without a brush, a
// closed path is only outlined.
void stroke_with(QPainter& painter, const QColor& color, double width) {
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
}

// A button of 18 leaves a box of 10 for its icon.
QRectF icon_box(const QRectF& button) {
    return button.adjusted(ICON_INSET, ICON_INSET, -ICON_INSET, -ICON_INSET);
}

void paint_button(QPainter& painter, const QRectF& button, const Palette& palette, bool hovered) {
    painter.setPen(QPen(palette.button_outline, 1));
    painter.setBrush(hovered ? palette.button_fill.lighter(HOVER_LIGHTNESS) : palette.button_fill);
    // On the pixels' centres, where a thin outline is sharp.
    painter.drawRoundedRect(button.adjusted(0.5, 0.5, -0.5, -0.5), BUTTON_RADIUS, BUTTON_RADIUS);
}

void paint_bell(QPainter& painter, const QRectF& box, const QColor& color) {
    const double shoulder = box.width() / 4;
    const double flare = box.width() / 5;
    const double rim = box.bottom() - box.height() / 5;
    // In a box of 12 at the origin, the dome runs from (3, 6) to (9, 6). The box's top is only the
    // curve's control point, so the dome peaks at y = 3. The sides then widen to 2.4 and 9.6 at
    // the rim, where y is 9.6.
    QPainterPath bell({box.left() + shoulder, box.center().y()});
    bell.quadTo(box.center().x(), box.top(), box.right() - shoulder, box.center().y());
    bell.lineTo(box.right() - flare, rim);
    bell.lineTo(box.left() + flare, rim);
    bell.closeSubpath();

    stroke_with(painter, color, BELL_STROKE);
    painter.drawPath(bell);
    // The clapper, a dot as wide as the stroke: at y = 10.5 in that box, just under the rim.
    painter.drawPoint(QPointF(box.center().x(), box.bottom() - BELL_STROKE));
}

void paint_cross(QPainter& painter, const QRectF& box, const QColor& color) {
    stroke_with(painter, color, CROSS_STROKE);
    painter.drawLine(box.topLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomLeft());
}

void paint_pencil(QPainter& painter, const QRectF& box, const QColor& color) {
    const QPointF tip = box.bottomLeft();
    const QPointF end = box.topRight();
    stroke_with(painter, color, PENCIL_STROKE);
    // These offsets are whole or part pixels chosen for a box of about 10 and do not grow with it.
    // With y growing downwards, the shaft runs there from (1, 9) to (8, 2), and the strokes after
    // it add the point, the upper end and a short line along the bottom.
    painter.drawLine(tip + QPointF(1, -1), end + QPointF(-2, 2));
    painter.drawLine(tip + QPointF(2.5, -3), tip + QPointF(1, -1));
    painter.drawLine(end + QPointF(-2, 2), end + QPointF(-0.5, 0.5));
    painter.drawLine(tip, tip + QPointF(4.5, -0.5));
}

} // namespace

void paint_alert(QPainter& painter, const AlertItemLayout& layout, const AlertLook& look) {
    const Palette palette = palette_for(look);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(look.font);

    // A thin rectangle is cheaper to paint than a stroke, and sharpest along the pixels' centres.
    const QLineF line = layout.line.translated(0, 0.5);
    // For a line at y = 100 this covers 99.85 to 101.15: pixel row 100 in full and a faint trace
    // of the rows beside it.
    painter.fillRect(QRectF(line.x1(), line.y1() - LINE_WIDTH / 2, line.dx(), LINE_WIDTH),
                     palette.line);

    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.fill);
    painter.drawRoundedRect(layout.pill, PILL_RADIUS, PILL_RADIUS);
    // This pen also serves the badge's text, so the bell, which replaces it, has to come after
    // both.
    painter.setPen(palette.text);
    painter.drawText(layout.pill_text, Qt::AlignLeft | Qt::AlignVCenter, look.price_text);
    if (!layout.badge.isEmpty()) {
        painter.fillRect(layout.badge, palette.fill);
        painter.drawText(layout.badge, Qt::AlignCenter, look.price_text);
    }
    paint_bell(painter, layout.bell, palette.text);

    // With a price axis the line runs on beneath the buttons, so they are painted after it to
    // cover it.
    paint_button(painter, layout.close_button, palette, look.hovered == AlertPart::CloseButton);
    paint_cross(painter, icon_box(layout.close_button), palette.button_icon);
    paint_button(painter, layout.edit_button, palette, look.hovered == AlertPart::EditButton);
    paint_pencil(painter, icon_box(layout.edit_button), palette.button_icon);
}

QPainterPath alert_shape(const AlertItemLayout& layout) {
    QPainterPath shape;
    // The line's band can overlap the pill and the buttons. Under the default odd-even rule such
    // overlaps would become holes that let the mouse through.
    shape.setFillRule(Qt::WindingFill);
    shape.addRoundedRect(layout.pill, PILL_RADIUS, PILL_RADIUS);
    shape.addRoundedRect(layout.close_button, BUTTON_RADIUS, BUTTON_RADIUS);
    shape.addRoundedRect(layout.edit_button, BUTTON_RADIUS, BUTTON_RADIUS);
    shape.addRect(layout.badge);
    shape.addRect(layout.line_band());
    return shape;
}

} // namespace morvane
