// The small pieces that dialogs in all parts of the program are made of.
#pragma once

#include <QString>
#include <initializer_list>

class QComboBox;
class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace morvane {

inline constexpr int DIALOG_MARGIN = 12;
inline constexpr int DIALOG_SPACING = 10;
inline constexpr int BUTTON_SPACING = 8;

QVBoxLayout* make_column(QWidget& owner, int margin = DIALOG_MARGIN, int spacing = DIALOG_SPACING);
// From left to right. A null stands for the spare width.
QHBoxLayout* make_row(std::initializer_list<QWidget*> widgets, int spacing = BUTTON_SPACING);

QLabel* make_title(const QString& text);
// Muted plain text. A hint wraps; a caption does not.
QLabel* make_caption(const QString& text);
QLabel* make_hint(const QString& text);

// Enter presses no button but a dialog's main one.
QPushButton* make_button(const QString& text, const QString& tool_tip = {});
QPushButton* make_main_button(const QString& text);

// Shows a text that an editable list may lack. It then has no current entry, so that whichever is
// picked next is a change.
void show_text(QComboBox& combo, const QString& text);

// Ends a date being typed into the calendar that `editor` pops up, as Escape would, leaving the
// editor's date as it was. Qt frees what it keeps of a typed date only when the typing ends, so a
// calendar destroyed in the middle of it would leak that.
void end_calendar_typing(QWidget& editor);

// A date, or date and time, editor whose calendar pops up and which ends any typing into that
// calendar before it goes.
template <class Edit>
class PopupDateEdit : public Edit {
public:
    explicit PopupDateEdit(QWidget* parent = nullptr) : Edit(parent) {
        this->setCalendarPopup(true);
    }
    PopupDateEdit(const PopupDateEdit&) = delete;
    PopupDateEdit& operator=(const PopupDateEdit&) = delete;
    ~PopupDateEdit() override { end_calendar_typing(*this); }
};

// Shows a dialog made with `new`, which deletes itself when it ends. This returns at once, so no
// caller is left waiting on a chart that may be gone by then.
void show_modal(QDialog* dialog);

} // namespace morvane
