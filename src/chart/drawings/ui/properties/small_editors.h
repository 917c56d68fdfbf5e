// The small input widgets that the properties panel and dialog share.
#pragma once

#include <QComboBox>
#include <QDoubleSpinBox>
#include <functional>

namespace morvane {
class ColorSwatchButton;
}

namespace morvane::drawings {

// A choice box that can be typed into to find an item. Typed text never becomes an item.
class SearchComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit SearchComboBox(QWidget* parent = nullptr);

private:
    void _select_typed_item();
};

// Moves by exactly one step for each key or wheel notch, and stops at its limits.
class NonWrappingDoubleSpinBox : public QDoubleSpinBox {
    Q_OBJECT

public:
    using QDoubleSpinBox::QDoubleSpinBox;

    void stepBy(int steps) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

// Each item shows a preset's label and carries its id.
void populate_line_style_combo(QComboBox& combo);

// Selects the first item when none carries the data.
void select_item_data(QComboBox& combo, const QVariant& data);

// A click on the swatch then opens a colour dialog. The swatch takes an accepted colour before
// `picked` is told its "#rrggbb".
void pick_color_on_click(ColorSwatchButton& swatch, const QString& title,
                         std::function<void(const QString&)> picked = {});

} // namespace morvane::drawings
