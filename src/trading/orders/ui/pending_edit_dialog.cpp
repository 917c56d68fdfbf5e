/*
 * Lets the user change the three prices of one pending order and gives them to a callback. The
 * constructor shows symbol, type and volume as plain labels and fills the three price fields from
 * the row, leaving a field empty where there is no price. Save parses the texts of all three
 * together, so the callback gets a complete set of values or is not called.
 */
#include "trading/orders/ui/pending_edit_dialog.h"

#include "base/theming/ui/form_widgets.h"
#include "trading/accounts/trade_texts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QVBoxLayout>

namespace morvane {
namespace {

QLabel* read_only(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Without a value the text stays empty, which lets the placeholder show.
QLineEdit* price_field(std::optional<double> value, const QString& placeholder) {
    auto* field = new QLineEdit(value ? format_trade_price_text(value) : QString());
    field->setPlaceholderText(placeholder);
    return field;
}

} // namespace

PendingEditDialog::PendingEditDialog(const PendingOrderBookRow& row, Saved saved, QWidget* parent)
    : QDialog(parent), _saved(std::move(saved)) {
    setWindowTitle(QString("Edit Pending #%1").arg(row.ticket));
    setModal(true);
    setFixedWidth(420);
    QVBoxLayout* column = make_column(*this, DIALOG_MARGIN, DIALOG_SPACING);

    auto* form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(8);
    form->addRow("Symbol", read_only(row.symbol.isEmpty() ? QString("-") : row.symbol));
    form->addRow("Type", read_only(pending_order_kind_label(row.kind)));
    form->addRow("Volume", read_only(format_trade_price_text(row.volume)));
    // A price of 0 or less counts as no entry price, so the user sees "Entry price" instead of a
    // zero.
    _entry = price_field(row.price > 0 ? std::optional(row.price) : std::nullopt, "Entry price");
    _sl = price_field(row.sl, "Optional");
    _tp = price_field(row.tp, "Optional");
    form->addRow("Entry", _entry);
    form->addRow("SL", _sl);
    form->addRow("TP", _tp);
    column->addLayout(form);
    column->addWidget(make_hint("Leave SL / TP empty to clear them."));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &PendingEditDialog::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    adjustSize();
}

void PendingEditDialog::save() {
    const auto values = parse_pending_edit(_entry->text(), _sl->text(), _tp->text());
    if (!values) {
        // The box hangs on the dialog's parent where there is one, because open() returns at once
        // and the dialog is closed while the box still shows. It deletes itself when closed.
        auto* box = new QMessageBox(
            QMessageBox::Warning, "Pending Orders",
            "Please enter valid numeric prices. Entry is required, SL/TP are optional.",
            QMessageBox::Ok, parentWidget() ? parentWidget() : this);
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        reject();
        return;
    }
    // The dialog is closed before the callback runs, so whatever the callback opens does not come
    // up over it.
    accept();
    if (_saved)
        _saved(*values);
}

} // namespace morvane
