// What the settings and plan dialogs are laid out from, besides the common form widgets.
#pragma once

#include "base/theming/ui/form_widgets.h"
#include "data/settings/setting_keys.h"

#include <QString>

class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QSpinBox;
class QWidget;

namespace morvane {

// Labels in one column, and beside them the controls at their own widths.
QFormLayout* make_form(int row_spacing);

QLabel* make_heading(const QString& text, int pixel_size = 14);

QSpinBox* make_spin_box(const setting::Whole& setting, int width, QWidget* parent = nullptr);
QDoubleSpinBox* make_spin_box(const setting::Decimal& setting, int width, int decimals,
                              double step);
QDoubleSpinBox* make_opacity_box();

} // namespace morvane
