// The trade tables mark the selected row with a thin outline round the whole row, so that the
// colours that carry meaning stay visible under it.
#pragma once

#include "base/theming/theme_mode.h"

#include <QColor>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <map>
#include <optional>
#include <set>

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

// Column widths from the contents; the maps go from column to pixels.
void best_fit_table_columns(QTableWidget* table, const std::map<int, int>& fixed_widths,
                            const std::map<int, int>& min_widths,
                            const std::map<int, int>& max_widths);

} // namespace morvane
