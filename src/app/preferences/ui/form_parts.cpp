/*
 * Builders for form layouts, headings and number boxes. The boxes take their range and starting
 * value from a setting's description and carry its key as object name, by which they can be found.
 */
#include "app/preferences/ui/form_parts.h"

#include "base/core/text.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

namespace morvane {
namespace {

constexpr setting::Decimal OPACITY{"opacity", 1.0, 0.0, 1.0};
constexpr int OPACITY_WIDTH = 90;
constexpr double OPACITY_STEP = 0.05;

} // namespace

// The layout has no parent yet; the caller has to install it in a widget or another layout.
QFormLayout* make_form(int row_spacing) {
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setHorizontalSpacing(DIALOG_SPACING);
    form->setVerticalSpacing(row_spacing);
    return form;
}

QLabel* make_heading(const QString& text, int pixel_size) {
    auto* heading = new QLabel(text);
    heading->setStyleSheet(format_text("font-size: {}px; font-weight: 700;", pixel_size));
    return heading;
}

QSpinBox* make_spin_box(const setting::Whole& setting, int width, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(setting.key);
    // The range comes before the value: a new box allows 0 to 99, so a default of 500 set first
    // would be cut to 99.
    box->setRange(setting.minimum, setting.maximum);
    box->setValue(setting.default_value);
    box->setFixedWidth(width);
    return box;
}

QDoubleSpinBox* make_spin_box(const setting::Decimal& setting, int width, int decimals,
                              double step) {
    auto* box = new QDoubleSpinBox;
    box->setObjectName(setting.key);
    // Shows and reads a decimal point whatever the system's language.
    box->setLocale(QLocale::c());
    // Set before the range and value, which the box rounds to its current number of decimals.
    box->setDecimals(decimals);
    box->setSingleStep(step);
    box->setRange(setting.minimum, setting.maximum);
    box->setValue(setting.default_value);
    box->setFixedWidth(width);
    return box;
}

QDoubleSpinBox* make_opacity_box() {
    return make_spin_box(OPACITY, OPACITY_WIDTH, 2, OPACITY_STEP);
}

} // namespace morvane
