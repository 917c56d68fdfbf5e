/*
 * Shows the style of one drawing in a bar of small controls and turns their use into request
 * signals; it changes no drawing itself. set_state() brings in the kind, style, lock and
 * templates. It shows the controls that the kind allows, fills them, fits their widths to the new
 * texts and then arranges the bar, in that order. While it runs, the _updating flag keeps the
 * handlers of the combo boxes and the spin box from sending the filled-in values out as requests.
 */
#include "chart/drawings/ui/properties/drawing_properties_panel.h"

#include "base/core/numbers.h"
#include "base/core/scoped_flag.h"
#include "base/core/text.h"
#include "base/theming/icons.h"
#include "base/theming/style_sheet.h"
#include "base/theming/ui/apply_theme.h"
#include "base/theming/ui/color_swatch_button.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/style/line_styles.h"
#include "chart/drawings/ui/properties/small_editors.h"
#include "chart/drawings/ui/properties/template_combo_box.h"

#include <QAbstractItemView>
#include <QToolButton>
#include <algorithm>

namespace morvane::drawings {
namespace {

constexpr int MAX_LINE_WIDTH = 8;
// The entry that is selected for a style whose line width reads 0.
constexpr int UNSET_LINE_WIDTH = 2;
constexpr double OPACITY_STEP = 0.05;
constexpr Millis BORDER_REQUEST_DELAY = 60ms;

constexpr QSize SWATCH_SIZE{34, FloatingBar::ROW_HEIGHT};
constexpr QSize BORDER_BUTTON_SIZE{30, FloatingBar::ROW_HEIGHT};
constexpr QSize ICON_BUTTON_SIZE{22, FloatingBar::ROW_HEIGHT};
constexpr QSize ICON_SIZE{14, 14};

// A control is as wide as what it shows, within these.
struct WidthLimits {
    // Both ends are allowed values, and min must not exceed max, as std::clamp() demands. Equal
    // ends fix the width, as the 70 of EXTEND_WIDTHS does.
    int min;
    int max;
};
constexpr WidthLimits TEMPLATE_WIDTHS{108, 136};
constexpr WidthLimits LINE_WIDTH_WIDTHS{42, 58};
constexpr WidthLimits LINE_STYLE_WIDTHS{70, 118};
constexpr WidthLimits OPACITY_WIDTHS{62, 70};
constexpr WidthLimits EXTEND_WIDTHS{70, 70};
// Added to the width of the text. The rules below use 8 of it for side padding, 14 for the
// drop-down and 2 for the border, so a change there calls for one here.
constexpr int COMBO_PADDING = 26;
// The same for the spin box: 5 for side padding, 12 for the buttons and 2 for the border.
constexpr int SPIN_BOX_PADDING = 20;

// The rules name direct children only, so that they spare the dialogs that the controls open.
constexpr char RULES[] = R"(
    #drawingPropertiesPanel { background: ${background}; border: 1px solid ${outline}; border-radius: 8px; }
    #drawingPropertiesGrip { color: ${ink}; }
    #drawingPropertiesPanel > QComboBox, #drawingPropertiesPanel > QDoubleSpinBox, #drawingPropertiesPanel > QToolButton {
        background: ${field}; color: ${ink}; border: 1px solid ${field_outline}; border-radius: 6px; font-size: 9px; }
    #drawingPropertiesPanel > QPushButton { font-size: 9px; font-weight: 600; }
    #drawingPropertiesPanel > QComboBox { padding: 1px 2px 1px 6px; }
    #drawingPropertiesPanel > QComboBox::drop-down { width: 14px; }
    #drawingPropertiesPanel > QComboBox::down-arrow { width: 8px; height: 8px; }
    #drawingPropertiesPanel > QComboBox QAbstractItemView { font-size: 11px; }
    #drawingPropertiesPanel > QDoubleSpinBox { padding: 0 1px 2px 4px; }
    #drawingPropertiesPanel > QDoubleSpinBox::up-button, #drawingPropertiesPanel > QDoubleSpinBox::down-button { width: 12px; }
    #drawingPropertiesPanel > QDoubleSpinBox::up-arrow, #drawingPropertiesPanel > QDoubleSpinBox::down-arrow { width: 8px; height: 8px; }
    #drawingPropertiesPanel > QToolButton { padding: 0; }
    #drawingPropertiesPanel > QComboBox:hover, #drawingPropertiesPanel > QToolButton:hover { background: ${hovered}; }
    #drawingPropertiesPanel > QToolButton:checked { background: ${hovered}; border-color: ${checked}; })";

// A control leaves the keyboard with the chart, so that undo works straight after an edit.
template <class Control>
Control* named(Control* control, const QString& name) {
    control->setObjectName(name);
    control->setFocusPolicy(Qt::NoFocus);
    return control;
}

ColorSwatchButton* make_swatch(QWidget* panel, const QString& name) {
    // White only until _show_style() sets the colour of a drawing.
    auto* swatch = named(new ColorSwatchButton("#ffffff", panel), name);
    swatch->setDisplayLabel("CL");
    swatch->setFixedSize(SWATCH_SIZE);
    return swatch;
}

QToolButton* make_button(QWidget* panel, const QString& name, QSize size = ICON_BUTTON_SIZE) {
    auto* button = named(new QToolButton(panel), name);
    button->setFixedSize(size);
    button->setIconSize(ICON_SIZE);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void set_width(QWidget& control, int width, WidthLimits limits) {
    control.setFixedSize(std::clamp(width, limits.min, limits.max), FloatingBar::ROW_HEIGHT);
}

int text_width(const QWidget& control, const QString& text) {
    // The font size comes from the style sheet, which takes effect when the widget is polished.
    // Measured earlier, the text could have the width of another font.
    control.ensurePolished();
    return control.fontMetrics().horizontalAdvance(text);
}

void fit_combo(QComboBox& combo, WidthLimits limits) {
    // For the line width, a text of 10 pixels gives 36, raised to 42; one of 20 gives 46, which
    // stays; one of 40 gives 66, cut to 58.
    set_width(combo, text_width(combo, combo.currentText()) + COMBO_PADDING, limits);
    // Lets the whole entry be read where the upper limit cuts it off.
    combo.setToolTip(combo.currentText());
    // The box fits only its own entry; the list must fit the longest.
    combo.view()->ensurePolished();
    // The list has a larger font than the box, 11px against 9px, so its hint is right only after
    // the polishing above.
    combo.view()->setMinimumWidth(combo.view()->sizeHintForColumn(0) + COMBO_PADDING);
}

QString border_tool_tip(bool shown) {
    return shown ? "Hide border" : "Show border";
}

} // namespace

DrawingPropertiesPanel::DrawingPropertiesPanel(Scheduler& scheduler, QWidget* parent)
    : FloatingBar(parent),
      _templates(new TemplateComboBox(scheduler, this)),
      _color(make_swatch(this, "color")),
      _secondary_color(make_swatch(this, "secondaryColor")),
      _width(named(new QComboBox(this), "lineWidth")),
      _line_style(named(new QComboBox(this), "lineStyle")),
      _opacity(named(new NonWrappingDoubleSpinBox(this), "opacity")),
      _extend(named(new QComboBox(this), "extendSide")),
      _border(make_button(this, "border", BORDER_BUTTON_SIZE)),
      _properties(make_button(this, "properties")),
      _lock(make_button(this, "lock")),
      _delete(make_button(this, "delete")),
      _border_timer(scheduler) {
    setObjectName("drawingPropertiesPanel");
    // Must come before the handlers are connected: the first entry added to an empty combo box
    // changes its current index, which would go out as a request.
    _fill_choices();
    _border->setText("BD");
    // A checkable button flips by itself at a click, and clicked() then carries the new state to
    // _on_border_clicked().
    _border->setCheckable(true);
    _lock->setCheckable(true);

    add_controls({_templates});
    add_controls({_color, _secondary_color});
    for (QWidget* control : QList<QWidget*>{_width, _line_style, _opacity, _extend, _border})
        add_controls({control});
    add_controls({_properties, _lock, _delete});

    _connect_templates();
    _connect_style_controls();
    // clicked() comes from a press and not from setChecked(), so the buttons need no look at
    // _updating.
    connect(_properties, &QToolButton::clicked, this,
            &DrawingPropertiesPanel::properties_requested);
    connect(_lock, &QToolButton::clicked, this, &DrawingPropertiesPanel::lock_requested);
    connect(_delete, &QToolButton::clicked, this, &DrawingPropertiesPanel::delete_requested);
}

void DrawingPropertiesPanel::set_theme(ThemeMode theme) {
    _templates->set_theme(theme);
    _templates->set_delete_icon(themed_icon("delete", theme));
    _properties->setIcon(themed_icon("properties", theme));
    _lock->setIcon(themed_icon("lock", theme));
    _delete->setIcon(themed_icon("delete", theme));
    // Both modes in one sheet: a switch restyles the panel along with the window.
    static const QString sheet =
        filled_for_both_modes(RULES, {{"background", "rgba(255,255,255,238)", "rgba(16,19,22,232)"},
                                      {"outline", "rgba(0,0,0,30)", "rgba(255,255,255,30)"},
                                      {"ink", "#0f172a", "#f8fafc"},
                                      {"field", "rgba(0,0,0,0.03)", "rgba(255,255,255,0.05)"},
                                      {"field_outline", "rgba(0,0,0,20)", "rgba(255,255,255,18)"},
                                      {"hovered", "rgba(0,0,0,0.05)", "rgba(255,255,255,0.08)"},
                                      {"checked", "#6b7280", "#d4af37"}});
    // The sheet is static, built at the first call and used for every later one, so nothing in it
    // may depend on the theme passed in.
    set_sheet_for_both_modes(*this, sheet, theme);
}

void DrawingPropertiesPanel::set_state(const PanelSignature& state) {
    // Setting an index or a value emits the same signals as the user's choice does. Without the
    // flag, going from a drawing of 1px to one of 3px would send width_requested(3).
    const ScopedFlag updating(_updating);
    const QuickCapabilities& capabilities = kind_spec(state.kind).quick;
    _show_controls(capabilities);
    _show_style(state.style, capabilities);
    // The button has flipped by itself at a click, so this puts it back to the lock state of the
    // drawing, whatever came of the request.
    _lock->setChecked(state.locked);
    _lock->setToolTip(state.locked ? "Unlock drawing" : "Lock drawing");
    _templates->populate(state.templates, state.selected_template_id);
    // The widths depend on the texts just filled in, and arrange() needs the final sizes and
    // visibility, so neither step can move up.
    _fit_controls();
    arrange();
}

void DrawingPropertiesPanel::_fill_choices() {
    // The number goes along as item data, so that selecting and reading an entry need not parse a
    // text such as 3px.
    for (int width = 1; width <= MAX_LINE_WIDTH; ++width)
        _width->addItem(format_text("{}px", width), width);
    populate_line_style_combo(*_line_style);
    // The data is the name of the side, which the handler turns back with extend_side_from_name().
    // The visible text can change without touching that.
    _extend->addItem("Edge", extend_side_name(ExtendSide::None));
    _extend->addItem("Left", extend_side_name(ExtendSide::Left));
    _extend->addItem("Right", extend_side_name(ExtendSide::Right));
    _extend->addItem("Both", extend_side_name(ExtendSide::Both));

    // Replaces the policy set by named(), since a number can be typed here and that needs the
    // keyboard.
    _opacity->setFocusPolicy(Qt::ClickFocus);
    // Keeps the point as the decimal sign on every system.
    _opacity->setLocale(QLocale::c());
    _opacity->setRange(0.0, 1.0);
    _opacity->setSingleStep(OPACITY_STEP);
    _opacity->setSuffix(" op");
    // Typing 0.35 sends one request, once Enter is pressed or the focus leaves, and not one for
    // each digit.
    _opacity->setKeyboardTracking(false);
}

void DrawingPropertiesPanel::_connect_templates() {
    using Panel = DrawingPropertiesPanel;
    // Passed on without a look at _updating, so populate() must not emit these signals for the
    // entry that it selects.
    connect(_templates, &TemplateComboBox::template_selected, this, &Panel::template_selected);
    connect(_templates, &TemplateComboBox::save_requested, this, &Panel::template_save_requested);
    connect(_templates, &TemplateComboBox::reset_requested, this, &Panel::template_reset_requested);
    connect(_templates, &TemplateComboBox::delete_requested, this,
            &Panel::template_delete_requested);
}

void DrawingPropertiesPanel::_connect_style_controls() {
    // The swatches have no test of _updating, as their requests start from a click and not from
    // setColor().
    pick_color_on_click(*_color, "Choose Color",
                        [this](const QString& color) { Q_EMIT color_requested(color); });
    pick_color_on_click(*_secondary_color, "Choose Border Color",
                        [this](const QString& color) { Q_EMIT secondary_color_requested(color); });
    connect(_width, &QComboBox::currentIndexChanged, this, [this] {
        // The index in the signal is left aside; what goes out is the data of the current entry,
        // the width itself.
        if (!_updating)
            Q_EMIT width_requested(_width->currentData().toInt());
    });
    connect(_line_style, &QComboBox::currentIndexChanged, this, [this] {
        if (!_updating)
            Q_EMIT dash_requested(_line_style->currentData().toString());
    });
    connect(_opacity, &QDoubleSpinBox::valueChanged, this, [this](double opacity) {
        if (!_updating)
            Q_EMIT opacity_requested(opacity);
    });
    connect(_extend, &QComboBox::currentIndexChanged, this, [this] {
        if (!_updating)
            Q_EMIT extend_requested(extend_side_from_name(_extend->currentData().toString()));
    });
    connect(_border, &QToolButton::clicked, this, &DrawingPropertiesPanel::_on_border_clicked);
}

void DrawingPropertiesPanel::_on_border_clicked(bool checked) {
    // The tip changes at once, while the request waits for the delay. It carries the state of this
    // click, held by value, even if set_state() changes the button meanwhile.
    _border->setToolTip(border_tool_tip(checked));
    _border_timer.start(BORDER_REQUEST_DELAY,
                        [this, checked] { Q_EMIT border_visibility_requested(checked); });
}

void DrawingPropertiesPanel::_show_controls(const QuickCapabilities& capabilities) {
    // Shown only if the kind names a key for its colour. The template box, lock and delete are not
    // touched here, so they stay for every kind.
    _color->setVisible(capabilities.color_key.has_value());
    _secondary_color->setVisible(capabilities.fill);
    _width->setVisible(capabilities.line_width);
    _line_style->setVisible(capabilities.dash);
    _opacity->setVisible(capabilities.opacity);
    _extend->setVisible(capabilities.extend_side);
    // Tied to the fill like the second swatch, which picks the border colour by its dialog title.
    _border->setVisible(capabilities.fill);
    _properties->setVisible(capabilities.properties);
}

void DrawingPropertiesPanel::_show_style(const ShapeStyle& style,
                                         const QuickCapabilities& capabilities) {
    const QString stroke = style.get(keys::STROKE_COLOR);
    const QString own = capabilities.color_key ? style.get(*capabilities.color_key) : QString();
    // The kind's own colour comes first, then the stroke colour, then the text colour. With no own
    // colour and a stroke of #ff0000, the swatch shows #ff0000.
    const QString color = text_or(own, text_or(stroke, style.get(keys::TEXT_COLOR)));
    _color->setColor(color);
    // Falls back to the stroke and then to the colour found above, which is why that one is worked
    // out even for a kind whose first swatch is hidden.
    _secondary_color->setColor(text_or(style.get(keys::FILL_COLOR), text_or(stroke, color)));

    const int width = style.get(keys::LINE_WIDTH);
    // Widths outside the list move to its nearest end: 12 shows as 8px and -1 as 1px, while 0
    // shows as 2px. Only the display changes, as no request goes out during an update.
    select_item_data(*_width, width == 0 ? UNSET_LINE_WIDTH : std::clamp(width, 1, MAX_LINE_WIDTH));
    // The style holds a dash and the entries hold ids, so the dash is translated before the
    // search.
    select_item_data(*_line_style, line_style_id_for_dash(style_dash(style)));
    select_item_data(*_extend, style.choice(keys::EXTEND_SIDE));

    // A kind with a fill shows the opacity of its fill, the others that of the drawing. Both go
    // out through opacity_requested(), so the receiver has to tell them apart by the kind.
    _opacity->setValue(capabilities.fill ? style_fill_opacity(style) : style_opacity(style));
    // Reads the value back from the box, which limits it to 0 to 1, so the tip agrees with what is
    // shown: 1.4 becomes 1.00.
    _opacity->setToolTip(fixed_text(_opacity->value(), 2) + " opacity");
    // A style that says nothing about the border counts as having one. setChecked() does not emit
    // clicked(), so this starts no border request.
    _border->setChecked(style.get(keys::SHOW_BORDER, true));
    _border->setToolTip(border_tool_tip(_border->isChecked()));
}

void DrawingPropertiesPanel::_fit_controls() {
    // The template box goes by its own size hint, not by the measured text as the other controls
    // do.
    set_width(*_templates, _templates->sizeHint().width(), TEMPLATE_WIDTHS);
    fit_combo(*_width, LINE_WIDTH_WIDTHS);
    fit_combo(*_line_style, LINE_STYLE_WIDTHS);
    fit_combo(*_extend, EXTEND_WIDTHS);
    // text() includes the suffix, so that is measured too. A text of 45 pixels gives a width of
    // 65, within the limits of 62 and 70.
    set_width(*_opacity, text_width(*_opacity, _opacity->text()) + SPIN_BOX_PADDING,
              OPACITY_WIDTHS);
}

} // namespace morvane::drawings
