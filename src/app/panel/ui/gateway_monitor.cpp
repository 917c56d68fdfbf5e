/*
 * Turns a gateway status into short text lines and paints them, translucent and coloured by tone,
 * at the bottom left of the room it is given. New lines or a new room lead to _place, which picks
 * the font and the widget's size; paintEvent then steps down the lines using that same font size.
 * A room set while there are no lines is kept for the next status.
 */
#include "app/panel/ui/gateway_monitor.h"

#include "app/panel/ui/status_font.h"

#include <QPainter>
#include <algorithm>

namespace morvane {
namespace {

constexpr int MIN_FONT_PIXELS = 9;
constexpr int MAX_FONT_PIXELS = 14;
constexpr int LEADING = 2;
constexpr int SLACK = 6;
constexpr double OPACITY = 0.66;

QColor tone_color(MonitorTone tone, ThemeMode theme) {
    const bool light = theme == ThemeMode::Light;
    if (tone == MonitorTone::Danger)
        return {light ? 0xc00000u : 0xff6b6bu};
    if (tone == MonitorTone::Warning)
        return {light ? 0x9a3412u : 0xffb4b4u};
    QColor color(light ? 0x111827u : 0xe2ebf6u);
    if (tone == MonitorTone::Quiet)
        color.setAlpha(light ? 190 : 138);
    return color;
}

} // namespace

GatewayMonitor::GatewayMonitor(QWidget* parent) : QWidget(parent) {
    setObjectName("brokerGatewayMonitor");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void GatewayMonitor::set_broker_gateway_monitor_status(const GatewayMonitorStatus& status) {
    auto lines = gateway_monitor_lines(status);
    // An unchanged status costs no layout or repaint. Clearing empties _lines, so the same status
    // shows again afterwards.
    if (lines == _lines)
        return;
    _lines = std::move(lines);
    _place();
    show();
    update();
}

void GatewayMonitor::clear_broker_gateway_monitor_status() {
    _lines.clear();
    hide();
}

void GatewayMonitor::set_room(const QRect& room) {
    if (room == _room)
        return;
    _room = room;
    _place();
}

void GatewayMonitor::apply_theme(ThemeMode theme) {
    _theme = theme;
    update();
}

void GatewayMonitor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(OPACITY);
    int baseline = font().pixelSize() - 1;
    for (const MonitorLine& line : _lines) {
        painter.setPen(tone_color(line.tone, _theme));
        painter.drawText(0, baseline, fontMetrics().elidedText(line.text, Qt::ElideRight, width()));
        baseline += font().pixelSize() + LEADING;
    }
}

void GatewayMonitor::_place() {
    if (_lines.empty())
        return;
    const int count = static_cast<int>(_lines.size());
    // With 5 lines in a room 60 high, 60 / 5 - 2 gives 10 pixels. With 10 lines the result, 4, is
    // raised to 9, and the block of 110 then rises above the room, since its bottom edge is what
    // is pinned.
    const int pixels =
        std::clamp(_room.height() / count - LEADING, MIN_FONT_PIXELS, MAX_FONT_PIXELS);
    // The font must be set before measuring, because fontMetrics() follows it.
    setFont(status_font(pixels));

    int widest = 0;
    for (const MonitorLine& line : _lines)
        widest = std::max(widest, fontMetrics().horizontalAdvance(line.text));
    QRect place(0, 0, std::min(widest + SLACK, std::max(0, _room.width())),
                count * (pixels + LEADING));
    place.moveBottomLeft(_room.bottomLeft());
    setGeometry(place);
}

} // namespace morvane
