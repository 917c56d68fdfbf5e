/*
 * Builds the widgets and layouts that make up an account tab. A tab starts with its hint, splitter
 * and list, and the caller then fills the right pane: details first, then the status line, then
 * the buttons, since each call appends to the layout it is given. Widgets are created with a Qt
 * parent that deletes them, while a bare form layout belongs to nobody until the caller installs
 * it.
 */
#include "trading/accounts/ui/account_form_parts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace morvane {

QPushButton* make_hand_button(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    // In a dialog, an auto-default button could be pressed by Enter while the user is typing in a
    // field.
    button->setAutoDefault(false);
    return button;
}

QLabel* make_value_label(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QFormLayout* make_account_form() {
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFormAlignment(Qt::AlignTop);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(8);
    return form;
}

AccountPanes make_account_panes(QWidget* tab) {
    auto* splitter = new QSplitter(Qt::Horizontal, tab);
    splitter->setChildrenCollapsible(false);
    auto* left = new QWidget(splitter);
    auto* right = new QWidget(splitter);
    // Starting widths; the splitter scales them to the space it has, at about three to five.
    splitter->setSizes({320, 540});
    return {splitter, left, right};
}

AccountTab make_account_tab(QWidget* tab, const QString& hint, const QString& list_name) {
    auto* layout = new QVBoxLayout(tab);
    auto* label = new QLabel(hint, tab);
    label->setWordWrap(true);
    layout->addWidget(label);
    const auto [splitter, left, right] = make_account_panes(tab);
    auto* left_layout = new QVBoxLayout(left);
    auto* list = new QListWidget(left);
    list->setObjectName(list_name);
    left_layout->addWidget(list, 1);
    // The stretch gives spare height to the panes, not to the hint.
    layout->addWidget(splitter, 1);
    return {layout, left, left_layout, right, list};
}

QLabel* add_account_status(QWidget* right, QVBoxLayout* right_layout, const QString& text) {
    auto* status = new QLabel(text, right);
    status->setWordWrap(true);
    status->setTextFormat(Qt::PlainText);
    right_layout->addWidget(status);
    right_layout->addStretch(1);
    return status;
}

QPushButton* add_account_buttons(QWidget* right, QVBoxLayout* right_layout,
                                 std::initializer_list<QPushButton*> buttons) {
    auto* close = make_hand_button("Close", right);
    auto* row = new QHBoxLayout;
    for (QPushButton* button : buttons)
        row->addWidget(button);
    // The stretch takes the free width, which pushes "Close" to the right edge.
    row->addStretch(1);
    row->addWidget(close);
    right_layout->addLayout(row);
    return close;
}

} // namespace morvane
