#include "trading/accounts/live_book.h"

namespace morvane {

std::optional<Ticket> live_row_ticket(const PositionRow& row) {
    if (row.ticket > 0)
        return row.ticket;
    return std::nullopt;
}

void LiveBook::set_positions(std::vector<PositionRow> positions) {
    _positions = std::move(positions);
    Q_EMIT positions_changed();
}

void LiveBook::set_pending_orders(std::vector<PendingOrderRow> orders, EpochMillis now) {
    _pending_orders = std::move(orders);
    _pending_orders_last_update_ms = now;
    ++_pending_orders_revision;
    Q_EMIT pending_orders_changed();
}

void LiveBook::set_account_info(TradeAccountInfo info, EpochMillis now) {
    _account_info = std::move(info);
    _account_info_last_update_ms = now;
    Q_EMIT account_info_changed();
}

void LiveBook::set_last_error(const QString& error) {
    _last_error = error;
}

void LiveBook::patch_quotes(std::vector<PositionRow> positions,
                            std::optional<TradeAccountInfo> info, EpochMillis now) {
    _positions = std::move(positions);
    if (info)
        _account_info = std::move(info);
    _last_update_ms = now;
    Q_EMIT quotes_changed();
}

void LiveBook::clear() {
    _positions.clear();
    _pending_orders.clear();
    ++_pending_orders_revision;
    _account_info.reset();
    _snapshot_account_key.clear();
    _last_error.clear();
    _last_update_ms = 0;
    _pending_orders_last_update_ms = 0;
    _account_info_last_update_ms = 0;
    Q_EMIT positions_changed();
    Q_EMIT pending_orders_changed();
    Q_EMIT account_info_changed();
}

} // namespace morvane
