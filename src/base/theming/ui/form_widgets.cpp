/*
 * Builds the labels, buttons and layouts of dialogs, and handles a few widgets that need care.
 * Styled pieces are marked by a "role" property. Apart from make_column's layout, what is built
 * here has no parent yet and belongs to the caller until a layout or parent takes it.
 */
#include "base/theming/ui/form_widgets.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace morvane {
namespace {

QLabel* make_label(const QString& text, const char* role) {
    auto* label = new QLabel(text);
    // Plain format keeps a text with markup characters in it from being read as rich text.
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
    // Buttons in a QDialog are auto-default from the start, so Enter would press the focused one.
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
    // Absent text gives -1, which clears the current entry. The text goes in second, since
    // changing the index rewrites the edit field.
    combo.setCurrentIndex(combo.findText(text));
    combo.setEditText(text);
}

void end_calendar_typing(QWidget& editor) {
    for (QCalendarWidget* calendar : editor.findChildren<QCalendarWidget*>()) {
        // While a date is typed, the calendar shows it in a plain frame of its own.
        const QList<QFrame*> frames = calendar->findChildren<QFrame*>(Qt::FindDirectChildrenOnly);
        // The exact class is compared because labels and item views are frames too, as subclasses
        // of QFrame.
        const bool typing = std::ranges::any_of(frames, [](const QFrame* frame) {
            return frame->metaObject() == &QFrame::staticMetaObject && !frame->isHidden();
        });
        auto* view = calendar->findChild<QAbstractItemView*>();
        if (!typing || !view)
            continue;
        // sendEvent delivers before it returns, so the event can live on the stack.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &escape);
    }
}

void show_modal(QDialog* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->show();
}

} // namespace morvane
