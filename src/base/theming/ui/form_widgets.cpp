#include "base/theming/ui/form_widgets.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace morvane {
namespace {

QLabel* make_label(const QString& text, const char* role) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("role", role);
    return label;
}

} // namespace

QVBoxLayout* make_column(QWidget& owner, int margin, int spacing) {
    auto* column = new QVBoxLayout(&owner);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(spacing);
    return column;
}

QHBoxLayout* make_row(std::initializer_list<QWidget*> widgets, int spacing) {
    auto* row = new QHBoxLayout;
    row->setSpacing(spacing);
    for (QWidget* widget : widgets) {
        if (widget)
            row->addWidget(widget);
        else
            row->addStretch(1);
    }
    return row;
}

QLabel* make_title(const QString& text) {
    return make_label(text, "dialogTitle");
}

QLabel* make_caption(const QString& text) {
    return make_label(text, "muted");
}

QLabel* make_hint(const QString& text) {
    QLabel* hint = make_caption(text);
    hint->setWordWrap(true);
    return hint;
}

QPushButton* make_button(const QString& text, const QString& tool_tip) {
    auto* button = new QPushButton(text);
    button->setAutoDefault(false);
    button->setToolTip(tool_tip);
    return button;
}

QPushButton* make_main_button(const QString& text) {
    auto* button = new QPushButton(text);
    button->setProperty("role", "primary");
    button->setDefault(true);
    return button;
}

void show_text(QComboBox& combo, const QString& text) {
    combo.setCurrentIndex(combo.findText(text));
    combo.setEditText(text);
}

void show_modal(QDialog* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->show();
}

} // namespace morvane
