// The column best fit of the trade tables.
#include "trading/accounts/ui/trade_table_widgets.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <gtest/gtest.h>

namespace morvane {
namespace {

QFont styled(bool bold, bool italic, int point_size = 0) {
    QFont font;
    font.setBold(bold);
    font.setItalic(italic);
    if (point_size > 0)
        font.setPointSize(point_size);
    return font;
}

// Rows of the kinds the trade tables show, and some that are as tall as their own contents.
void fill(QTableWidget& table) {
    table.setStyleSheet("QTableWidget::item { padding: 4px 6px; border-bottom: 1px solid #ccc; }");
    table.setColumnCount(5);
    table.setHorizontalHeaderLabels({"Ticket", "Symbol", "Profit", "Comment", "Close"});
    const auto put = [&](int row, int column, const QString& text, const QFont& font = QFont()) {
        auto* item = new QTableWidgetItem(text);
        if (font != QFont())
            item->setFont(font);
        table.setItem(row, column, item);
    };
    table.setRowCount(14);
    for (int row = 0; row < 14; ++row) {
        put(row, 0, QString::number(1000 + row * 37));
        put(row, 1, row % 2 ? "EURUSD" : "XAUUSD", styled(false, row % 3 == 0));
        put(row, 2, QString::number(row * 1.25 - 4, 'f', 2), styled(true, false));
        put(row, 3, "closed by take profit");
    }
    put(3, 3, "two\nlines");
    put(4, 1, "EURUSD", styled(true, false, 22));
    put(5, 3, "");
    put(6, 3, QString());
    put(7, 3, "a comment that is far wider than its column may grow, so it wraps at the end");
    table.removeCellWidget(8, 4);
    auto* wrapped = new QWidget;
    (new QHBoxLayout(wrapped))->addWidget(new QLabel("x"));
    table.setCellWidget(8, 4, wrapped);
    auto* tall = new QLabel("tall");
    tall->setMinimumHeight(48);
    table.setCellWidget(9, 4, tall);
    put(10, 0, "-");
    table.item(11, 3)->setData(Qt::DecorationRole, QColor("#ff0000"));
    put(12, 3, QString::fromUtf8("\xf0\x9f\x93\x88 chart"));
}

TEST(TradeTableFit, EachRowIsAsTallAsItsContentsAndEachColumnAsWideAsItsWidestText) {
    for (const bool wrap : {true, false}) {
        QTableWidget fitted;
        QTableWidget reference;
        for (QTableWidget* table : {&fitted, &reference}) {
            table->setWordWrap(wrap);
            fill(*table);
            table->resize(900, 600);
            table->show();
        }
        best_fit_table_columns(&fitted, {{4, 54}}, {{0, 80}}, {{3, 220}});

        EXPECT_EQ(fitted.columnWidth(0), 80);
        EXPECT_EQ(fitted.columnWidth(3), 220);
        EXPECT_EQ(fitted.columnWidth(4), 54);
        const QFontMetrics bold(styled(true, false));
        EXPECT_GE(fitted.columnWidth(2), bold.horizontalAdvance("12.25") + 22);
        EXPECT_EQ(fitted.columnWidth(1),
                  QFontMetrics(styled(true, false, 22)).horizontalAdvance("EURUSD") + 22);
        for (int column = 0; column < fitted.columnCount(); ++column) {
            EXPECT_EQ(fitted.horizontalHeader()->sectionResizeMode(column), QHeaderView::Fixed);
            reference.setColumnWidth(column, fitted.columnWidth(column));
        }
        reference.resizeRowsToContents();
        for (int row = 0; row < fitted.rowCount(); ++row)
            EXPECT_EQ(fitted.rowHeight(row), reference.rowHeight(row)) << row << " wrap " << wrap;
        EXPECT_GT(fitted.rowHeight(4), fitted.rowHeight(0));
        EXPECT_GT(fitted.rowHeight(3), fitted.rowHeight(0));
        EXPECT_GE(fitted.rowHeight(9), 48);
    }
}

TEST(TradeTableFit, AnEmptyTableTakesItsWidthsFromTheHeaderWithinTheLimits) {
    QTableWidget table(0, 3);
    table.setHorizontalHeaderLabels({"Ticket", "Open Time", "Comment"});
    best_fit_table_columns(&table, {}, {{1, 200}}, {{2, 30}});
    const QFontMetrics header(table.horizontalHeader()->font());
    EXPECT_EQ(table.columnWidth(0), header.horizontalAdvance("Ticket") + 26);
    EXPECT_EQ(table.columnWidth(1), 200);
    EXPECT_EQ(table.columnWidth(2), 30);
    best_fit_table_columns(nullptr, {}, {}, {});
}

} // namespace
} // namespace morvane
