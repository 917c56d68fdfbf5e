/*
 * Gives the alert dialogs the same margins and spacing, and buttons at least 80 pixels wide, so
 * that short captions get equal widths while a long one can still widen its button.
 */
#include "chart/alerts/ui/dialog_parts.h"

#include "base/theming/ui/form_widgets.h"

#include <QDialog>
#include <QPushButton>

namespace morvane::alert_ui {
namespace {

constexpr int MARGIN = 16;
constexpr int SECTION_SPACING = 12;
constexpr int MIN_BUTTON_WIDTH = 80;

} // namespace

QVBoxLayout* make_dialog_layout(QDialog& dialog) {
    return make_column(dialog, MARGIN, SECTION_SPACING);
}

QPushButton* make_wide_button(const QString& text) {
    QPushButton* button = make_button(text);
    button->setMinimumWidth(MIN_BUTTON_WIDTH);
    return button;
}

} // namespace morvane::alert_ui
