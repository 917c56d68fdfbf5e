// A button that is filled with a colour, names it, and opens the colour chooser when clicked.
#pragma once

#include <QPushButton>

namespace morvane {

class ColorButton : public QPushButton {
    Q_OBJECT

public:
    enum class Size { Compact, Large };

    explicit ColorButton(QString chooser_title, Size size = Size::Compact);

    // Any text that `parse_color` reads; what the chooser gives is "#rrggbb".
    const QString& color() const { return _color; }
    void set_color(const QString& color);

Q_SIGNALS:
    // Only for the user's choice.
    void picked();

private:
    void _choose();

    QString _chooser_title;
    Size _size;
    QString _color;
};

} // namespace morvane
