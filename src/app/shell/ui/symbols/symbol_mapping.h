// Lets the user say what the selected remote or broker account's broker calls a symbol.
#pragma once

#include <QObject>

class QWidget;

namespace morvane {

class StatusMessages;
class SymbolAccount;

class SymbolMapping : public QObject {
    Q_OBJECT

public:
    explicit SymbolMapping(StatusMessages& status) : _status(status) {}

    // Call it again whenever another account is selected. Null for none.
    void set_account(SymbolAccount* account);

    // False for the data-only source and for demo accounts, which use our own names.
    bool applies() const;
    // Empty for a symbol that is not mapped.
    QString broker_symbol(const QString& system_symbol) const;
    // Asks in a modal dialog.
    void edit(const QString& system_symbol, QWidget& parent);

Q_SIGNALS:
    // A mapping was edited, or the account is another one.
    void changed();
    // Only after an edit: the account's trades now belong to other charts.
    void edited();

private:
    StatusMessages& _status;
    SymbolAccount* _account = nullptr;
};

} // namespace morvane
