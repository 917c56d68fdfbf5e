// The trade tables mark the selected row with a thin outline round the whole row, so that the
// colours that carry meaning stay visible under it.
#pragma once

#include "base/theming/theme_mode.h"

#include <QColor>
#include <QFont>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

class QLabel;

namespace morvane {

class RowOutlineTableWidget : public QTableWidget {
    Q_OBJECT

public:
    using QTableWidget::QTableWidget;

    // A colour that cannot be read is ignored.
    void set_selection_outline_color(const QString& color);
    // A row below 0 outlines none.
    void set_outline_row(int row);
    QColor selection_outline_color() const { return _outline_color; }
    const std::set<int>& outlined_rows() const { return _outlined_rows; }

protected:
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _outline_color{"#FFD54A"};
    int _outline_width = 1;
    std::set<int> _outlined_rows;
};

// Paints every cell as if it were neither selected nor focused.
class NoNativeSelectionItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// One rounded highlight per selected row of the accounts tree, in the colours of the tree's
// properties "tradeAccountsSelectedBg", "tradeAccountsSelectedBorder" and
// "tradeAccountsSelectedText".
class TradeAccountsTreeItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// A read-only trade table: nothing selects, edits or takes the focus, no grid, no row header,
// rows `row_height` pixels high, scrolled per pixel, header texts centred.
void configure_trade_table(QTableWidget& table, int row_height = 32);

// The frame of a trade dock and what it holds, named by `prefix`: the frame `<prefix>Frame`, the
// labels `<prefix>Status` and `<prefix>Hint` and the table `<prefix>Table`, in the theme's colours.
QString trade_dock_style_sheet(ThemeMode theme, const QString& prefix);
// A word-wrapped label of plain text.
QLabel* make_trade_dock_label(const QString& object_name, QWidget* parent);
// Gives the dock that holds `content` its minimum and its opening size, so that a docked window
// keeps its height rather than following what it holds. False while `content` is in no dock.
bool size_trade_dock(QWidget& content, QSize minimum, QSize initial);

// An item that holds its text and font itself and hands them to the column fit as they are, not
// copied through its roles; what else it shows, it keeps as any item does.
class FittedTextItem : public QTableWidgetItem {
public:
    static constexpr int TYPE = QTableWidgetItem::UserType + 1;

    FittedTextItem() : QTableWidgetItem(TYPE) {}
    // What the display role answers.
    virtual const QString& fitted_text() const = 0;
    // What the font role answers: none for the default font.
    virtual const QVariant& fitted_font() const = 0;
};

// Takes out every row that `keep` refuses, from the last up, each run of such rows in one step:
// the table lays out and places every cell widget again at each removal, so that row by row a
// reconnect's score of rows gone would cost a score of layouts. `taken` hears each run, from
// `first` to before `end`, once the table has let it go. Answers whether any row went.
bool take_out_rows(QTableWidget& table, const std::function<bool(int row)>& keep,
                   const std::function<void(int first, int end)>& taken);

// Column widths from the contents; the maps go from column to pixels.
void best_fit_table_columns(QTableWidget* table, const std::map<int, int>& fixed_widths,
                            const std::map<int, int>& min_widths,
                            const std::map<int, int>& max_widths);

// What a fit measured of each row, kept from one fit to the next by a table whose redraws write
// few of its rows: a fit then measures only the rows put in or forgotten since, and fits as if it
// had measured them all. Whoever keeps one tells it of every row that it writes, puts in or takes
// out, or of each cell whose text or font it changes; a change of the row count that it was not
// told of, or of the columns, forgets it all.
class TableFitMemo {
public:
    void insert_row(int row);
    void remove_row(int row);
    void forget_row(int row);
    void forget_cell(int row, int column);
    // The cells of a column in every row, as when what its cell widgets look like may change.
    void forget_column(int column);
    // The table's row count is to become `rows`, as `QTableWidget::setRowCount` makes it: the
    // rows stay where they are, those added at the end are not known and those past it go.
    void resize_rows(const QTableWidget& table, int rows);
    // Row `i` now holds what row `from[i]` held; a row from -1 is not known.
    void reorder(const std::vector<int>& from);
    void forget();
    // Measures now what the next fit would measure of rows `first` up to `end`, so that a table
    // written over several turns is measured over them too. Answers how many cells it measured.
    std::size_t measure_rows(QTableWidget& table, int first, int end);
    // Whether every cell of rows `first` up to `end` is known, as far as the memo was told.
    bool knows_rows(int first, int end) const;

    // What a fit needs of one cell.
    struct Cell {
        enum class Text : std::uint8_t { None, Some, Empty, Null, Unusual };
        Text text = Text::None;
        int font = -1; // In the order the memo's fits met the fonts.
        int text_width = 0;
        bool widget = false;
        int widget_width = 0;
        int widget_height = 0;
        int widget_min_height = 0;
        int widget_max_height = 0;
        bool measured = true; // False once forgotten: the next fit measures it again.
    };

private:
    friend void best_fit_table_columns(QTableWidget*, const std::map<int, int>&,
                                       const std::map<int, int>&, const std::map<int, int>&,
                                       TableFitMemo&);
    // Follows the table's rows, columns and font, or forgets what it knew when they changed
    // unannounced.
    void _follow(const QTableWidget& table);

    std::vector<std::vector<Cell>> _rows;
    std::vector<QFont> _fonts;
    std::optional<QFont> _view_font;
    int _columns = 0;
};

void best_fit_table_columns(QTableWidget* table, const std::map<int, int>& fixed_widths,
                            const std::map<int, int>& min_widths,
                            const std::map<int, int>& max_widths, TableFitMemo& memo);

// The cells that the column fits of this process have measured so far: a fit that finds its
// measures kept adds none.
std::uint64_t measured_table_cells();

} // namespace morvane
