// An edit of a pending order's entry and levels from the Pendings window: sent at once on a worker,
// and kept in the order's record only once the account has taken it. The order's volume never
// changes here.
#pragma once

#include "trading/orders/order_entry_ports.h"
#include "trading/orders/pending/pending_order_book.h"

#include <QObject>
#include <functional>

namespace morvane {

class Clock;
class PendingOrderLineSync;
class StatusMessages;
class Workers;

struct PendingEditValues {
    double entry = 0;
    std::optional<double> sl; // None: cleared.
    std::optional<double> tp;
};

// The dialog's three texts, trimmed: the entry is required, the levels may be empty, and each that
// is given must be a finite number above 0. None when any is not.
std::optional<PendingEditValues> parse_pending_edit(const QString& entry, const QString& sl,
                                                    const QString& tp);

class PendingOrderEdits : public QObject {
    Q_OBJECT

public:
    static constexpr Millis IGNORE_AFTER_EDIT{1200};

    struct Parts {
        const Clock& clock;
        Workers& workers;
        StatusMessages& status;
        PendingOrderStates& pending;
        // The current account's key; empty while none.
        std::function<QString()> account_key;
    };
    explicit PendingOrderEdits(Parts parts, QObject* parent = nullptr);

    void set_account_source(OrderAccountSource* source) { _account = source; }
    void set_lines(PendingOrderLineSync* lines) { _lines = lines; }
    void set_follow_up(OrderFollowUp* follow_up) { _follow_up = follow_up; }

    // The row as the window showed it.
    void request_edit(const PendingOrderBookRow& row, const PendingEditValues& values);
    bool in_flight(const QString& client_tag) const { return _p.pending.is_modifying(client_tag); }

Q_SIGNALS:
    // A record that the book shows has changed.
    void book_changed();

private:
    QString _tag_for(const PendingOrderBookRow& row) const;

    Parts _p;
    OrderAccountSource* _account = nullptr;
    PendingOrderLineSync* _lines = nullptr;
    OrderFollowUp* _follow_up = nullptr;
};

} // namespace morvane
