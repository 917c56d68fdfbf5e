// What is known of the selected account's book: its open positions, pending orders and account
// values, as the live trades monitor last applied them and the local hints patched them. For the
// GUI thread; a worker gets copies.
#pragma once

#include "trading/model/account_selection.h"
#include "trading/model/trade_rows.h"

#include <QObject>
#include <optional>
#include <vector>

namespace morvane {

// A row's ticket, and none when it is not positive.
std::optional<Ticket> live_row_ticket(const PositionRow& row);

class LiveBook : public QObject {
    Q_OBJECT

public:
    const std::vector<PositionRow>& positions() const { return _positions; }
    const std::vector<PendingOrderRow>& pending_orders() const { return _pending_orders; }
    // Absent until the account's values have been fetched once.
    const std::optional<TradeAccountInfo>& account_info() const { return _account_info; }
    // The account of the last applied snapshot; empty for none.
    const MonitorAccountKey& snapshot_account_key() const { return _snapshot_account_key; }
    const QString& last_error() const { return _last_error; }

    EpochMillis last_update_ms() const { return _last_update_ms; }
    EpochMillis pending_orders_last_update_ms() const { return _pending_orders_last_update_ms; }
    EpochMillis account_info_last_update_ms() const { return _account_info_last_update_ms; }
    // Changes whenever the pending orders are set or cleared.
    std::uint64_t pending_orders_revision() const { return _pending_orders_revision; }

    // Each emits its signal.
    void set_positions(std::vector<PositionRow> positions);
    void set_snapshot_account_key(const MonitorAccountKey& key) { _snapshot_account_key = key; }
    void set_pending_orders(std::vector<PendingOrderRow> orders, EpochMillis now);
    void set_account_info(TradeAccountInfo info, EpochMillis now);
    void set_last_error(const QString& error);
    void set_last_update_ms(EpochMillis now) { _last_update_ms = now; }
    // Only the quotes moved: the rows keep their order and number.
    void patch_quotes(std::vector<PositionRow> positions, std::optional<TradeAccountInfo> info,
                      EpochMillis now);
    // For those that redraw from the book: after every applied poll and every local hint.
    void notify_changed() { Q_EMIT changed(); }
    // Everything back to nothing.
    void clear();

Q_SIGNALS:
    void positions_changed();
    void pending_orders_changed();
    void account_info_changed();
    // Only profits and prices moved.
    void quotes_changed();
    void changed();

private:
    std::vector<PositionRow> _positions;
    std::vector<PendingOrderRow> _pending_orders;
    std::optional<TradeAccountInfo> _account_info;
    MonitorAccountKey _snapshot_account_key;
    QString _last_error;
    EpochMillis _last_update_ms = 0;
    EpochMillis _pending_orders_last_update_ms = 0;
    EpochMillis _account_info_last_update_ms = 0;
    std::uint64_t _pending_orders_revision = 0;
};

} // namespace morvane
