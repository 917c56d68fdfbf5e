// The lines by which positions and pending orders stand on a chart, built from their records.
#pragma once

#include "chart/drawings/model/payload.h"
#include "trading/lines/trade_line_texts.h"

#include <QList>
#include <set>

namespace morvane {

// What the lines of one position on one chart know of it.
struct PositionLineRecord {
    QString uid;
    Ticket ticket = 0;
    QString account_key; // Empty when none.
    QString symbol;      // Upper case.
    std::optional<Side> side;
    std::optional<double> volume;
    double entry = 0;
    std::optional<double> profit = 0.0;
    LineSymbolMath math;

    MoneyBasis basis() const { return {symbol, entry, side, volume, math}; }
    bool operator==(const PositionLineRecord&) const = default;
};

// A pending order as its lines show it: the order entry's record with the live row beneath it.
struct PendingLineRow {
    QString client_tag;
    int chart_id = 0; // 0: on every chart of its symbol.
    QString symbol;
    QString order_kind; // Lower case, such as "buy_limit".
    std::optional<Side> side;
    std::optional<double> volume;
    double price = 0;
    std::optional<double> sl;
    std::optional<double> tp;
    QString account_key;
    Ticket order_ticket = 0;
    QString state; // "draft" when empty.
    bool locked = false;
    LineSymbolMath math;

    MoneyBasis basis() const { return {symbol, price, side, volume, math}; }
    bool operator==(const PendingLineRow&) const = default;
};

struct TradeLineLook {
    ThemeMode theme = ThemeMode::Dark;
    bool entry_badges = true;
    SymbolSpecLookup demo_specs;
};

// The entry line, then the stop and the target when they are drawn; none for a record without a
// ticket, entry or symbol.
drawings::ShapeList position_line_shapes(int chart_id, const PositionLineRecord& record,
                                         std::optional<double> sl, std::optional<double> tp,
                                         const TradeLineLook& look);
// The order line, then its stop and target; a draft has its order line only.
drawings::ShapeList pending_line_shapes(int chart_id, const PendingLineRow& row,
                                        const TradeLineLook& look);

// The running profit of an entry line, when badges are on and the profit is known.
std::optional<AmountBadge> entry_profit_badge(const PositionLineRecord& record,
                                              const TradeLineLook& look);

QString position_line_id(const QString& uid, const QString& role);

} // namespace morvane
