/*
 * Lets the user pick three colours, which live in the buttons alone: `_show` fills them and
 * `values` reads them. No signal reports an edit, so the choice is read from outside through
 * `values`. Reset only refills the buttons and leaves the dialog open, so Cancel can still follow
 * it.
 */
#include "app/preferences/ui/settings/chart_properties_dialog.h"

#include "app/preferences/ui/form_parts.h"
#include "app/preferences/ui/settings/color_button.h"
#include "app/preferences/ui/settings/settings_style.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>

namespace morvane {
namespace {

constexpr int MINIMUM_WIDTH = 420;
constexpr int MARGIN = 16;
constexpr int SPACING = 12;

ColorButton* add_color_row(QFormLayout& form, const QString& label) {
    auto* button = new ColorButton("Select color", ColorButton::Size::Large);
    auto* caption = new QLabel(label);
    // A form would leave the caption above the middle of so tall a row.
    caption->setMinimumHeight(button->minimumHeight());
    form.addRow(caption, button);
    return button;
}

} // namespace

ChartPropertiesDialog::ChartPropertiesDialog(ThemeMode theme, const PanelColors& initial,
                                             const PanelColors& defaults, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle("Chart Properties");
    setModal(true);
    setMinimumWidth(MINIMUM_WIDTH);
    setStyleSheet(chart_properties_style(theme));

    auto* note = new QLabel("Customize this chart only (does not affect other charts).");
    note->setWordWrap(true);

    QFormLayout* form = make_form(DIALOG_SPACING);
    form->setHorizontalSpacing(MARGIN);
    _background = add_color_row(*form, "Background");
    _up = add_color_row(*form, "Bull candle");
    _down = add_color_row(*form, "Bear candle");
    _show(initial);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setProperty("role", "primary");
    // A button with this role sets off neither `accepted` nor `rejected`, so it needs a connection
    // of its own.
    QPushButton* reset = buttons->addButton("Reset", QDialogButtonBox::ResetRole);
    connect(reset, &QPushButton::clicked, this, [this, defaults] { _show(defaults); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    QVBoxLayout* column = make_column(*this, MARGIN, SPACING);
    column->addWidget(note);
    // The form was made without a parent; adding it to the dialog's layout gives its captions and
    // buttons to the dialog, which then deletes them.
    column->addLayout(form, 1);
    column->addWidget(buttons);
    // A key that presses the focused button then acts on OK, not on a colour. The box must be in
    // the dialog already, because a hidden window remembers the focus through its parents.
    buttons->button(QDialogButtonBox::Ok)->setFocus();
}

// Gives the colours as edited even after Cancel, so the caller has to check how the dialog ended.
PanelColors ChartPropertiesDialog::values() const {
    return {.background = _background->color(), .up = _up->color(), .down = _down->color()};
}

void ChartPropertiesDialog::_show(const PanelColors& colors) {
    _background->set_color(colors.background);
    _up->set_color(colors.up);
    _down->set_color(colors.down);
}

} // namespace morvane
