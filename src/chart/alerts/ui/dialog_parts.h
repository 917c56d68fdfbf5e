// The pieces that the alert dialogs have in common.
#pragma once

#include <QString>
#include <initializer_list>

class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace morvane::alert_ui {

QVBoxLayout* make_dialog_layout(QDialog& dialog);
QLabel* make_hint(const QString& text);
// Never the default button, so that Enter does not press it by surprise.
QPushButton* make_button(const QString& text);
// A null stands for the free space.
QHBoxLayout* make_row(std::initializer_list<QWidget*> widgets);

// Shows a dialog made with `new`, which deletes itself when it ends. This returns at once, so no
// caller is left waiting on a chart that may be gone by then.
void show_modal(QDialog* dialog);

} // namespace morvane::alert_ui
