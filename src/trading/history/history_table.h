// What the trade history's table shows: its columns, the text and sort value of every cell, the
// order of the rows, and the summary line beneath. Plain values, for the window to lay out.
#pragma once

#include "trading/history/trade_history.h"

#include <QStringList>
#include <QTimeZone>
#include <optional>
#include <vector>

namespace morvane {

struct HistoryColumn {
    QString key;
    QString header;
    bool centred = true;
};

// The Broker Open and Broker Close columns are there only for a broker account.
std::vector<HistoryColumn> trade_history_columns(bool broker);
int trade_history_column_index(const std::vector<HistoryColumn>& columns, const QString& key);

struct HistorySort {
    QString key;
    bool ascending = true;
    bool operator==(const HistorySort&) const = default;
};

// A click on a header: the key moves to the front, a known one with its direction flipped; with
// Ctrl it leaves the list.
void click_trade_history_sort(std::vector<HistorySort>& sorts, const QString& key, bool ctrl);
// Newest opening first without a sort; equal rows keep their order.
std::vector<const HistoryRow*> sorted_trade_history_rows(const std::vector<HistoryRow>& rows,
                                                         const std::vector<HistorySort>& sorts);
// Each header with " ▲<n>" or " ▼<n>" for the n-th sort entry.
QStringList trade_history_header_labels(const std::vector<HistoryColumn>& columns,
                                        const std::vector<HistorySort>& sorts);
// "Symbol ASC > P/L DESC"; empty without a sort.
QString trade_history_sort_text(const std::vector<HistoryColumn>& columns,
                                const std::vector<HistorySort>& sorts);

// "-" for 0 or what is no number; up to 10 decimals.
QString trade_history_number_text(double value);
// The status key, "tp", "sl" or "manual", and its label.
std::pair<QString, QString> trade_history_status(DealReason status);
// The record that the risk texts of the trade tables read.
Json trade_history_risk_record(const ClosedTradeRow& trade);
// The text of a trade row's cell; the time texts are given in the user's zone.
QString trade_history_cell_text(const HistoryRow& row, const QString& key, bool expanded,
                                const QString& zone_id);

// The texts of a trade row's cells, column by column, as trade_history_cell_text gives them, with
// the risk figures that several columns share worked out once.
struct HistoryRowTexts {
    std::vector<QString> cells;
    Json risk_record; // As trade_history_risk_record gives it, for the risk columns' tooltip.
};
// The times are given in `zone`, resolved once for all the rows: an invalid one is the system's.
HistoryRowTexts trade_history_row_texts(const HistoryRow& row,
                                        const std::vector<HistoryColumn>& columns, bool expanded,
                                        const QTimeZone& zone);

struct HistorySummary {
    int trades = 0;
    double price_total = 0;
    double swap_total = 0;
    double commission_total = 0;
    double net_total = 0;
    int wins = 0;
    int losses = 0;
    int partials_total = 0;
    double win_rate = 0;
    QString text;
};
HistorySummary trade_history_summary(const std::vector<const HistoryRow*>& rows);
QString trade_history_net_color(double net, bool light);

} // namespace morvane
