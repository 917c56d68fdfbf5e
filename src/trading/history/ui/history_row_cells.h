// The cells of Trade History's rows as the table's items hold them: each row's looks worked out
// from its trade, and put into the items, changing only what differs.
#pragma once

#include "trading/history/history_table.h"

#include <QString>
#include <QTimeZone>
#include <QVariant>
#include <array>
#include <utility>
#include <vector>

class QTableWidget;

namespace morvane {

class HistoryRowCells {
public:
    // What one cell shows, role by role, as its item is to hold it.
    struct Look {
        QString text;
        bool centred = true;
        QVariant foreground;
        QVariant background;
        QVariant font;
        QVariant tool_tip;
        QVariant tag;
    };

    // Once a redraw: what every row's looks depend on besides its own trade.
    void begin(const std::vector<HistoryColumn>& columns, bool light, const QString& zone_id);
    // The cells of a trade's row, or of one of its partial closes, valid until the next call.
    const std::vector<Look>& trade_row(const HistoryRow& trade, bool expanded);
    const std::vector<Look>& partial_row(const HistoryRow& trade, std::size_t index);

    enum class Change { None, Looks, Measured };
    static Change put(QTableWidget& table, int row, int column, const Look& look);

private:
    void _reset();

    std::vector<HistoryColumn> _columns;
    bool _light = false;
    std::array<QVariant, 4> _fonts; // Plain, italic, bold and bold italic.
    QTimeZone _time_zone;
    std::vector<Look> _looks;
    // The last stop-loss and take-profit tooltips wrapped: most trades share theirs.
    std::array<std::pair<QString, QString>, 2> _level_tips;
};

} // namespace morvane
