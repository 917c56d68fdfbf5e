/*
 * Lays out and paints a line or more of text parts on a rounded, coloured plate. set_content
 * stores and measures the parts, place splits them into lines and sizes the widget, and paintEvent
 * splits them again for the same room and draws them over a cached plate. set_content repaints but
 * does not resize, so new content needs a call of place to fit. Lines are spans into the stored
 * parts, so they are made afresh for each use and must not outlive a change of content.
 */
#include "app/panel/ui/status_badge.h"

#include "app/panel/ui/status_font.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>

namespace morvane {
namespace {

constexpr int FONT_PIXELS = 11;
constexpr int SIDE_PADDING = 10;
constexpr int VERTICAL_PADDING = 5;
constexpr int MIN_HEIGHT = 24;
constexpr int DOT_SIZE = 8;
constexpr double CORNER_RADIUS = 6.0;

struct BadgeColors {
    QColor text;
    QColor background;
    QColor border;
};

// A kind that matches none of the tests gets the last, muted colours; light_colors does the same.
BadgeColors dark_colors(BadgeKind kind) {
    if (kind == BadgeKind::Error)
        return {QColor(0xef5350), {62, 18, 20, 230}, {239, 83, 80, 170}};
    if (kind == BadgeKind::Warning)
        return {QColor(0xf6c344), {56, 42, 15, 230}, {246, 195, 68, 165}};
    if (kind == BadgeKind::Live)
        return {QColor(0xcfd8e3), {10, 13, 18, 230}, {255, 255, 255, 28}};
    return {QColor(0x92a1b4), {10, 13, 18, 216}, {255, 255, 255, 22}};
}

BadgeColors light_colors(BadgeKind kind) {
    if (kind == BadgeKind::Error)
        return {QColor(0xb42318), {255, 235, 235, 238}, {180, 35, 24, 95}};
    if (kind == BadgeKind::Warning)
        return {QColor(0x9a6700), {255, 248, 214, 238}, {154, 103, 0, 95}};
    if (kind == BadgeKind::Live)
        return {QColor(0x1f2937), {255, 255, 255, 236}, {0, 0, 0, 22}};
    return {QColor(0x667085), {255, 255, 255, 216}, {0, 0, 0, 18}};
}

BadgeColors badge_colors(BadgeKind kind, ThemeMode theme) {
    return theme == ThemeMode::Light ? light_colors(kind) : dark_colors(kind);
}

QColor letter_color(QChar letter) {
    if (letter == 'O')
        return {0x4fc3f7};
    if (letter == 'H')
        return {0x26a69a};
    return {letter == 'L' ? 0xef5350u : 0xb388ffu};
}

// A state other than green or yellow shows as red.
QColor dot_color(LiveLineState state) {
    if (state == LiveLineState::Green)
        return {0x26a69a};
    return {state == LiveLineState::Yellow ? 0xf6c344u : 0xef5350u};
}

} // namespace

StatusBadge::StatusBadge(const QString& object_name, QWidget* parent) : QWidget(parent) {
    setObjectName(object_name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(status_font(FONT_PIXELS));
    // Hidden explicitly, so that showing the parent does not bring up an empty badge; place shows
    // it.
    hide();
}

void StatusBadge::set_content(const BadgeContent& content) {
    // The plate holds the background and border but no text, so of the content only its kind can
    // make it stale.
    if (content.kind != _content.kind)
        _cached_plate = {};
    // Compared before the assignment below, which would make both sides equal. A change of the dot
    // or the kind alone needs no new measuring.
    const bool same_parts = content.parts == _content.parts;
    _content = content;
    if (!same_parts)
        _measure_parts();
    update();
}

void StatusBadge::_measure_parts() {
    const QFontMetrics metrics = fontMetrics();
    _separator_width = metrics.horizontalAdvance(BADGE_SEPARATOR);
    _part_widths.clear();
    int widest_price = 0;
    for (const BadgePart& part : _content.parts) {
        const int width = metrics.horizontalAdvance(part.text);
        // A price gets a 0 to keep this list in step with the parts; its real width is the shared
        // _price_width.
        _part_widths.push_back(part.is_price ? 0 : width);
        if (part.is_price)
            widest_price = std::max(widest_price, width);
    }
    // The width grows but does not shrink while there are prices: after 50 pixels, a widest price
    // of 44 still gets 50. Content without prices sets it back to 0.
    _price_width = widest_price > 0 ? std::max(_price_width, widest_price) : 0;
}

void StatusBadge::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // The widest price seen so far was measured in the old font.
        _price_width = 0;
        _measure_parts();
    }
    QWidget::changeEvent(event);
}

void StatusBadge::apply_theme(ThemeMode theme) {
    _theme = theme;
    _cached_plate = {};
    update();
}

// The width is that of the widest line, at least min_width but at most the room: a line of 180
// with a minimum of 120 gives 180 in a room of 300, and 100 in a room of 100. With a 13-pixel
// font, one line needs 23 and gets the minimum height of 24, and two lines get 36.
void StatusBadge::place(QPoint top_left, int room, int min_width) {
    const bool shown = room > 0 && !_content.parts.empty();
    if (shown) {
        const std::vector<Line> lines = _lines_for(room);
        int wanted = min_width;
        for (const Line line : lines)
            wanted = std::max(wanted, _width_of(line));
        _room = room;

        const int text_height = fontMetrics().height() * static_cast<int>(lines.size());
        setGeometry({top_left, QSize(std::min(room, wanted),
                                     std::max(MIN_HEIGHT, text_height + 2 * VERTICAL_PADDING))});
    }
    // isHidden tells the badge's own state even while its parent is hidden, so setVisible is
    // called just when that state has to change.
    if (shown == isHidden())
        setVisible(shown);
}

// Rasterising the rounded corners costs more than all the text, ten times a second.
const QPixmap& StatusBadge::_plate() {
    // Compared in device pixels, so a move to a screen of another scale redraws the plate as well
    // as a resize does. The null pixmap left by a change of kind or theme fails the comparison
    // too.
    const QSize pixels = size() * devicePixelRatioF();
    if (_cached_plate.size() == pixels)
        return _cached_plate;
    _cached_plate = QPixmap(pixels);
    _cached_plate.setDevicePixelRatio(devicePixelRatioF());
    _cached_plate.fill(Qt::transparent);

    const BadgeColors colors = badge_colors(_content.kind, _theme);
    QPainter painter(&_cached_plate);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colors.border);
    painter.setBrush(colors.background);
    // The pen is centred on the outline, so half a pixel of inset keeps the whole border inside
    // the pixmap.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), CORNER_RADIUS,
                            CORNER_RADIUS);
    return _cached_plate;
}

void StatusBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, _plate());
    painter.setRenderHint(QPainter::Antialiasing);

    // Uses the room given to place, so that the lines match the height chosen there.
    const std::vector<Line> lines = _lines_for(_room);
    const int line_height = fontMetrics().height();
    int top = (height() - line_height * static_cast<int>(lines.size())) / 2;
    for (const Line line : lines) {
        _paint_line(painter, line, top);
        top += line_height;
    }
}

bool StatusBadge::_ends_in_dot(Line line) const {
    if (!_content.dot || line.empty())
        return false;
    // A message that has a line to itself needs all of it, so there the dot goes on the first.
    const BadgePart& last = _content.parts.back();
    // Compares addresses, which works because a line is a span into the content's parts. If the
    // last part is a price, the dot goes on the line that holds it. On a single line both cases
    // agree.
    return last.is_price ? &line.back() == &last : &line.front() == &_content.parts.front();
}

// Each part is one of the content's own.
int StatusBadge::_width_of(const BadgePart& part) const {
    return part.is_price ? _price_width : _part_widths[&part - _content.parts.data()];
}

int StatusBadge::_width_of(Line line) const {
    const int separator = _separator_width;
    // Starts one separator short because the loop adds one for each part. Parts of 40 and 60 with
    // a separator of 10 make 10 + 50 + 70 = 130, and a dot adds 18.
    int total = 2 * SIDE_PADDING - separator;
    for (const BadgePart& part : line)
        total += separator + _width_of(part);
    return total + (_ends_in_dot(line) ? separator + DOT_SIZE : 0);
}

// Parts are taken in pairs once they do not fit on one line, and a pair that is too wide is split.
// Four parts of 60 with separators of 10 need 290; in a room of 160 they make two lines of 150. A
// single part gets its line even if it is too wide, and _paint_line shortens it.
std::vector<StatusBadge::Line> StatusBadge::_lines_for(int room) const {
    Line rest = _content.parts;
    if (_width_of(rest) <= room)
        return {rest};
    std::vector<Line> lines;
    while (!rest.empty()) {
        const std::size_t count = rest.size() >= 2 && _width_of(rest.first(2)) <= room ? 2 : 1;
        lines.push_back(rest.first(count));
        rest = rest.subspan(count);
    }
    return lines;
}

void StatusBadge::_paint_line(QPainter& painter, Line line, int top) const {
    const QFontMetrics metrics = fontMetrics();
    const QColor text_color = badge_colors(_content.kind, _theme).text;
    int x = SIDE_PADDING;
    const auto write = [&](const QString& text, const QColor& color) {
        painter.setPen(color);
        // drawText takes the baseline, hence the ascent added to the line's top.
        painter.drawText(x, top + metrics.ascent(), text);
        x += metrics.horizontalAdvance(text);
    };

    // Only a part that has a line to itself can be too long for it.
    const int excess = std::max(0, _width_of(line) - width());
    for (const BadgePart& part : line) {
        if (&part != &line.front())
            write(BADGE_SEPARATOR, text_color);
        const int room = _width_of(part) - excess;
        const int end = x + room;
        QString text = excess > 0 ? metrics.elidedText(part.text, Qt::ElideRight, room) : part.text;
        if (part.is_price && !text.isEmpty()) {
            // A price starts with its letter, which has its own colour. A factor of 100 leaves
            // that colour as it is, and 130 darkens it for the light plate.
            write(text.left(1),
                  letter_color(text.front()).darker(_theme == ThemeMode::Light ? 130 : 100));
            text.remove(0, 1);
        }
        write(text, text_color);
        // Moves to the end of the part's slot, not of its text: a price of 44 pixels in a slot of
        // 50 leaves 6 empty, and what follows stays put.
        x = end;
    }
    if (!_ends_in_dot(line))
        return;
    write(BADGE_SEPARATOR, text_color);
    painter.setPen(Qt::NoPen);
    // _ends_in_dot has already made sure that there is a dot.
    painter.setBrush(dot_color(*_content.dot));
    painter.drawEllipse(QRectF(x, top + (metrics.height() - DOT_SIZE) / 2.0, DOT_SIZE, DOT_SIZE));
}

} // namespace morvane
