/*
 * Edits the chart look of one theme, with the form's controls as the only store of the values.
 * Edits raise `changed`, which carries no data, so a listener calls `settings` for the whole.
 * `show_settings` does not block signals: `changed` can come while only some fields are filled,
 * and a listener must be ready to ignore it.
 */
#include "app/preferences/ui/settings/chart_theme_page.h"

#include "app/preferences/ui/form_parts.h"
#include "app/preferences/ui/settings/color_button.h"
#include "data/settings/color_text.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

namespace morvane {
namespace {

constexpr int CHART_TYPE_WIDTH = 160;
constexpr int COLOR_WIDTH = 120;
constexpr int THICKNESS_WIDTH = 80;

} // namespace

ChartThemePage::ChartThemePage()
    : _chart_type(new QComboBox),
      _grid_opacity(make_opacity_box()),
      _grid_width(make_spin_box(setting::GRID_LINE_WIDTH, THICKNESS_WIDTH)) {
    _chart_type->addItems(CHART_TYPES);
    _chart_type->setFixedWidth(CHART_TYPE_WIDTH);

    QFormLayout* form = make_form(SPACING);
    form->addRow("Chart Type", _chart_type);
    form->addRow("Up candle", _up);
    form->addRow("Down candle", _down);
    form->addRow("Price/Time text", _axis_text);
    form->addRow("Background", _background);
    form->addRow("Grid line",
                 make_row({_grid, new QLabel("Opacity"), _grid_opacity, nullptr}, DIALOG_SPACING));
    form->addRow("Grid thickness", _grid_width);
    form->addRow("Last price box text", _last_price_text);
    make_column(*this, SPACING, SPACING)->addLayout(form);

    // Connected after the items are in, since adding the first one moves the index from -1 to 0,
    // which would pass for an edit.
    connect(_chart_type, &QComboBox::currentIndexChanged, this, &ChartThemePage::changed);
    connect(_grid_opacity, &QDoubleSpinBox::valueChanged, this, &ChartThemePage::changed);
    connect(_grid_width, &QSpinBox::valueChanged, this, &ChartThemePage::changed);
}

// Upper case makes equal colours equal as text, such as "#ff8800" and "#FF8800". The grid colour
// is joined with its opacity instead.
ChartThemeSettings ChartThemePage::settings() const {
    return {.chart_type = _chart_type->currentText(),
            .up_color = _up->color().toUpper(),
            .down_color = _down->color().toUpper(),
            .price_time_text_color = _axis_text->color().toUpper(),
            .background_color = _background->color().toUpper(),
            .grid_color = to_rgba(_grid->color(), _grid_opacity->value()),
            .grid_line_width = _grid_width->value(),
            .last_price_box_text_color = _last_price_text->color().toUpper()};
}

void ChartThemePage::show_settings(const ChartThemeSettings& settings) {
    // The grid's one text feeds two controls: with an alpha of 0.4, the colour goes to the button
    // and 0.4 to the opacity box.
    const ColorAndAlpha grid = parse_css_color_and_alpha(settings.grid_color);
    // The box is not editable, so a label that is not in its list leaves the choice as it was.
    _chart_type->setCurrentText(chart_type_label(settings.chart_type));
    _up->set_color(settings.up_color);
    _down->set_color(settings.down_color);
    _axis_text->set_color(settings.price_time_text_color);
    _background->set_color(settings.background_color);
    _grid->set_color(grid.color);
    _grid_opacity->setValue(grid.alpha);
    _grid_width->setValue(settings.grid_line_width);
    _last_price_text->set_color(settings.last_price_box_text_color);
}

ColorButton* ChartThemePage::_make_color_button() {
    auto* button = new ColorButton("Select color");
    button->setFixedWidth(COLOR_WIDTH);
    // Connected here, which is why the constructor connects only the combo box and the two spin
    // boxes.
    connect(button, &ColorButton::picked, this, &ChartThemePage::changed);
    return button;
}

} // namespace morvane
