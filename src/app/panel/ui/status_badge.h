// A small plate of status text over a chart. It paints itself, because its text changes many times
// a second, and lets the mouse through.
#pragma once

#include "app/panel/badge_content.h"
#include "base/theming/theme_mode.h"

#include <QPixmap>
#include <QWidget>
#include <span>
#include <vector>

namespace morvane {

class StatusBadge : public QWidget {
    Q_OBJECT

public:
    StatusBadge(const QString& object_name, QWidget* parent);

    const BadgeContent& content() const { return _content; }
    void set_content(const BadgeContent& content);
    void apply_theme(ThemeMode theme);

    // Takes one line if that fits the room, and else two parts a line. Hides without content or
    // room.
    void place(QPoint top_left, int room, int min_width);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    using Line = std::span<const BadgePart>;

    void _measure_parts();
    bool _ends_in_dot(Line line) const;
    int _width_of(const BadgePart& part) const;
    int _width_of(Line line) const;
    std::vector<Line> _lines_for(int room) const;
    const QPixmap& _plate();
    void _paint_line(QPainter& painter, Line line, int top) const;

    BadgeContent _content;
    ThemeMode _theme = ThemeMode::Dark;
    QPixmap _cached_plate;
    int _room = 0;
    // Prices lose their trailing zeros. Giving each the room of the longest seen so far keeps the
    // badge from twitching with every tick.
    int _price_width = 0;
    // The width of each part but the prices, and of the separator, measured once for each
    // content: placing and painting ask for them many times.
    std::vector<int> _part_widths;
    int _separator_width = 0;
};

} // namespace morvane
