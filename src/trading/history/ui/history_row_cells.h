// The cells of Trade History's rows as the table's items hold them: each row's looks worked out
// from its trade, and put into the items, changing only what differs.
#pragma once

#include "trading/history/history_table.h"

#include <QString>
#include <QTimeZone>
#include <QVariant>
#include <array>
#include <cstdint>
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
        bool operator==(const Look&) const = default;
    };

    // The texts of a trade's row, which cost the most of its looks. A row keeps them, so that a
    // new theme, which changes only colours, makes none of them again, and a new zone only the
    // times.
    struct Texts {
        std::vector<QString> cells; // Column by column.
        QString risk_tip;
        QString comment_tip;
        bool expanded = false;
        // The columns and the zone they were made for, as `begin` numbers them.
        std::uint64_t columns = 0;
        std::uint64_t zone = 0;
    };

    // Once a redraw: what every row's looks depend on besides its own trade.
    void begin(const std::vector<HistoryColumn>& columns, bool light, const QString& zone_id);
    // Brings the texts of the trade's row up to date: all of them when they were made for other
    // columns or for another trade, the times for another zone, and the partial count for the
    // trade's other showing.
    void update_texts(Texts& texts, const HistoryRow& trade, bool expanded) const;
    // The cells of a trade's row, or of one of its partial closes, from the trade's texts as
    // `update_texts` gave them; valid until the next call.
    const std::vector<Look>& trade_row(const HistoryRow& trade, const Texts& texts);
    const std::vector<Look>& partial_row(const HistoryRow& trade, std::size_t index,
                                         const Texts& trade_texts);

    // Puts the look into the cell, whose item answers from it. Answers what changed: nothing,
    // only the looks, or the text or font, which the column fit measures. The table is not told:
    // the caller announces the cells it wrote.
    enum class Change { None, Looks, Measured };
    static Change put(QTableWidget& table, int row, int column, const Look& look);

private:
    void _reset();

    std::vector<HistoryColumn> _columns;
    QString _zone_key; // The zone asked for, and the system's, which "system" stands for.
    std::uint64_t _columns_version = 0;
    std::uint64_t _zone_version = 0;
    bool _light = false;
    std::array<QVariant, 4> _fonts; // Plain, italic, bold and bold italic.
    QTimeZone _time_zone;
    std::vector<Look> _looks;
    // The last stop-loss and take-profit tooltips wrapped: most trades share theirs.
    std::array<std::pair<QString, QString>, 2> _level_tips;
};

} // namespace morvane
