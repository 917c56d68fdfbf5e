// The pieces from which the settings and plan dialogs are laid out.
#pragma once

#include "data/settings/setting_keys.h"

#include <QString>
#include <initializer_list>

class QDoubleSpinBox;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class QWidget;

namespace morvane {

inline constexpr int DIALOG_MARGIN = 12;
inline constexpr int DIALOG_SPACING = 10;
inline constexpr int BUTTON_SPACING = 8;

QVBoxLayout* make_column(QWidget& owner, int margin = DIALOG_MARGIN, int spacing = DIALOG_SPACING);
// Labels in one column, and beside them the controls at their own widths.
QFormLayout* make_form(int row_spacing);
// From left to right. A null stands for the spare width.
QHBoxLayout* make_row(std::initializer_list<QWidget*> widgets, int spacing = BUTTON_SPACING);

QLabel* make_heading(const QString& text, int pixel_size = 14);
// Enter presses no button but a dialog's main one.
QPushButton* make_button(const QString& text, const QString& tool_tip = {});
QPushButton* make_main_button(const QString& text);

QSpinBox* make_spin_box(const setting::Whole& setting, int width);
QDoubleSpinBox* make_spin_box(const setting::Decimal& setting, int width, int decimals,
                              double step);
QDoubleSpinBox* make_opacity_box();

} // namespace morvane
