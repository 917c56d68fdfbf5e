// The pieces that every tab of the accounts manager is made of.
#pragma once

#include <QString>
#include <initializer_list>

class QFormLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QSplitter;
class QVBoxLayout;
class QWidget;

namespace morvane {

QPushButton* make_hand_button(const QString& text, QWidget* parent);
// A value that the user may select and copy, shown as typed.
QLabel* make_value_label(QWidget* parent, const QString& text = "-");
// Labels right-aligned, rows from the top.
QFormLayout* make_account_form();

// The list on the left, the details on the right.
struct AccountPanes {
    QSplitter* splitter;
    QWidget* left;
    QWidget* right;
};
AccountPanes make_account_panes(QWidget* tab);

// A tab: its hint on top, then the panes, with the list of accounts on the left.
struct AccountTab {
    QVBoxLayout* layout;
    QWidget* left;
    QVBoxLayout* left_layout;
    QWidget* right;
    QListWidget* list;
};
AccountTab make_account_tab(QWidget* tab, const QString& hint, const QString& list_name);

// Below a tab's details: its status line, shown as typed, then the space that keeps the buttons at
// the foot.
QLabel* add_account_status(QWidget* right, QVBoxLayout* right_layout, const QString& text);
// The row of buttons at the foot of a tab's details, then a "Close" on the far side, returned for
// the caller to connect.
QPushButton* add_account_buttons(QWidget* right, QVBoxLayout* right_layout,
                                 std::initializer_list<QPushButton*> buttons);

} // namespace morvane
