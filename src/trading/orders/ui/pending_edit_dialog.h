// Edits a pending order's entry, stop-loss and take-profit. Save hands the values on when all three
// can be read, else warns; either way the dialog then ends.
#pragma once

#include "trading/orders/pending/pending_order_book.h"
#include "trading/orders/pending/pending_order_edits.h"

#include <QDialog>
#include <functional>

class QLineEdit;

namespace morvane {

class PendingEditDialog : public QDialog {
    Q_OBJECT

public:
    using Saved = std::function<void(const PendingEditValues& values)>;

    PendingEditDialog(const PendingOrderBookRow& row, Saved saved, QWidget* parent = nullptr);

    QLineEdit& entry_field() const { return *_entry; }
    QLineEdit& sl_field() const { return *_sl; }
    // Presses Save.
    void save();

private:
    Saved _saved;
    QLineEdit* _entry = nullptr;
    QLineEdit* _sl = nullptr;
    QLineEdit* _tp = nullptr;
};

} // namespace morvane
