#include "chart/alerts/ui/dialog_parts.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace morvane::alert_ui {
namespace {

constexpr int DIALOG_MARGIN = 16;
constexpr int SECTION_SPACING = 12;
constexpr int ROW_SPACING = 8;
constexpr int MIN_BUTTON_WIDTH = 80;

} // namespace

QVBoxLayout* make_dialog_layout(QDialog& dialog) {
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(DIALOG_MARGIN, DIALOG_MARGIN, DIALOG_MARGIN, DIALOG_MARGIN);
    layout->setSpacing(SECTION_SPACING);
    return layout;
}

QLabel* make_hint(const QString& text) {
    auto* hint = new QLabel(text);
    hint->setProperty("role", "muted");
    hint->setWordWrap(true);
    return hint;
}

QPushButton* make_button(const QString& text) {
    auto* button = new QPushButton(text);
    button->setAutoDefault(false);
    button->setMinimumWidth(MIN_BUTTON_WIDTH);
    return button;
}

QHBoxLayout* make_row(std::initializer_list<QWidget*> widgets) {
    auto* row = new QHBoxLayout;
    row->setSpacing(ROW_SPACING);
    for (QWidget* widget : widgets) {
        if (widget)
            row->addWidget(widget);
        else
            row->addStretch();
    }
    return row;
}

void show_modal(QDialog* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->show();
}

} // namespace morvane::alert_ui
