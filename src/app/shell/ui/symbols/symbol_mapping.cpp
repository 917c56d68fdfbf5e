/*
 * Asks the user what a broker calls a symbol and hands the answer to the current account to be
 * saved. Whether a mapping applies is asked of the account on each call, so no copy of its state
 * is kept here. An edit runs the modal dialog, checks the account again and saves; listeners are
 * told only if the save succeeded.
 */
#include "app/shell/ui/symbols/symbol_mapping.h"

#include "app/shell/symbols/symbol_account.h"
#include "base/core/status_messages.h"
#include "base/core/text.h"

#include <QInputDialog>
#include <QLabel>
#include <optional>

namespace morvane {
namespace {

// Gives nullopt for a cancelled dialog but an empty string for a confirmed empty field, which
// edit() still passes on to the account.
std::optional<QString> ask_broker_symbol(QWidget& parent, const SelectedTradeAccount& account,
                                         const QString& system_symbol, const QString& current) {
    QInputDialog dialog(&parent);
    dialog.setWindowTitle("Broker Symbol Mapping");
    dialog.setLabelText(format_text(
        "Broker symbol for {} on this {}:\nLeave empty to use the Morvane symbol name.",
        system_symbol, account.is_broker() ? "broker gateway account" : "remote account"));
    // Comes after setLabelText, which creates the label. Without plain text, QLabel would guess
    // the format, and a symbol with markup characters could be shown as rich text.
    dialog.findChild<QLabel*>()->setTextFormat(Qt::PlainText);
    dialog.setTextValue(text_or(current, system_symbol));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

} // namespace

void SymbolMapping::set_account(SymbolAccount* account) {
    _account = account;
    Q_EMIT changed();
}

bool SymbolMapping::applies() const {
    return _account && _account->selection().requires_proxy();
}

QString SymbolMapping::broker_symbol(const QString& system_symbol) const {
    return applies() ? _account->broker_symbol(system_symbol) : QString();
}

void SymbolMapping::edit(const QString& system_symbol, QWidget& parent) {
    if (!applies())
        return;
    // A copy, since the account object may show another selection after the dialog. If it was
    // opened for one account and another is selected by then, the keys differ and the answer is
    // dropped.
    const SelectedTradeAccount asked = _account->selection();
    const auto entered =
        ask_broker_symbol(parent, asked, system_symbol, broker_symbol(system_symbol));
    // The selection may have moved on while the dialog was open.
    if (!entered || !applies() || _account->selection().key != asked.key)
        return;

    const Result<QString> saved = _account->set_broker_symbol(system_symbol, *entered);
    if (!saved) {
        _status.show_error("The broker symbol could not be saved: " + saved.error().message);
        return;
    }
    Q_EMIT changed();
    Q_EMIT edited();
    _status.show_success(
        saved->isEmpty() ? format_text("Cleared broker symbol mapping for {}.", system_symbol)
                         : format_text("Mapped {} to broker symbol {}.", system_symbol, *saved));
}

} // namespace morvane
