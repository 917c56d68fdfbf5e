// The outline that marks the selected row of a trade table, drawn over cells that keep their own
// colours.
#include "support/testing.h"
#include "trading/accounts/ui/trade_table_widgets.h"

#include <QHeaderView>
#include <QImage>
#include <QScrollBar>

namespace morvane {
namespace {

const QRgb OUTLINE = qRgb(255, 0, 0);

class RowOutlineTest : public testing::Test {
protected:
    RowOutlineTest() {
        table.setRowCount(8);
        table.setColumnCount(4);
        table.setSelectionMode(QAbstractItemView::NoSelection);
        table.setShowGrid(false);
        table.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        table.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table.verticalHeader()->hide();
        for (int row = 0; row < 8; ++row)
            table.setRowHeight(row, 30);
        for (int column = 0; column < 4; ++column)
            table.setColumnWidth(column, 60);
        table.set_selection_outline_color("#FF0000");
        table.resize(150, 120);
        table.show();
    }

    QImage shot() { return table.viewport()->grab().toImage(); }
    bool red(const QImage& image, int x, int y) { return image.pixel(x, y) == OUTLINE; }

    RowOutlineTableWidget table;
};

TEST_F(RowOutlineTest, TheOutlineFramesTheVisibleColumnsOfItsRowWithinTheViewport) {
    table.setColumnHidden(0, true);
    table.set_outline_row(1);
    QImage image = shot();
    const int top = table.rowViewportPosition(1);
    const int bottom = top + 30 - 2; // The row's last line stays free.
    const int mid = top + 15;
    EXPECT_TRUE(red(image, 0, mid)) << "left edge at the first visible column";
    EXPECT_TRUE(red(image, 20, top));
    EXPECT_TRUE(red(image, 20, bottom));
    EXPECT_FALSE(red(image, 20, bottom + 1));
    EXPECT_FALSE(red(image, 20, mid));
    // The columns run past the viewport: the right edge keeps off its last pixel column.
    const int right = table.viewport()->width() - 2;
    EXPECT_TRUE(red(image, right, mid));
    EXPECT_FALSE(red(image, right + 1, mid));

    // Half of the row scrolled out of view: the top line is drawn at the viewport's edge.
    table.verticalScrollBar()->setValue(table.rowViewportPosition(1) + 15);
    ASSERT_EQ(table.rowViewportPosition(1), -15);
    image = shot();
    EXPECT_TRUE(red(image, 20, 0));
    EXPECT_TRUE(red(image, 20, 13));
    EXPECT_FALSE(red(image, 20, 5));
    EXPECT_TRUE(red(image, 0, 5));
}

TEST_F(RowOutlineTest, APressOutlinesTheRowUnderItAndNothingBelowTheLastRow) {
    table.setRowCount(2);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                      QPoint(30, table.rowViewportPosition(1) + 10));
    EXPECT_EQ(table.outlined_rows(), std::set<int>{1});
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(30, 100));
    EXPECT_TRUE(table.outlined_rows().empty());

    table.set_selection_outline_color("no colour");
    EXPECT_EQ(table.selection_outline_color(), QColor("#FF0000"));
}

} // namespace
} // namespace morvane
