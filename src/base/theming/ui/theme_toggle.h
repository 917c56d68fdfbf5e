// A pill switch. With its sun and moon it picks the theme (on is dark); without, it is a plain
// on/off.
#pragma once

#include <QAbstractButton>

namespace morvane {

struct ThemeToggleOptions {
    bool show_icons = true;
    double scale = 1.0;
};

class ThemeToggle : public QAbstractButton {
    Q_OBJECT

public:
    explicit ThemeToggle(QWidget* parent = nullptr, ThemeToggleOptions options = {});

    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _track_color() const;
    void _paint_icons(QPainter& painter) const;

    bool _show_icons;
};

} // namespace morvane
