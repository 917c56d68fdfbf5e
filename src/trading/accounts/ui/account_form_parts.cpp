#include "trading/accounts/ui/account_form_parts.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>

namespace morvane {

QPushButton* make_hand_button(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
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
    splitter->setSizes({320, 540});
    return {splitter, left, right};
}

} // namespace morvane
