#include "app/preferences/ui/form_parts.h"

#include "base/core/text.h"

#include <QBoxLayout>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace morvane {
namespace {

constexpr setting::Decimal OPACITY{"opacity", 1.0, 0.0, 1.0};
constexpr int OPACITY_WIDTH = 90;
constexpr double OPACITY_STEP = 0.05;

} // namespace

QVBoxLayout* make_column(QWidget& owner, int margin, int spacing) {
    auto* column = new QVBoxLayout(&owner);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(spacing);
    return column;
}

QFormLayout* make_form(int row_spacing) {
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setHorizontalSpacing(DIALOG_SPACING);
    form->setVerticalSpacing(row_spacing);
    return form;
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

QLabel* make_heading(const QString& text, int pixel_size) {
    auto* heading = new QLabel(text);
    heading->setStyleSheet(format_text("font-size: {}px; font-weight: 700;", pixel_size));
    return heading;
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

QSpinBox* make_spin_box(const setting::Whole& setting, int width) {
    auto* box = new QSpinBox;
    box->setObjectName(setting.key);
    box->setRange(setting.minimum, setting.maximum);
    box->setValue(setting.default_value);
    box->setFixedWidth(width);
    return box;
}

QDoubleSpinBox* make_spin_box(const setting::Decimal& setting, int width, int decimals,
                              double step) {
    auto* box = new QDoubleSpinBox;
    box->setObjectName(setting.key);
    box->setLocale(QLocale::c());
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
