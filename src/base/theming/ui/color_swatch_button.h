// A button painted in the colour it stands for. Its owner answers a click by letting the user pick.
#pragma once

#include <QColor>
#include <QPushButton>

namespace morvane {

class ColorSwatchButton : public QPushButton {
    Q_OBJECT

public:
    explicit ColorSwatchButton(const QString& color = "#ffffff", QWidget* parent = nullptr);

    // Takes the hash forms, colour names and "rgba(...)"; any other text gives white.
    void setColor(const QString& text);
    // Shown in place of the colour's hex name; an empty label brings the name back.
    void setDisplayLabel(const QString& label);

    QColor color() const { return _color; }
    // "#rrggbb", without the alpha.
    QString colorName() const { return _color.name(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _update_caption();

    QColor _color;
    QString _label;
};

} // namespace morvane
