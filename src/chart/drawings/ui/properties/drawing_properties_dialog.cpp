/*
 * Builds a modal form for one shape and gives the edits back as an update. The constructor hands
 * the shape to the form, lets the function for its kind add the rows, and then sets the layout,
 * the style sheet and the size. The buttons just accept or reject the dialog, and result_payload()
 * reads the form, so applying the result is left to the caller.
 */
#include "chart/drawings/ui/properties/drawing_properties_dialog.h"

#include "base/theming/style_sheet.h"
#include "base/theming/ui/color_swatch_button.h"
#include "chart/drawings/kinds/kind_spec.h"
#include "chart/drawings/model/shape_tags.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/ui/properties/fib_levels_editor.h"
#include "chart/drawings/ui/properties/properties_form.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace morvane::drawings {
namespace {

constexpr int DIALOG_WIDTH = 520;
constexpr int MIN_DIALOG_HEIGHT = 430;
constexpr int MARGIN = 14;
constexpr int SPACING = 10;

constexpr NumberField FONT_SIZE{.min = 6, .max = 64, .fallback = DEFAULT_FONT_SIZE};
constexpr NumberField LINE_WIDTH{.min = 1, .max = 8, .fallback = 1};
constexpr NumberField LABEL_SIZE{
    .min = MIN_LEVEL_TEXT_SIZE, .max = 40, .fallback = MIN_LEVEL_TEXT_SIZE};

// The id in the first rule keeps the background to the dialog itself. The other selectors match
// subclasses too, so QAbstractSpinBox covers every kind of spin box in the form.
constexpr char RULES[] = R"(
    #drawingPropertiesDialog { background: ${background}; color: ${ink}; }
    QTextEdit, QAbstractSpinBox, QComboBox { background: ${field}; color: ${ink}; border: 1px solid ${outline}; border-radius: 8px; }
    QTextEdit { padding: 2px 4px; }
    QAbstractSpinBox, QComboBox { padding: 2px 4px 2px 6px; }
    QTextEdit:focus, QAbstractSpinBox:focus, QComboBox:focus { border-color: ${focus}; }
    QComboBox QLineEdit { selection-background-color: ${ink}; selection-color: ${background}; }
    QComboBox QAbstractItemView { background: ${background}; color: ${ink}; border: 1px solid ${outline}; }
    QComboBox QAbstractItemView::item:selected { background: ${outline}; color: ${ink}; }
    QCheckBox { color: ${ink}; }
    QDialogButtonBox QPushButton { border-radius: 8px; padding: 6px 10px; })";

void add_font_rows(PropertiesForm& form, const QString& across, const QString& down) {
    form.add_number("Font size", keys::FONT_SIZE, FONT_SIZE);
    form.add_font_family("Font family");
    form.add_choice("Horizontal Align", keys::TEXT_ALIGN, {"Left", "Center", "Right"}, across);
    form.add_choice("Vertical Align", keys::TEXT_VALIGN, {"Top", "Middle", "Bottom"}, down);
}

void add_label_rows(PropertiesForm& form, bool is_zone) {
    form.add_text("Text");
    form.add_color("Text color", {keys::TEXT_COLOR}, "#d9dde3");
    add_font_rows(form, "right", "middle");
    // Only a kind with a fill has an inside and an outside to choose from.
    if (is_zone)
        form.add_choice("Placement", keys::TEXT_PLACEMENT, {"Inside", "Outside"}, "inside");
}

void add_text_rows(PropertiesForm& form) {
    form.add_text("Text");
    add_font_rows(form, "left", "top");
    form.add_choice("Direction", keys::TEXT_DIRECTION, {"Auto", "RTL", "LTR"}, "auto");
}

void add_fib_rows(PropertiesForm& form, QDialogButtonBox& buttons, ThemeMode theme) {
    // Kept for the reset button below, which needs the colour that the swatch has by then.
    const ColorSwatchButton& guide =
        form.add_color("Guide color", {keys::STROKE_COLOR}, DEFAULT_LEVEL_COLOR);
    form.add_number("Line width", keys::LINE_WIDTH, LINE_WIDTH);
    form.add_line_style("Line style");
    form.add_check_box("Show guide line", keys::FIB_GUIDE_VISIBLE);
    form.add_check_box("Show level labels", keys::FIB_SHOW_TEXT);
    form.add_number("Label size", keys::FIB_TEXT_SIZE, LABEL_SIZE);
    FibLevelsEditor& levels = form.add_fib_levels("Levels", theme);

    // A button with the reset role neither accepts nor rejects, so the dialog stays open after it.
    QPushButton* reset = buttons.addButton("Reset Default", QDialogButtonBox::ResetRole);
    // Push buttons in a dialog can be pressed with Enter by default; this one is taken out of
    // that, as it replaces all the levels.
    reset->setAutoDefault(false);
    QObject::connect(reset, &QPushButton::clicked, &levels, [&levels, &guide] {
        // Takes the guide colour shown at the click, not the one at opening: with the swatch
        // changed to #ff0000, the default levels are made from #ff0000.
        levels.set_levels(default_fib_level_specs(guide.colorName()));
    });
}

void add_risk_reward_rows(PropertiesForm& form) {
    form.add_check_box("Show guide line", keys::RR_GUIDE_VISIBLE);
    form.add_target_count("TP levels");
    // BUY_COLOR and TP_COLOR share a row, as do the pairs below, so the form offers no way to give
    // the two keys of a pair different colours.
    form.add_color("Buy color", {keys::BUY_COLOR, keys::TP_COLOR}, "#22c55e");
    form.add_color("Sell color", {keys::SELL_COLOR, keys::SL_COLOR}, "#ef4444");
    form.add_color("Label color", {keys::LABEL_COLOR, keys::ENTRY_COLOR}, DEFAULT_LEVEL_COLOR);
    form.add_number("Label size", keys::RR_TEXT_SIZE, LABEL_SIZE);
}

} // namespace

bool has_properties_dialog(const DrawingShape& shape) {
    // The first test goes by the kind and the second by the shape itself, so two risk/reward
    // drawings can get different answers.
    return kind_spec(shape.kind).quick.properties && !is_auto_rr_drawing_shape(shape);
}

DrawingPropertiesDialog::DrawingPropertiesDialog(const DrawingShape& shape, ThemeMode theme,
                                                 QWidget* parent)
    : QDialog(parent), _form(new PropertiesForm(shape, this)) {
    const KindSpec& spec = kind_spec(shape.kind);
    setObjectName("drawingPropertiesDialog");
    setWindowTitle(spec.title + " Properties");
    setModal(true);

    // Given their parent last, so that the keyboard starts in the first field.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setProperty("role", "primary");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Any kind not named here gets the label rows. The button box must exist by now, since the Fib
    // rows add a button to it.
    if (shape.kind == ShapeKind::Text)
        add_text_rows(*_form);
    else if (shape.kind == ShapeKind::Fib)
        add_fib_rows(*_form, *buttons, theme);
    else if (shape.kind == ShapeKind::RiskReward)
        add_risk_reward_rows(*_form);
    else
        add_label_rows(*_form, spec.quick.fill);

    auto* layout = new QVBoxLayout(this);
    // Adding a number to empty margins adds it to all four sides, so each is 14.
    layout->setContentsMargins(QMargins() + MARGIN);
    layout->setSpacing(SPACING);
    // The form takes all the spare height. Adding the button box below also gives it the dialog as
    // its parent, which then owns it.
    layout->addWidget(_form, 1);
    layout->addWidget(buttons);

    // Each token has its light value first and its dark value second.
    setStyleSheet(fill_tokens(RULES, theme,
                              {{"background", "#ffffff", "#0f141b"},
                               {"ink", "#0f172a", "#f8fafc"},
                               {"field", "#ffffff", "rgba(255,255,255,0.05)"},
                               {"outline", "rgba(0,0,0,0.16)", "rgba(255,255,255,0.15)"}}));
    // Comes last because rows, margins and style sheet all change the size hint. A hint of 380
    // gives a height of 430, and one of 600 stays 600.
    resize(DIALOG_WIDTH, std::max(sizeHint().height(), MIN_DIALOG_HEIGHT));
}

ShapeUpdate DrawingPropertiesDialog::result_payload() const {
    return _form->result();
}

} // namespace morvane::drawings
