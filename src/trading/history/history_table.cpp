/*
 * Supplies a history table with its columns, sort order, cell texts and summary, all worked out
 * from HistoryRow values without any widget. Column keys tie the parts together: the column list
 * names them, sort entries refer to them, and the sorting and text functions branch on them.
 * Sorting works on raw values, not on the displayed text, and returns pointers into the caller's
 * rows, which the summary can then take. Risk columns go through a small JSON record built from
 * the trade.
 */
#include "trading/history/history_table.h"

#include "base/core/numbers.h"
#include "trading/accounts/trade_texts.h"

#include <QVariant>
#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace morvane {
namespace {

// Nets within this distance of zero are neither a win nor a loss, which hides rounding in the
// sums.
constexpr double NET_EPSILON = 1e-9;

using SortValue = std::variant<double, QString>;

// A given key yields the same alternative, number or text, for every row; comparing variants of
// different alternatives would order them by type instead. Texts are lowered so that case does not
// matter, and a key not listed here sorts by comment.
SortValue sort_value(const HistoryRow& row, const QString& key) {
    const ClosedTradeRow& t = row.trade;
    if (key == "id"_L1)
        return double(t.position);
    if (key == "symbol"_L1)
        return t.symbol.trimmed().toLower();
    if (key == "side"_L1)
        return side_name(t.side);
    if (key == "volume"_L1)
        return t.volume;
    if (key == "entry_price"_L1)
        return t.entry_price;
    if (key == "exit_price"_L1)
        return t.exit_price;
    if (key == "swap"_L1)
        return t.swap;
    if (key == "commission"_L1)
        return t.commission;
    if (key == "profit"_L1)
        return t.profit;
    if (key == "mm_price_risk"_L1 || key == "mm_spread_risk"_L1) {
        // Rows without risk components sort as 0.
        const auto parts = trade_mm_risk_components(trade_history_risk_record(t));
        return parts ? (key == "mm_price_risk"_L1 ? parts->price : parts->spread) : 0.0;
    }
    if (key == "mm_risk"_L1)
        return t.risk_actual;
    if (key == "mm_calc_ms"_L1)
        return t.risk_calculation_ms;
    // Sorts by the label the user sees, not by the enum's number.
    if (key == "status"_L1)
        return trade_history_status(t.status).second.toLower();
    if (key == "partial_count"_L1)
        return double(t.partials.size());
    // The histogram columns sort by their count, though the cell shows a text.
    if (key == "sl_histogram"_L1)
        return double(row.levels.sl.count);
    if (key == "tp_histogram"_L1)
        return double(row.levels.tp.count);
    if (key == "open_time"_L1)
        return double(t.open_time_msc);
    if (key == "close_time"_L1)
        return double(t.close_time_msc);
    if (key == "open_time_broker_text"_L1)
        return row.open_time_broker_text.trimmed().toLower();
    if (key == "close_time_broker_text"_L1)
        return row.close_time_broker_text.trimmed().toLower();
    return t.comment.trimmed().toLower();
}

QString money(double value) {
    return format_trade_table_money_text(value);
}

// A text of blanks alone counts as empty; any other is returned untrimmed.
QString or_dash(const QString& text) {
    return text.trimmed().isEmpty() ? QString("-") : text;
}

QString text_or_zero(const QString& text) {
    return text.trimmed().isEmpty() ? QString("(0)") : text;
}

// The component of the money management's risk that a column shows; empty for other columns.
QString risk_part(const QString& key) {
    if (key == "mm_price_risk"_L1)
        return "price";
    if (key == "mm_spread_risk"_L1)
        return "spread";
    return key == "mm_risk"_L1 ? QString("total") : QString();
}

} // namespace

// A new key needs a branch in both sort_value and trade_history_cell_text, or the column will sort
// by and show the comment.
std::vector<HistoryColumn> trade_history_columns(bool broker) {
    std::vector<HistoryColumn> columns{{"id", "ID"},
                                       {"symbol", "Symbol", false},
                                       {"side", "Side"},
                                       {"volume", "Volume"},
                                       {"entry_price", "Entry"},
                                       {"exit_price", "Exit"},
                                       {"swap", "Swap"},
                                       {"commission", "Comm"},
                                       {"profit", "P/L"},
                                       {"mm_price_risk", "Price Risk"},
                                       {"mm_spread_risk", "Spread Risk"},
                                       {"mm_risk", "Total"},
                                       {"mm_calc_ms", "Calc"},
                                       {"status", "Status"},
                                       {"partial_count", "Partials"},
                                       {"sl_histogram", "SL Histogram", false},
                                       {"tp_histogram", "TP Histogram", false},
                                       {"open_time", "Open Time", false},
                                       {"close_time", "Close Time", false}};
    // Added before the comment so that the comment remains the last column.
    if (broker) {
        columns.push_back({"open_time_broker_text", "Broker Open", false});
        columns.push_back({"close_time_broker_text", "Broker Close", false});
    }
    columns.push_back({"comment", "Comment", false});
    return columns;
}

int trade_history_column_index(const std::vector<HistoryColumn>& columns, const QString& key) {
    const auto found = std::ranges::find(columns, key, &HistoryColumn::key);
    return found == columns.end() ? -1 : static_cast<int>(found - columns.begin());
}

// A plain click makes the column the first sort key and pushes the others back: with symbol
// sorted, clicking profit gives profit, symbol, both ascending, and clicking it again turns profit
// to descending. A Ctrl click only removes a key and does nothing for a column that is not sorted.
void click_trade_history_sort(std::vector<HistorySort>& sorts, const QString& key, bool ctrl) {
    const auto found = std::ranges::find(sorts, key, &HistorySort::key);
    if (ctrl) {
        if (found != sorts.end())
            sorts.erase(found);
        return;
    }
    HistorySort entry{key, true};
    if (found != sorts.end()) {
        // Read before the erase, which invalidates the iterator.
        entry.ascending = !found->ascending;
        sorts.erase(found);
    }
    sorts.insert(sorts.begin(), entry);
}

// The pointers refer to the caller's vector, so they hold only while it lives and its elements
// stay in place.
std::vector<const HistoryRow*> sorted_trade_history_rows(const std::vector<HistoryRow>& rows,
                                                         const std::vector<HistorySort>& given) {
    // With no sort chosen, the newest opening comes first.
    const std::vector<HistorySort> sorts =
        given.empty() ? std::vector<HistorySort>{{"open_time", false}} : given;
    // Each row's values are worked out once, not at every comparison: a risk column's value is
    // read from the row's money management record.
    std::vector<std::vector<SortValue>> values(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        values[i].reserve(sorts.size());
        for (const HistorySort& sort : sorts)
            values[i].push_back(sort_value(rows[i], sort.key));
    }
    // Indexes are sorted instead of rows, because each one leads to both the row and its
    // precomputed values.
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
        for (std::size_t k = 0; k < sorts.size(); ++k) {
            const SortValue& left = values[a][k];
            const SortValue& right = values[b][k];
            // Equal values pass the decision on to the next sort key.
            if (left == right)
                continue;
            // Descending swaps the operands; negating the result would also call equal values
            // ordered, which sorting does not allow.
            return sorts[k].ascending ? left < right : right < left;
        }
        // Rows equal in every key keep their loaded order, thanks to the stable sort.
        return false;
    });
    std::vector<const HistoryRow*> sorted;
    sorted.reserve(rows.size());
    for (const std::size_t i : order)
        sorted.push_back(&rows[i]);
    return sorted;
}

QStringList trade_history_header_labels(const std::vector<HistoryColumn>& columns,
                                        const std::vector<HistorySort>& sorts) {
    QStringList labels;
    for (const HistoryColumn& column : columns) {
        QString label = column.header;
        const auto found = std::ranges::find(sorts, column.key, &HistorySort::key);
        if (found != sorts.end()) {
            // The number is the key's rank among the sorts, counted from 1: a symbol column sorted
            // second and descending reads "Symbol ▼2".
            label += QString(found->ascending ? " ▲%1" : " ▼%1").arg(found - sorts.begin() + 1);
        }
        labels << label;
    }
    return labels;
}

// Gives texts such as "P/L DESC > Symbol ASC". A sort may name a column that is not in the list,
// such as a broker time for another account, and then its key is shown.
QString trade_history_sort_text(const std::vector<HistoryColumn>& columns,
                                const std::vector<HistorySort>& sorts) {
    QStringList parts;
    for (const HistorySort& sort : sorts) {
        const int index = trade_history_column_index(columns, sort.key);
        const QString label = index >= 0 ? columns[std::size_t(index)].header : sort.key;
        parts << label + (sort.ascending ? " ASC" : " DESC");
    }
    return parts.join(" > ");
}

// Zero shows as a dash because the rows use it for an unknown price.
QString trade_history_number_text(double value) {
    if (!std::isfinite(value) || value == 0)
        return "-";
    return trimmed_text(value, 10);
}

std::pair<QString, QString> trade_history_status(DealReason status) {
    return {deal_reason_key(status), deal_reason_label(status)};
}

// Packs the trade into the record that the risk functions read. The risk figures go in only
// together with a snapshot, so a trade without one does not pass its zeros off as measured; volume
// and symbol are present either way.
Json trade_history_risk_record(const ClosedTradeRow& trade) {
    Json record = Json::object();
    if (trade.money_management.is_object()) {
        record["money_management"] = trade.money_management;
        record["risk_actual"] = trade.risk_actual;
        record["risk_target"] = trade.risk_target;
        record["risk_calculation_ms"] = trade.risk_calculation_ms;
    }
    record["volume"] = trade.volume;
    record["symbol"] = trade.symbol;
    return record;
}

// The expanded flag matters only to the partials column and the zone only to the two UTC time
// columns. An unlisted key shows the comment, as in sort_value.
QString trade_history_cell_text(const HistoryRow& row, const QString& key, bool expanded,
                                const QString& zone_id) {
    const ClosedTradeRow& t = row.trade;
    if (key == "id"_L1)
        return t.position == 0 ? QString("-") : QString::number(t.position);
    if (key == "symbol"_L1)
        return or_dash(t.symbol);
    if (key == "side"_L1)
        return side_name(t.side).toUpper();
    if (key == "volume"_L1)
        return trade_history_number_text(t.volume);
    if (key == "entry_price"_L1)
        return trade_history_number_text(t.entry_price);
    if (key == "exit_price"_L1)
        return trade_history_number_text(t.exit_price);
    if (key == "swap"_L1)
        return money(t.swap);
    if (key == "commission"_L1)
        return money(t.commission);
    if (key == "profit"_L1)
        return money(t.profit);
    // Covers the three risk columns at once; for other keys the part is empty and the search goes
    // on.
    if (const QString part = risk_part(key); !part.isEmpty())
        return format_trade_mm_risk_component_text(trade_history_risk_record(t), part);
    if (key == "mm_calc_ms"_L1)
        return format_trade_mm_calc_time_text(trade_history_risk_record(t));
    if (key == "status"_L1)
        return trade_history_status(t.status).second;
    if (key == "partial_count"_L1) {
        if (t.partials.empty())
            return "0";
        // Three partials read "3 ▸" when folded and "3 ▾" when expanded; a trade without any gets
        // no arrow, as there is nothing to unfold.
        return QString("%1 %2").arg(t.partials.size()).arg(expanded ? "▾" : "▸");
    }
    if (key == "sl_histogram"_L1)
        return text_or_zero(row.levels.sl.text);
    if (key == "tp_histogram"_L1)
        return text_or_zero(row.levels.tp.text);
    if (key == "open_time"_L1)
        return format_trade_time_text(double(t.open_time_msc), zone_id);
    if (key == "close_time"_L1)
        return format_trade_time_text(double(t.close_time_msc), zone_id);
    if (key == "open_time_broker_text"_L1)
        return or_dash(row.open_time_broker_text);
    if (key == "close_time_broker_text"_L1)
        return or_dash(row.close_time_broker_text);
    return or_dash(t.comment);
}

// Builds a whole row in one go, so the risk record is made once and shared by all its columns and
// the result. Cells come out in the order of the columns.
HistoryRowTexts trade_history_row_texts(const HistoryRow& row,
                                        const std::vector<HistoryColumn>& columns, bool expanded,
                                        const QTimeZone& zone) {
    HistoryRowTexts texts{.risk_record = trade_history_risk_record(row.trade)};
    // The outer optional says whether the components have been worked out, the inner one whether
    // there were any. Without the outer level, a trade lacking them would be worked out again for
    // each risk column.
    std::optional<std::optional<TradeRiskComponents>> parts;
    texts.cells.reserve(columns.size());
    for (const HistoryColumn& column : columns) {
        if (const QString part = risk_part(column.key); !part.isEmpty()) {
            if (!parts)
                parts = trade_mm_risk_components(texts.risk_record);
            texts.cells.push_back(format_trade_mm_risk_component_text(*parts, part));
        } else if (column.key == "mm_calc_ms"_L1) {
            texts.cells.push_back(format_trade_mm_calc_time_text(texts.risk_record));
        } else if (column.key == "open_time"_L1) {
            texts.cells.push_back(format_trade_time_text(double(row.trade.open_time_msc), zone));
        } else if (column.key == "close_time"_L1) {
            texts.cells.push_back(format_trade_time_text(double(row.trade.close_time_msc), zone));
        } else {
            // The time columns are dealt with above, so no zone is needed here.
            texts.cells.push_back(trade_history_cell_text(row, column.key, expanded, {}));
        }
    }
    return texts;
}

HistorySummary trade_history_summary(const std::vector<const HistoryRow*>& rows) {
    HistorySummary summary;
    for (const HistoryRow* row : rows) {
        const ClosedTradeRow& t = row->trade;
        // One infinite or NaN figure counts as 0 here; otherwise it would spoil every total it is
        // added to.
        const auto usable = [](double v) { return std::isfinite(v) ? v : 0.0; };
        // Swap and commission carry their own sign, so they are added: profit 10, swap -1 and
        // commission -2 net 7.
        const double net = usable(t.profit) + usable(t.swap) + usable(t.commission);
        ++summary.trades;
        summary.price_total += usable(t.profit);
        summary.swap_total += usable(t.swap);
        summary.commission_total += usable(t.commission);
        summary.net_total += net;
        // The comparison adds 1 or 0. A trade at break-even raises neither count.
        summary.wins += net > NET_EPSILON;
        summary.losses += net < -NET_EPSILON;
        summary.partials_total += static_cast<int>(t.partials.size());
    }
    // Break-even trades stay in the divisor: two wins, one loss and one flat trade give 50%. An
    // empty list gives 0 instead of a division by zero.
    summary.win_rate = summary.trades ? 100.0 * summary.wins / summary.trades : 0;
    QStringList parts{QString("Trades %1").arg(summary.trades),
                      "Net " + format_trade_account_money_text(summary.net_total, true),
                      "Price P/L " + format_trade_account_money_text(summary.price_total, true),
                      "Swap " + format_trade_account_money_text(summary.swap_total, true),
                      "Comm " + format_trade_account_money_text(summary.commission_total, true),
                      "Win " + fixed_text(summary.win_rate, 1) + "%"};
    if (summary.partials_total > 0)
        parts << QString("Partials %1").arg(summary.partials_total);
    summary.text = parts.join("   |   ");
    return summary;
}

// Uses the same band around zero as the summary, so a trade counted as neither win nor loss gets
// the neutral colour.
QString trade_history_net_color(double net, bool light) {
    if (net > NET_EPSILON)
        return light ? "#16A34A" : "#4ADE80";
    if (net < -NET_EPSILON)
        return light ? "#DC2626" : "#FB7185";
    return light ? "#D97706" : "#FFD54A";
}

} // namespace morvane
