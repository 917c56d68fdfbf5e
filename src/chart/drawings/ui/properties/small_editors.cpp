/*
 * Adapts stock Qt inputs to the needs of the drawing editors: a combo box that can be searched, a
 * spin box with strict single steps, and helpers that fill or select items and attach a colour
 * dialog to a swatch.
 */
#include "chart/drawings/ui/properties/small_editors.h"

#include "base/theming/ui/color_chooser.h"
#include "base/theming/ui/color_swatch_button.h"
#include "chart/drawings/style/line_styles.h"

#include <QCompleter>
#include <QLineEdit>
#include <QWheelEvent>
#include <algorithm>

namespace morvane::drawings {

SearchComboBox::SearchComboBox(QWidget* parent) : QComboBox(parent) {
    // Must come first: lineEdit() and completer() return null until the box is editable.
    setEditable(true);
    setInsertPolicy(NoInsert);
    setSizeAdjustPolicy(AdjustToContentsOnFirstShow);
    lineEdit()->setPlaceholderText("Search...");
    completer()->setCompletionMode(QCompleter::PopupCompletion);
    completer()->setFilterMode(Qt::MatchContains);
    completer()->setCaseSensitivity(Qt::CaseInsensitive);
    connect(lineEdit(), &QLineEdit::editingFinished, this, &SearchComboBox::_select_typed_item);
}

void SearchComboBox::_select_typed_item() {
    // MatchFixedString compares the whole text without regard to case, so " dashed " selects
    // "Dashed" while "dash" does not.
    if (const int index = findText(currentText().trimmed(), Qt::MatchFixedString); index >= 0)
        setCurrentIndex(index);
    // A search that found nothing must not stay and pass for the choice.
    setEditText(itemText(currentIndex()));
}

void NonWrappingDoubleSpinBox::stepBy(int steps) {
    // From 0.95 with a step of 0.1 and a maximum of 1, one step up gives 1, not 1.05.
    setValue(std::clamp(value() + steps * singleStep(), minimum(), maximum()));
}

// Each step has already been applied, so undoing one is for whoever applied it.
void NonWrappingDoubleSpinBox::keyPressEvent(QKeyEvent* event) {
    const bool is_history_key = event->key() == Qt::Key_Z || event->key() == Qt::Key_Y;
    // An ignored key event goes on to the parent widget; the base class would let the line edit
    // undo its own typing.
    if (is_history_key && event->modifiers().testFlag(Qt::ControlModifier))
        event->ignore();
    else
        QDoubleSpinBox::keyPressEvent(event);
}

void NonWrappingDoubleSpinBox::wheelEvent(QWheelEvent* event) {
    // Only the sign counts, so a delta of 240 still moves one step. A purely horizontal scroll is
    // left for the parent.
    const int delta = event->angleDelta().y();
    event->setAccepted(delta != 0);
    if (delta != 0)
        stepBy(delta > 0 ? 1 : -1);
}

void populate_line_style_combo(QComboBox& combo) {
    combo.clear();
    for (const LineStylePreset& preset : line_style_presets())
        combo.addItem(preset.label, preset.id);
}

void select_item_data(QComboBox& combo, const QVariant& data) {
    // findData() returns -1 when nothing matches, which would otherwise clear the selection.
    combo.setCurrentIndex(std::max(0, combo.findData(data)));
}

void pick_color_on_click(ColorSwatchButton& swatch, const QString& title,
                         std::function<void(const QString&)> picked) {
    const auto take = [&swatch, picked = std::move(picked)](const QColor& color) {
        if (!color.isValid())
            return;
        swatch.setColor(color.name());
        if (picked)
            picked(color.name());
    };
    // In a dialog, an auto-default button could be pressed by Enter and open the colour dialog
    // unasked.
    swatch.setAutoDefault(false);
    // The swatch is also the context object, so the connection ends with it and the captured
    // reference is not used afterwards.
    QObject::connect(&swatch, &QPushButton::clicked, &swatch, [&swatch, title, take] {
        open_color_chooser(swatch.color(), swatch, title, take);
    });
}

} // namespace morvane::drawings
