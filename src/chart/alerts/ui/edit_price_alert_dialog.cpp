/*
 * Builds the form from an alert record and turns its fields back into one. The constructor fills
 * the widgets from the record that it also copies into _alert. result_payload() lays the values of
 * the fields over that copy, so the id and the symbol pass through unchanged, and changes() takes
 * the editable values from that result. Both read the widgets at the moment of the call, so the
 * price is settled only once accept() has run.
 */
#include "chart/alerts/ui/edit_price_alert_dialog.h"

#include "base/theming/ui/better_combo_box.h"
#include "base/theming/ui/form_widgets.h"
#include "chart/alerts/alert_texts.h"
#include "chart/alerts/ui/dialog_parts.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace morvane {
namespace {

using namespace alert_ui;

constexpr QSize INITIAL_SIZE{520, 220};
constexpr double MAX_PRICE = 1e9;
constexpr double PRICE_STEP = 0.01;
constexpr int LABEL_SPACING = 16;
constexpr int FIELD_SPACING = 10;

QDoubleSpinBox* make_price_field() {
    auto* field = new QDoubleSpinBox;
    // The C locale keeps the decimal separator a dot, whatever the system's own locale uses.
    field->setLocale(QLocale::c());
    field->setDecimals(PRICE_DECIMALS);
    // The field clamps what it is given to this range, so setValue(2e9) would show 1e9.
    field->setRange(0.0, MAX_PRICE);
    field->setSingleStep(PRICE_STEP);
    // Without tracking, value() keeps the old number while digits are typed, until Enter, a loss
    // of focus or interpretText().
    field->setKeyboardTracking(false);
    return field;
}

QComboBox* make_condition_field() {
    auto* field = new BetterComboBox;
    // The label is what the user reads, and the name is the item's data. The constructor and
    // result_payload() look conditions up by that name, so the order here can change freely.
    for (const AlertCondition condition :
         {AlertCondition::cross, AlertCondition::cross_up, AlertCondition::cross_down})
        field->addItem(alert_condition_label(condition), alert_condition_name(condition));
    return field;
}

} // namespace

EditPriceAlertDialog::EditPriceAlertDialog(const PriceAlertRecord& alert,
                                           const SuggestedPrices& prices, QWidget* parent)
    : QDialog(parent),
      _alert(alert),
      _price(make_price_field()),
      _condition(make_condition_field()),
      _active(new QCheckBox("Active")),
      _one_shot(new QCheckBox("One-shot (auto-disable)")),
      _sync_all_charts(new QCheckBox("Sync across charts (same symbol)")),
      _note(new QLineEdit(alert.note)) {
    const bool is_new = alert.id == 0;
    setWindowTitle(is_new ? "New Alert" : "Edit Alert");

    // With the crosshair at 101.5 and a last price of 100, a new alert opens at 101.5; without a
    // crosshair it opens at 100, and with neither at 0. A stored alert keeps its own price.
    _price->setValue(is_new ? prices.crosshair.value_or(prices.last.value_or(0.0)) : alert.price);
    _price->selectAll(); // so that typing replaces it
    _condition->setCurrentIndex(_condition->findData(alert_condition_name(alert.condition)));
    _active->setChecked(alert.is_active);
    _one_shot->setChecked(alert.is_one_shot);
    _sync_all_charts->setChecked(alert.sync_all_charts);
    _note->setObjectName("note");
    _note->setPlaceholderText("Optional note (e.g., 'breakout')");

    QPushButton* cancel = make_wide_button("Cancel");
    QPushButton* save = make_wide_button("Save");
    save->setProperty("role", "primary");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);

    QVBoxLayout* layout = make_dialog_layout(*this);
    layout->addWidget(make_hint("An alert triggers when price crosses your level. "
                                "One-shot alerts auto-disable after firing."));
    layout->addLayout(_make_form(prices));
    layout->addStretch();
    layout->addLayout(make_row({nullptr, cancel, save}));
    save->setDefault(true);
    // Takes the larger value in each direction: a size hint of 480 by 260 gives 520 by 260, so
    // large fonts do not squeeze the form.
    resize(INITIAL_SIZE.expandedTo(sizeHint()));
}

PriceAlertRecord EditPriceAlertDialog::result_payload() const {
    PriceAlertRecord alert = _alert;
    alert.price = _price->value();
    alert.condition = alert_condition_from_name(_condition->currentData().toString());
    alert.is_active = _active->isChecked();
    alert.is_one_shot = _one_shot->isChecked();
    alert.sync_all_charts = _sync_all_charts->isChecked();
    alert.note = _note->text();
    return alert;
}

PriceAlertChanges EditPriceAlertDialog::changes() const {
    const PriceAlertRecord alert = result_payload();
    return {.price = alert.price,
            .condition = alert.condition,
            .is_active = alert.is_active,
            .is_one_shot = alert.is_one_shot,
            .note = alert.note,
            .sync_all_charts = alert.sync_all_charts};
}

// The base call raises accepted, whose handlers read the price, so the typed text has to be
// interpreted before it.
void EditPriceAlertDialog::accept() {
    _price->interpretText(); // A price that is still being typed counts too.
    QDialog::accept();
}

QFormLayout* EditPriceAlertDialog::_make_form(const SuggestedPrices& prices) {
    auto* symbol = new QLabel(_alert.symbol);
    // Otherwise the label guesses the format, and a symbol that looks like markup would be drawn
    // as rich text.
    symbol->setTextFormat(Qt::PlainText);
    symbol->setProperty("role", "sectionTitle");

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setHorizontalSpacing(LABEL_SPACING);
    form->setVerticalSpacing(FIELD_SPACING);
    form->addRow("Symbol", symbol);
    form->addRow("Price", _price);
    form->addRow(QString(),
                 make_row({_make_price_button("Use last", prices.last),
                           _make_price_button("Use crosshair", prices.crosshair), nullptr}));
    form->addRow("Condition", _condition);
    form->addRow("Options", make_row({_active, _one_shot, _sync_all_charts, nullptr}));
    form->addRow("Note", _note);
    return form;
}

// A price that is not known leaves its button visible but disabled and unconnected. The handler
// holds a copy, so it offers the price given when the dialog opened, not a later one.
QPushButton* EditPriceAlertDialog::_make_price_button(const QString& text,
                                                      std::optional<double> price) {
    QPushButton* button = make_wide_button(text);
    button->setEnabled(price.has_value());
    if (price)
        connect(button, &QPushButton::clicked, this, [this, price] { _price->setValue(*price); });
    return button;
}

} // namespace morvane
