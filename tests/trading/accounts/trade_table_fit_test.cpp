// The column best fit of the trade tables.
#include "trading/accounts/ui/trade_table_widgets.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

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
    // The table owns its items and deletes the one a new item replaces, so a later put on the same
    // cell simply overwrites it. A font equal to the default is not set, which leaves that item
    // without a font role.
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
    // The line break makes row 3 taller than a plain row even with word wrap off.
    put(3, 3, "two\nlines");
    // This one cell decides both the width of column 1 and the height of row 4.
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

// The reference table holds the same cells, takes over the fitted widths and lets Qt size its
// rows. Equal heights in all 14 rows then show that the fit sizes rows as resizeRowsToContents
// does, with and without wrapping.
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
        // The three maps go by column: column 4 is fixed at 54, column 0 gets at least 80 and
        // column 3 at most 220.
        best_fit_table_columns(&fitted, {{4, 54}}, {{0, 80}}, {{3, 220}});

        EXPECT_EQ(fitted.columnWidth(0), 80);
        EXPECT_EQ(fitted.columnWidth(3), 220);
        EXPECT_EQ(fitted.columnWidth(4), 54);
        const QFontMetrics bold(styled(true, false));
        // Row 13 shows 13 * 1.25 - 4 = 12.25. The check is a lower bound because the header or
        // another figure may need more room.
        EXPECT_GE(fitted.columnWidth(2), bold.horizontalAdvance("12.25") + 22);
        EXPECT_EQ(fitted.columnWidth(1),
                  QFontMetrics(styled(true, false, 22)).horizontalAdvance("EURUSD") + 22);
        for (int column = 0; column < fitted.columnCount(); ++column) {
            EXPECT_EQ(fitted.horizontalHeader()->sectionResizeMode(column), QHeaderView::Fixed);
            // The widths have to be in place before the rows are sized, because the height of a
            // wrapped text depends on the width of its column.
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

// The widths as the rule gives them, measuring every cell with its item's own font.
std::vector<int> widths_by_rule(const QTableWidget& table, const std::map<int, int>& fixed,
                                const std::map<int, int>& minimum) {
    // Header texts get 26 pixels on top of their advance, item texts 22, and cell widgets 12 on
    // top of their size hint. A text that advances 60 thus asks for 86 in the header and 82 in a
    // cell. Each column needs a header item, and no maximum is applied, so callers compare only
    // fits that were given none.
    const QFontMetrics header(table.horizontalHeader()->font());
    std::vector<int> widths;
    for (int column = 0; column < table.columnCount(); ++column) {
        if (fixed.contains(column)) {
            widths.push_back(fixed.at(column));
            continue;
        }
        int width = header.horizontalAdvance(table.horizontalHeaderItem(column)->text()) + 26;
        for (int row = 0; row < table.rowCount(); ++row) {
            // A cell can hold an item and a widget at once, so both are asked. An item without a
            // font role reports a default QFont, which is the application's font and not the
            // table's.
            if (const QTableWidgetItem* item = table.item(row, column))
                width = std::max(width,
                                 QFontMetrics(item->font()).horizontalAdvance(item->text()) + 22);
            if (const QWidget* widget = table.cellWidget(row, column))
                width = std::max(width, widget->sizeHint().width() + 12);
        }
        if (minimum.contains(column))
            width = std::max(width, minimum.at(column));
        widths.push_back(width);
    }
    return widths;
}

std::vector<int> widths_of(const QTableWidget& table) {
    std::vector<int> widths;
    for (int column = 0; column < table.columnCount(); ++column)
        widths.push_back(table.columnWidth(column));
    return widths;
}

// Many texts, most repeated, some in fonts of their own and most in none; then rows written
// again, put in and taken out as a redraw does, told to the memo.
TEST(TradeTableFit, WidthsAreThoseOfMeasuringEveryCellWhateverTheFitKeptFromBefore) {
    QTableWidget table(0, 4);
    table.setHorizontalHeaderLabels({"ID", "Symbol", "Money Risk", "Comment"});
    table.resize(900, 600);
    table.show();
    const std::map<int, int> fixed{{2, 120}};
    const std::map<int, int> minimum{{0, 30}};
    const QStringList symbols{"EURUSD", "XAUUSD", "US30", "GBPJPY.m"};
    // The seed alone decides a row's texts and fonts. Symbols repeat every 4 seeds and turn bold
    // every 5, so EURUSD is bold at seed 0 and plain at seed 4: a width kept by text without
    // regard to font would be wrong.
    const auto write = [&](int row, int seed) {
        const auto put = [&](int column, const QString& text, std::optional<QFont> font = {}) {
            auto* item = new QTableWidgetItem(text);
            if (font)
                item->setFont(*font);
            table.setItem(row, column, item);
        };
        put(0, QString::number(seed * 7919 % 100000));
        put(1, symbols[seed % symbols.size()],
            seed % 5 == 0 ? std::optional(styled(true, false)) : std::nullopt);
        put(2, QString::number(seed * 0.37, 'f', 2), styled(true, false));
        // Seeds divisible by 11 give the long comment, those divisible by 13 the 15 point italic.
        // Rows 0, 143 and 286 combine the two.
        put(3, seed % 11 == 0 ? QString("Wide wide comment %1 WWW").arg(seed) : "tp",
            seed % 13 == 0 ? std::optional(styled(false, true, 15)) : std::nullopt);
    };
    table.setRowCount(300);
    for (int row = 0; row < 300; ++row)
        write(row, row);
    TableFitMemo memo;
    best_fit_table_columns(&table, fixed, minimum, {}, memo);
    EXPECT_EQ(widths_of(table), widths_by_rule(table, fixed, minimum));

    // The widest comments go, changed in their items or in new ones, a wider one is written, a row
    // is put in and one taken out.
    const auto widest = widths_by_rule(table, fixed, minimum);
    for (int row = 0; row < 300; ++row) {
        if (row % 22 == 0) {
            table.setItem(row, 3, new QTableWidgetItem("tp"));
            memo.forget_row(row);
        } else if (row % 11 == 0) {
            // The item stays the same object here while its text and font change, so the change
            // has to be reported for the cell.
            table.item(row, 3)->setText("tp");
            table.item(row, 3)->setFont(styled(false, false));
            memo.forget_cell(row, 3);
        }
    }
    // 2 * 11 * 13 * 7 is 2002, divisible by both 11 and 13, so row 17 gets a long comment with a
    // four-digit number in 15 point italic.
    write(17, 2 * 11 * 13 * 7);
    memo.forget_row(17);
    table.insertRow(0);
    // Table and memo have to shift their rows alike, with the same index and in the same order.
    // The new row is written after this without a further report, so the memo must hold nothing
    // for a row just inserted.
    memo.insert_row(0);
    write(0, 4);
    table.removeRow(200);
    memo.remove_row(200);
    best_fit_table_columns(&table, fixed, minimum, {}, memo);
    EXPECT_EQ(widths_of(table), widths_by_rule(table, fixed, minimum));
    // This rules out that the comparison above held only because column 3 had not changed.
    EXPECT_NE(widths_of(table)[3], widest[3]);

    // A new view font forgets what was measured in the old.
    table.setFont(styled(false, false, 18));
    // The memo is told nothing about the font, so the fit has to notice the change itself.
    best_fit_table_columns(&table, fixed, minimum, {}, memo);
    EXPECT_EQ(widths_of(table), widths_by_rule(table, fixed, minimum));
    best_fit_table_columns(&table, fixed, minimum, {});
    EXPECT_EQ(widths_of(table), widths_by_rule(table, fixed, minimum));
}

// An item that holds its own text and font, as Trade History's do.
class HeldItem final : public FittedTextItem {
public:
    HeldItem(QString text, QVariant font) : _text(std::move(text)), _font(std::move(font)) {}
    const QString& fitted_text() const override { return _text; }
    const QVariant& fitted_font() const override { return _font; }
    // These roles have to return the same text and font as fitted_text and fitted_font, since
    // widths_by_rule reads through them. The text is fixed for the item's life, as setText would
    // only reach the base item's store; the tests put in a new HeldItem instead.
    QVariant data(int role) const override {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return _text;
        return role == Qt::FontRole ? _font : QTableWidgetItem::data(role);
    }
    QTableWidgetItem* clone() const override { return new HeldItem(_text, _font); }

private:
    QString _text;
    QVariant _font;
};

// Items that hand the fit their texts, beside plain ones, in both themes: the widest of each
// column taken out, rows put in, and a column whose widest text comes in a font of its own.
TEST(TradeTableFit, ItemsThatHoldTheirTextsAreFittedAsReadThroughTheirRoles) {
    for (const ThemeMode theme : {ThemeMode::Light, ThemeMode::Dark}) {
        QTableWidget table(0, 4);
        table.setObjectName("fitTable");
        table.setStyleSheet(trade_dock_style_sheet(theme, "fit"));
        table.setHorizontalHeaderLabels({"Ticket", "Symbol", "Open Time", "Comment"});
        table.resize(900, 600);
        table.show();
        const std::map<int, int> minimum{{0, 40}};
        const auto write = [&](int row, int seed) {
            const auto held = [&](int column, const QString& text, std::optional<QFont> font) {
                table.setItem(row, column, new HeldItem(text, font ? QVariant(*font) : QVariant()));
            };
            held(0, QString::number(100000 + seed * 7919 % 900000), std::nullopt);
            // Seeds divisible by 4 give the longer symbol and those divisible by 6 a bold one;
            // multiples of 12 have both.
            held(1, seed % 4 ? "EURUSD" : "XAUUSD.pro",
                 seed % 6 == 0 ? std::optional(styled(true, false)) : std::nullopt);
            table.setItem(row, 2,
                          new QTableWidgetItem(QString("2026-12-%1 1%2:0%3:11")
                                                   .arg(10 + seed % 20)
                                                   .arg(seed % 10)
                                                   .arg(seed % 7)));
            held(3, seed % 17 == 0 ? QString("WWW closed by hand %1").arg(seed) : "tp",
                 seed % 34 == 0 ? std::optional(styled(false, true, 16)) : std::nullopt);
        };
        table.setRowCount(200);
        for (int row = 0; row < 200; ++row)
            write(row, row);
        TableFitMemo memo;
        best_fit_table_columns(&table, {}, minimum, {}, memo);
        EXPECT_EQ(widths_of(table), widths_by_rule(table, {}, minimum));
        const auto widest = widths_of(table);

        // Every cell that was the widest of its column is written again narrower or goes with its
        // row; new rows come in.
        for (int row = 0; row < table.rowCount(); row += 17) {
            table.setItem(row, 3, new HeldItem("tp", QVariant()));
            memo.forget_cell(row, 3);
        }
        // Going from the last row up keeps the index of each unvisited row equal to the seed it
        // was written with. Every multiple of 4 or 6 goes, and with them all long or bold symbols.
        for (int row = table.rowCount() - 1; row >= 0; --row) {
            if (row % 6 == 0 || row % 4 == 0) {
                table.removeRow(row);
                memo.remove_row(row);
            }
        }
        // The new rows use seeds 1, 5 and 9, none divisible by 4, 6 or 17, so they bring back no
        // long or bold symbol and no long comment.
        for (int row = 0; row < 3; ++row) {
            table.insertRow(row);
            memo.insert_row(row);
            write(row, 1 + row * 4);
        }
        best_fit_table_columns(&table, {}, minimum, {}, memo);
        EXPECT_EQ(widths_of(table), widths_by_rule(table, {}, minimum));
        EXPECT_LT(widths_of(table)[1], widest[1]);
        EXPECT_LT(widths_of(table)[3], widest[3]);
    }
}

TEST(TradeTableFit, AnEmptyTableTakesItsWidthsFromTheHeaderWithinTheLimits) {
    QTableWidget table(0, 3);
    table.setHorizontalHeaderLabels({"Ticket", "Open Time", "Comment"});
    // The maximum of 30 is narrower than the header text plus its 26, so the limit wins over the
    // header.
    best_fit_table_columns(&table, {}, {{1, 200}}, {{2, 30}});
    const QFontMetrics header(table.horizontalHeader()->font());
    EXPECT_EQ(table.columnWidth(0), header.horizontalAdvance("Ticket") + 26);
    EXPECT_EQ(table.columnWidth(1), 200);
    EXPECT_EQ(table.columnWidth(2), 30);
    // A null table is accepted; getting past the call is the check.
    best_fit_table_columns(nullptr, {}, {}, {});
}

} // namespace
} // namespace morvane
