/*
 * Draws the row outlines and item selections of the trade tables and trees, fits table columns and
 * rows to their contents, and gives the tables and docks their common look. A fit measures the
 * cells that its memo does not know, sets the column widths from the widest cells, and sizes the
 * rows last, since wrapping depends on the widths. Measures are kept at two levels: per cell in
 * the TableFitMemo, and per font and text in an object owned by the table. The memo notices a
 * changed row count, column count or table font by itself, but edited or moved cells must be
 * reported to it.
 */
#include "trading/accounts/ui/trade_table_widgets.h"

#include "base/core/guarded_call.h"
#include "base/theming/color.h"
#include "base/theming/plain_tooltip.h"

#include <QDockWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace morvane {

// Text that does not parse to a valid colour is ignored and the earlier colour stays.
void RowOutlineTableWidget::set_selection_outline_color(const QString& color) {
    const auto parsed = parse_color(color);
    if (!parsed || !parsed->isValid())
        return;
    _outline_color = *parsed;
    viewport()->update();
}

// Replaces the outlined row; a negative number removes the outline. A real selection takes
// precedence over this row when painting.
void RowOutlineTableWidget::set_outline_row(int row) {
    _outlined_rows.clear();
    if (row >= 0)
        _outlined_rows.insert(row);
    viewport()->update();
}

// Repaints the whole viewport, because an outline runs along entire rows and not just the items
// whose selection changed.
void RowOutlineTableWidget::selectionChanged(const QItemSelection& selected,
                                             const QItemSelection& deselected) {
    QTableWidget::selectionChanged(selected, deselected);
    viewport()->update();
}

// The outline follows the pressed row even in a table that allows no selection. A press on empty
// space gives an invalid index, hence -1, and clears it.
void RowOutlineTableWidget::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    set_outline_row(index.isValid() ? index.row() : -1);
    QTableWidget::mousePressEvent(event);
}

// Lets the table paint itself first, so that the outline lies on top of the cells. Rows that are
// selected across all their columns are outlined; only if there are none do the rows from
// set_outline_row count.
void RowOutlineTableWidget::paintEvent(QPaintEvent* event) {
    QTableWidget::paintEvent(event);
    guarded_call("outline the selected row", [&] {
        std::set<int> rows;
        if (selectionModel()) {
            for (const QModelIndex& index : selectionModel()->selectedRows())
                rows.insert(index.row());
        }
        if (rows.empty()) {
            for (const int row : _outlined_rows) {
                if (row >= 0)
                    rows.insert(row);
            }
        }
        if (rows.empty() || !_outline_color.isValid())
            return;
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(_outline_color, std::max(1, _outline_width)));
        painter.setBrush(Qt::NoBrush);

        const QRect area = viewport()->rect();
        int first = -1;
        int last = -1;
        // Finds the first and last visible columns, so the outline spans the columns that are
        // shown and not the empty space after them.
        for (int column = 0; column < columnCount(); ++column) {
            if (isColumnHidden(column))
                continue;
            if (first < 0)
                first = column;
            last = column;
        }
        // The outline keeps off the viewport's last pixel column and line.
        const int area_right = area.right() - 1;
        const int area_bottom = area.bottom() - 1;
        int left = area.left();
        int right = area_right;
        if (first >= 0) {
            left = columnViewportPosition(first);
            // The right edge is inclusive: a last column at 200 that is 50 wide ends at 249.
            right = columnViewportPosition(last) + columnWidth(last) - 1;
        }
        left = std::max(left, area.left());
        // Kept inside the viewport, and never left of the left edge when the columns are scrolled
        // out of view.
        right = std::max(left, std::min(right, area_right));
        for (const int row : rows) {
            const int top = rowViewportPosition(row);
            const int height = rowHeight(row);
            if (height <= 0)
                continue;
            const int bottom = top + std::max(1, height - 1) - 1;
            const QRect rect(left, top, std::max(1, right - left + 1),
                             std::max(1, bottom - top + 1));
            if (!rect.intersects(area))
                continue;
            // A row that is partly scrolled out gets its edge at the viewport's border: a top of
            // -10 is drawn at 0, so the frame still looks closed.
            const int drawn_top = std::max(area.top(), top);
            const int drawn_bottom = std::max(drawn_top, std::min(area_bottom, bottom));
            painter.drawLine(left, drawn_top, right, drawn_top);
            painter.drawLine(left, drawn_bottom, right, drawn_bottom);
            painter.drawLine(left, drawn_top, left, drawn_bottom);
            painter.drawLine(right, drawn_top, right, drawn_bottom);
        }
    });
}

// Paints from a copy of the option without the selected and focus flags, so the style draws the
// item as an ordinary one and adds no highlight of its own.
void NoNativeSelectionItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    QStyleOptionViewItem plain(option);
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    plain.showDecorationSelected = false;
    QStyledItemDelegate::paint(painter, plain, index);
}

// Paints in three layers: the row's own background, the selection's fill and border, and then the
// item by the base class with the selection flags taken off. The order matters, since each layer
// covers the one before it.
void TradeAccountsTreeItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    // Read from the original option, because the copy below loses the flag.
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QWidget* widget = option.widget;
    QStyleOptionViewItem plain(option);
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    plain.showDecorationSelected = false;
    // The tree's item style sheet would paint over a row's own background: group bands and
    // status colours are painted here.
    if (const QVariant background = index.data(Qt::BackgroundRole);
        background.canConvert<QBrush>()) {
        if (const QBrush brush = background.value<QBrush>(); brush.style() != Qt::NoBrush) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, true);
            QPainterPath path;
            path.addRoundedRect(QRectF(option.rect), 6, 6);
            painter->fillPath(path, brush);
            painter->restore();
        }
    }
    if (selected && widget) {
        // The colours are dynamic properties of the view and are read at each paint, so a theme
        // can change them without touching the delegate.
        const QColor fill = parse_color(widget->property("tradeAccountsSelectedBg").toString(),
                                        parse_color("rgba(37,99,235,28)", QColor()));
        const QColor border = parse_color(
            widget->property("tradeAccountsSelectedBorder").toString(), QColor("#2563EB"));
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        // Drawn in from the item's edges so the one pixel border stays inside: an item of 100 by
        // 20 gets a frame of 97 by 18.
        const QRectF rect = QRectF(option.rect).adjusted(1, 1, -2, -1);
        QPainterPath path;
        path.addRoundedRect(rect, 6, 6);
        painter->fillPath(path, fill);
        painter->setPen(QPen(border, 1));
        painter->drawPath(path);
        painter->restore();
        const auto text = parse_color(widget->property("tradeAccountsSelectedText").toString());
        if (text && text->isValid()) {
            // Text is recoloured through several palette roles, so the colour holds whichever of
            // them the style draws with.
            plain.palette.setColor(QPalette::Text, *text);
            plain.palette.setColor(QPalette::WindowText, *text);
            plain.palette.setColor(QPalette::HighlightedText, *text);
        }
    }
    QStyledItemDelegate::paint(painter, plain, index);
}

namespace {

// What one item font has measured, kept by the table across its fits: tables mostly show the
// same texts again, and measuring a text is the dear part of a fit.
struct FontMeasures {
    FontMeasures(const QFont& font, const QFont& drawn) : metrics(font), drawn(drawn) {
        // Here -1 means not looked up yet, 0 not in the font and 1 in the font.
        ascii.fill(-1);
    }
    // Metrics of the item's font as it is set, used for text widths.
    QFontMetrics metrics;
    // The font the view draws the item in, whose glyphs decide the row's height.
    QFontMetrics drawn;
    struct Text {
        int width = 0;
        bool one_plain_line = false;
    };
    QHash<QString, Text> texts;
    std::array<signed char, 0x80> ascii{};
    // The same answers for code units from 0x80 up, held in a hash because few of them occur in
    // one table.
    QHash<char16_t, bool> wide;
};

// Holds the font measures as a child of its table, so they outlast the single fits and the memos
// and go when the table goes.
class TableTextMeasures final : public QObject {
public:
    // Enough for the texts of some thousand rows; beyond it a font starts afresh.
    static constexpr qsizetype MOST_TEXTS = 200'000;

    using QObject::QObject;
    // The class declares no meta object of its own, so the lookup by type would accept any QObject
    // child. The object name is what picks out the right one and must not be used for another
    // direct child of the table.
    static TableTextMeasures& of(QTableWidget& table) {
        auto* measures =
            table.findChild<TableTextMeasures*>(OBJECT_NAME, Qt::FindDirectChildrenOnly);
        if (!measures) {
            measures = new TableTextMeasures(&table);
            measures->setObjectName(OBJECT_NAME);
        }
        return *measures;
    }

    // The key joins the font as set and the font as drawn, since one item font can be drawn
    // differently once the view's font changes.
    FontMeasures& font(const QFont& font, const QFont& view_font) {
        const QFont drawn = font.resolve(view_font);
        const QString key = font.key() + '\n' + drawn.key();
        auto found = _fonts.find(key);
        if (found == _fonts.end())
            found = _fonts.emplace(key, std::make_unique<FontMeasures>(font, drawn)).first;
        // Checked only when a fit asks for the font, so the store may grow past the limit during a
        // fit and is emptied at a later request.
        if (found->second->texts.size() > MOST_TEXTS)
            found->second->texts.clear();
        return *found->second;
    }

private:
    static constexpr auto OBJECT_NAME = "tradeTableTextMeasures";
    std::map<QString, std::unique_ptr<FontMeasures>> _fonts;
};

// One item font of this fit.
class MeasuredFont {
public:
    MeasuredFont(const QFont& font, FontMeasures& measures) : font(font), _m(measures) {}

    // What the fit needs of a text, found once for each text of the font.
    FontMeasures::Text measure(const QString& text) {
        auto found = _m.texts.constFind(text);
        if (found == _m.texts.cend())
            found = _m.texts.insert(
                text, {_m.metrics.horizontalAdvance(text), draws_in_one_plain_line(text)});
        return *found;
    }

    const QFont font;

private:
    // One line in glyphs of the font alone, so its height is the font's whatever the text.
    bool draws_in_one_plain_line(const QString& text) {
        for (const QChar c : text) {
            const char16_t code = c.unicode();
            if (code < 0x80) {
                if (code == '\n' || code == '\r')
                    return false;
                signed char& known = _m.ascii[code];
                if (known < 0)
                    known = _m.drawn.inFont(c) ? 1 : 0;
                if (!known)
                    return false;
                continue;
            }
            // Half of a surrogate pair cannot be looked up alone, and the two codes are the
            // Unicode line and paragraph separators, which break a line like a newline.
            if (c.isSurrogate() || code == 0x2028 || code == 0x2029)
                return false;
            auto found = _m.wide.constFind(code);
            if (found == _m.wide.cend())
                found = _m.wide.insert(code, _m.drawn.inFont(c));
            if (!*found)
                return false;
        }
        return true;
    }

    FontMeasures& _m;
};

// Numbers the fonts of a fit in the order in which they are first met. Measured cells store such a
// number instead of the font, so it has to mean the same font for as long as the cells are kept.
class MeasuredFonts {
public:
    // Seeded, the fonts keep the numbers that an earlier fit gave them.
    explicit MeasuredFonts(QTableWidget& table, const std::vector<QFont>& seeded = {})
        : _view_font(table.font()), _measures(TableTextMeasures::of(table)) {
        // If the memo holds fonts A and B, they get 0 and 1 again and a new font gets 2. Without
        // the seeding, whichever font came first would become 0, and cells measured earlier would
        // point to the wrong font.
        for (const QFont& font : seeded)
            index_of(font);
    }

    // Lists the fonts in the order of their numbers, ready to seed the next fit.
    std::vector<QFont> fonts() const {
        std::vector<QFont> all;
        for (const auto& font : _fonts)
            all.push_back(font->font);
        return all;
    }

    int index_of(const QFont& font) {
        // Most items share one of a handful of fonts.
        for (std::size_t i = 0; i < _fonts.size(); ++i) {
            if (_fonts[i]->font == font)
                return static_cast<int>(i);
        }
        _fonts.push_back(std::make_unique<MeasuredFont>(font, _measures.font(font, _view_font)));
        return static_cast<int>(_fonts.size() - 1);
    }
    // The font of an item that sets none: the default font, as the item itself answers, found
    // once rather than converted from an empty value for every such cell.
    int index_of_default() {
        if (_default < 0)
            _default = index_of(QFont());
        return _default;
    }
    MeasuredFont& operator[](int index) { return *_fonts[std::size_t(index)]; }

private:
    QFont _view_font;
    TableTextMeasures& _measures;
    std::vector<std::unique_ptr<MeasuredFont>> _fonts;
    int _default = -1;
};

// Room added beside the text when a column is sized. The wrap test in row_shape adds the same
// amount, so a text that its column was fitted to does not count as wrapping: a width of 100 gives
// a column of 122, and 122 fits.
constexpr int ITEM_TEXT_MARGIN = 22;
constexpr int WIDGET_MARGIN = 12;

using CellMeasure = TableFitMemo::Cell;

// Counts the cells measured in all tables and is never reset, so a caller compares two readings to
// see what a fit cost.
std::uint64_t cells_measured = 0;

// `widgets` tells whether the table may hold cell widgets at all.
CellMeasure measure_cell(QTableWidget& table, int row, int column, MeasuredFonts& fonts,
                         bool widgets) {
    ++cells_measured;
    CellMeasure cell;
    if (const QTableWidgetItem* item = table.item(row, column)) {
        const auto measure = [&](const QString& text, const QVariant& own_font) {
            // An item without a font of its own takes the shared default number, which spares a
            // conversion and a search.
            cell.font = own_font.isValid() ? fonts.index_of(qvariant_cast<QFont>(own_font))
                                           : fonts.index_of_default();
            const FontMeasures::Text measured = fonts[cell.font].measure(text);
            cell.text_width = measured.width;
            // An icon, a check box, a size hint of the item's own or a text that is not one plain
            // line can change the height, so such a cell is marked Unusual and its row is not
            // grouped with others.
            if (!measured.one_plain_line || item->data(Qt::DecorationRole).isValid() ||
                item->data(Qt::CheckStateRole).isValid() || item->data(Qt::SizeHintRole).isValid())
                cell.text = CellMeasure::Text::Unusual;
            else
                cell.text = text.isNull()    ? CellMeasure::Text::Null
                            : text.isEmpty() ? CellMeasure::Text::Empty
                                             : CellMeasure::Text::Some;
        };
        // The type number is what makes the cast valid, so no other item class may use it.
        if (item->type() == FittedTextItem::TYPE) {
            const auto& fitted = static_cast<const FittedTextItem&>(*item);
            measure(fitted.fitted_text(), fitted.fitted_font());
        } else {
            measure(item->text(), item->data(Qt::FontRole));
        }
    }
    if (const QWidget* widget = widgets ? table.cellWidget(row, column) : nullptr) {
        const QSize hint = widget->sizeHint();
        cell.widget = true;
        cell.widget_width = hint.width();
        cell.widget_height = hint.height();
        cell.widget_min_height = widget->minimumHeight();
        cell.widget_max_height = widget->maximumHeight();
    }
    return cell;
}

// What the height of a row depends on, cell by cell, into `shape`; rows alike share their
// height. A row with a cell that may not be one line of its font has none and is measured alone.
// `widths` holds each column's width, -1 for a hidden column, and `wrap` whether texts may wrap.
bool row_shape(const QTableWidget& table, int row, std::span<const CellMeasure> cells,
               std::span<const int> widths, bool wrap, std::vector<int>& shape) {
    shape.clear();
    // A header item on the row can add to its height, and the shape does not describe it.
    if (table.verticalHeaderItem(row))
        return false;
    for (std::size_t column = 0; column < cells.size(); ++column) {
        if (widths[column] < 0)
            continue;
        const CellMeasure& cell = cells[column];
        if (cell.text == CellMeasure::Text::Unusual)
            return false;
        // A text that may wrap is as tall as its lines.
        if (cell.text != CellMeasure::Text::None && wrap &&
            cell.text_width + ITEM_TEXT_MARGIN > widths[column])
            return false;
        // Packs the font number and the kind of text into one number: font 2 with kind 3 gives 19.
        // This needs the kinds to stay below 8.
        shape.push_back(cell.font * 8 + static_cast<int>(cell.text));
        if (cell.widget)
            shape.insert(shape.end(),
                         {cell.widget_height, cell.widget_min_height, cell.widget_max_height});
        else
            shape.push_back(-1);
    }
    return true;
}

// The rows resized to their contents, as the view would size each itself, but measuring one row
// of each shape only.
void fit_rows(QTableWidget& table, const std::vector<std::vector<CellMeasure>>& cells) {
    QHeaderView& rows = *table.verticalHeader();
    std::vector<int> widths;
    for (int column = 0; column < table.columnCount(); ++column)
        widths.push_back(table.isColumnHidden(column) ? -1 : table.columnWidth(column));
    const bool wrap = table.wordWrap();
    // Lives for this call only, because the heights hold just for the present widths and wrap
    // setting.
    std::map<std::vector<int>, int> heights;
    std::vector<int> shape;
    for (int row = 0; row < table.rowCount(); ++row) {
        // Hidden rows keep their size, and their contents play no part in the heights.
        if (table.isRowHidden(row))
            continue;
        const bool alike = row_shape(table, row, cells[std::size_t(row)], widths, wrap, shape);
        if (alike) {
            if (const auto known = heights.find(shape); known != heights.end()) {
                rows.resizeSection(row, known->second);
                continue;
            }
        }
        table.resizeRowToContents(row);
        // Read back from the table after resizing, so the stored height includes any limits that
        // the header applied.
        if (alike)
            heights.emplace(shape, table.rowHeight(row));
    }
}

// A cell's widget is a child of the viewport: without any, no cell needs looking up for one. The
// first child found answers; a list of them all would cost a table of many cell widgets at every
// fit.
bool has_cell_widgets(const QTableWidget& table) {
    return std::ranges::any_of(table.viewport()->children(),
                               [](const QObject* child) { return child->isWidgetType(); });
}

// Measures the cells of the row that the memo does not know; answers how many.
std::size_t measure_row(QTableWidget& table, int row, std::vector<CellMeasure>& known,
                        MeasuredFonts& fonts, bool widgets) {
    const int columns = table.columnCount();
    // An entry of the wrong length, such as the empty one left by forget_row or insert_row, has no
    // usable cells and is measured in full. Otherwise only the cells marked as not measured are
    // done again.
    if (known.size() != static_cast<std::size_t>(columns)) {
        known.clear();
        known.reserve(static_cast<std::size_t>(columns));
        for (int column = 0; column < columns; ++column)
            known.push_back(measure_cell(table, row, column, fonts, widgets));
        return known.size();
    }
    std::size_t measured = 0;
    for (int column = 0; column < columns; ++column) {
        CellMeasure& cell = known[std::size_t(column)];
        if (!cell.measured) {
            cell = measure_cell(table, row, column, fonts, widgets);
            ++measured;
        }
    }
    return measured;
}

} // namespace

// Brings the memo in line with the table and drops everything if the row count, the column count
// or the font differs. After forget the stored font is empty and so differs from any font, which
// makes the next call start afresh. Equal counts do not prove equal contents: a changed text has
// to be reported through the forget methods.
void TableFitMemo::_follow(const QTableWidget& table) {
    const auto rows = static_cast<std::size_t>(table.rowCount());
    if (_rows.size() != rows || _columns != table.columnCount() || _view_font != table.font())
        forget();
    _rows.resize(rows);
    _columns = table.columnCount();
    _view_font = table.font();
}

// Measures part of the table ahead of a fit, so the work can be spread over several calls. The
// range is clipped: rows -3 to 5 of a table with four rows means rows 0 to 3. It returns how many
// cells were measured, which is 0 when all were known.
std::size_t TableFitMemo::measure_rows(QTableWidget& table, int first, int end) {
    _follow(table);
    MeasuredFonts fonts(table, _fonts);
    const bool widgets = has_cell_widgets(table);
    std::size_t measured = 0;
    for (int row = std::max(first, 0); row < std::min(end, table.rowCount()); ++row)
        measured += measure_row(table, row, _rows[std::size_t(row)], fonts, widgets);
    // Saved because the cells just measured may carry numbers of fonts that were first met in this
    // call.
    _fonts = fonts.fonts();
    return measured;
}

// Answers from the memo alone, for the table as it was last followed. An empty range inside the
// memo is known; a range that reaches past its end is not.
bool TableFitMemo::knows_rows(int first, int end) const {
    if (first < 0 || end < first || static_cast<std::size_t>(end) > _rows.size())
        return false;
    return std::all_of(_rows.begin() + first, _rows.begin() + end, [&](const auto& cells) {
        return cells.size() == static_cast<std::size_t>(_columns) &&
               std::ranges::all_of(cells, &Cell::measured);
    });
}

// Keeps the rows below matched to their measures by shifting them with the table. A row equal to
// the present count appends. The new row is empty and is measured at the next fit; a number out of
// range shows that memo and table have parted, so all is dropped.
void TableFitMemo::insert_row(int row) {
    if (row >= 0 && static_cast<std::size_t>(row) <= _rows.size())
        _rows.insert(_rows.begin() + row, std::vector<Cell>{});
    else
        forget();
}

// Unlike insert_row, the number must be below the count, since there is no row at the end to
// remove.
void TableFitMemo::remove_row(int row) {
    if (row >= 0 && static_cast<std::size_t>(row) < _rows.size())
        _rows.erase(_rows.begin() + row);
    else
        forget();
}

// An emptied row has the wrong length for measure_row, which then measures all its cells. Unknown
// rows are ignored, as there is nothing to forget.
void TableFitMemo::forget_row(int row) {
    if (row >= 0 && static_cast<std::size_t>(row) < _rows.size())
        _rows[std::size_t(row)].clear();
}

// Marks one cell and keeps the others of its row, which makes this the cheapest report for a
// single edited text.
void TableFitMemo::forget_cell(int row, int column) {
    if (row < 0 || static_cast<std::size_t>(row) >= _rows.size())
        return;
    std::vector<Cell>& cells = _rows[std::size_t(row)];
    if (column >= 0 && static_cast<std::size_t>(column) < cells.size())
        cells[std::size_t(column)].measured = false;
}

void TableFitMemo::forget_column(int column) {
    for (std::vector<Cell>& cells : _rows) {
        if (column >= 0 && static_cast<std::size_t>(column) < cells.size())
            cells[std::size_t(column)].measured = false;
    }
}

// To be called before the table changes its row count: the memo compares itself with the old count
// and then takes the new one. Rows kept at the top keep their measures, and added rows start
// empty.
void TableFitMemo::resize_rows(const QTableWidget& table, int rows) {
    if (_rows.size() != static_cast<std::size_t>(table.rowCount()) || rows < 0)
        forget();
    else
        _rows.resize(static_cast<std::size_t>(rows));
}

// `from` gives the old row for each new one: {2, 0, 1} puts old row 2 at the top. A number out of
// range, such as -1, leaves the new row to be measured. The measures are moved, so an old row
// should be named once.
void TableFitMemo::reorder(const std::vector<int>& from) {
    std::vector<std::vector<Cell>> rows(from.size());
    for (std::size_t row = 0; row < from.size(); ++row) {
        if (from[row] >= 0 && static_cast<std::size_t>(from[row]) < _rows.size())
            rows[row] = std::move(_rows[std::size_t(from[row])]);
    }
    _rows = std::move(rows);
}

// Cells and fonts go together, because a cell's font number means nothing without the list that it
// points into.
void TableFitMemo::forget() {
    _rows.clear();
    _fonts.clear();
    _view_font.reset();
}

// Removes the rows that `keep` refuses, a whole run at a time, from the bottom up so that the
// numbers of the rows still to be asked stay valid. With six rows of which 0 and 3 are kept, it
// takes out 4 to 6 and then 1 to 3, each end excluded. `keep` may be asked twice about a row and
// must answer the same.
bool take_out_rows(QTableWidget& table, const std::function<bool(int row)>& keep,
                   const std::function<void(int first, int end)>& taken) {
    QAbstractItemModel& model = *table.model();
    bool took = false;
    for (int end = table.rowCount(); end > 0;) {
        if (keep(end - 1)) {
            --end;
            continue;
        }
        int first = end - 1;
        while (first > 0 && !keep(first - 1))
            --first;
        model.removeRows(first, end - first);
        // Told after the removal, with the numbers that the rows had before it, so a caller can
        // drop the same range from its own records.
        taken(first, end);
        took = true;
        end = first;
    }
    return took;
}

void best_fit_table_columns(QTableWidget* table, const std::map<int, int>& fixed_widths,
                            const std::map<int, int>& min_widths,
                            const std::map<int, int>& max_widths) {
    // An empty memo means that each cell is visited, though texts measured in an earlier fit are
    // still found with the table.
    TableFitMemo fresh;
    best_fit_table_columns(table, fixed_widths, min_widths, max_widths, fresh);
}

// Sets each column to its widest need and then fits the rows. A fixed width overrides all else.
// Otherwise header, text and widget compete, the minimum raises the result and the maximum caps it
// last: a header of 60 gives 86, a text of 90 gives 112, a minimum of 120 gives 120 and a maximum
// of 100 gives 100.
void best_fit_table_columns(QTableWidget* table, const std::map<int, int>& fixed_widths,
                            const std::map<int, int>& min_widths,
                            const std::map<int, int>& max_widths, TableFitMemo& memo) {
    if (!table)
        return;
    QHeaderView* header = table->horizontalHeader();
    // A stretched last section would ignore the width that is set for it below.
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignCenter);
    const QFontMetrics header_metrics(header->font());
    const int rows = table->rowCount();
    const int columns = table->columnCount();
    memo._follow(*table);
    MeasuredFonts fonts(*table, memo._fonts);
    const bool widgets = has_cell_widgets(*table);
    // Each column's widest cell, found row by row as the cells are measured.
    struct Widest {
        bool text = false;
        int text_width = 0;
        bool widget = false;
        int widget_width = 0;
    };
    std::vector<Widest> widest(static_cast<std::size_t>(columns));
    // Hidden rows count too, so a column does not change its width when a filter shows or hides
    // rows.
    for (int row = 0; row < rows; ++row) {
        std::vector<CellMeasure>& known = memo._rows[std::size_t(row)];
        measure_row(*table, row, known, fonts, widgets);
        for (int column = 0; column < columns; ++column) {
            const CellMeasure& cell = known[std::size_t(column)];
            Widest& most = widest[std::size_t(column)];
            if (cell.text != CellMeasure::Text::None) {
                most.text = true;
                most.text_width = std::max(most.text_width, cell.text_width);
            }
            if (cell.widget) {
                most.widget = true;
                most.widget_width = std::max(most.widget_width, cell.widget_width);
            }
        }
    }
    memo._fonts = fonts.fonts();
    for (int column = 0; column < columns; ++column) {
        int width = 0;
        if (const auto fixed = fixed_widths.find(column); fixed != fixed_widths.end()) {
            width = fixed->second;
        } else {
            if (const QTableWidgetItem* label = table->horizontalHeaderItem(column))
                width = header_metrics.horizontalAdvance(label->text()) + 26;
            const Widest& most = widest[std::size_t(column)];
            if (most.text)
                width = std::max(width, most.text_width + ITEM_TEXT_MARGIN);
            if (most.widget)
                width = std::max(width, most.widget_width + WIDGET_MARGIN);
            if (const auto low = min_widths.find(column); low != min_widths.end())
                width = std::max(width, low->second);
            // A maximum of zero or less means no limit.
            if (const auto high = max_widths.find(column);
                high != max_widths.end() && high->second > 0)
                width = std::min(width, high->second);
        }
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        // A column with no header text, no content and no limits comes out at 0 and keeps the
        // width it has.
        if (width > 0)
            table->setColumnWidth(column, width);
    }
    // Must come after the widths, as fit_rows reads them to tell which texts may wrap.
    fit_rows(*table, memo._rows);
}

std::uint64_t measured_table_cells() {
    return cells_measured;
}

// Turns off selection, editing and focus, so the table only displays; a pressed row can still be
// marked by the outline of RowOutlineTableWidget. With wrapping off, the text widths play no part
// in the row heights. `row_height` is the height of rows until a fit resizes them.
void configure_trade_table(QTableWidget& table, int row_height) {
    table.setSelectionMode(QAbstractItemView::NoSelection);
    table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    table.setFocusPolicy(Qt::NoFocus);
    table.viewport()->setFocusPolicy(Qt::NoFocus);
    table.setTabKeyNavigation(false);
    table.setWordWrap(false);
    table.setTextElideMode(Qt::ElideNone);
    table.setAlternatingRowColors(false);
    table.setShowGrid(false);
    table.verticalHeader()->setVisible(false);
    table.verticalHeader()->setDefaultSectionSize(row_height);
    table.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table.horizontalHeader()->setStretchLastSection(false);
    table.horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
}

// The rules are bound to object names made from the prefix: with "orders" they apply to
// ordersFrame, ordersStatus, ordersHint and ordersTable, so the widgets have to be named like
// that.
QString trade_dock_style_sheet(ThemeMode theme, const QString& prefix) {
    const bool light = theme == ThemeMode::Light;
    const QString border = light ? "rgba(0,0,0,46)" : "rgba(255,213,74,140)";
    const QString text = light ? "#111111" : "#f3f3f3";
    const QString secondary = light ? "#555555" : "#cfcfcf";
    const QString separator = light ? "rgba(0,0,0,18)" : "rgba(255,213,74,35)";
    const QString header = light ? "rgba(0,0,0,8)" : "rgba(255,255,255,8)";
    const QString table = "QTableWidget#" + prefix + "Table";
    return QString("QFrame#%6Frame { background: transparent; border: 1px solid %1; "
                   "border-radius: 10px; }"
                   "QLabel#%6Status, QLabel#%6Hint { color: %2; }"
                   "%7 { border: none; background: transparent; outline: 0; "
                   "selection-background-color: transparent; color: %3; }"
                   "%7 QHeaderView, %7 QTableCornerButton::section { background: transparent; }"
                   "%7::item { color: %3; padding: 4px 6px; border-bottom: 1px solid %4; }"
                   "%7::item:selected, %7::item:hover { background: transparent; }"
                   "%7 QHeaderView::section { background: %5; color: %3; border: none; "
                   "padding: 4px 6px; border-bottom: 1px solid %4; }")
        .arg(border, secondary, text, separator, header, prefix, table);
}

// The text format is fixed to plain, so a message that contains markup is shown as written. The
// object name is what the dock's style sheet matches.
QLabel* make_trade_dock_label(const QString& object_name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(object_name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Works only once the content has been put into its dock, whose child it then is; otherwise it
// changes nothing and returns false.
bool size_trade_dock(QWidget& content, QSize minimum, QSize initial) {
    auto* dock = qobject_cast<QDockWidget*>(content.parentWidget());
    if (!dock)
        return false;
    dock->setMinimumSize(minimum);
    // A docked widget gets its size from the main window's layout, so the window is asked for the
    // height and the width is left to it. A floating dock, or one outside a main window, is
    // resized directly.
    if (auto* window = qobject_cast<QMainWindow*>(dock->parentWidget());
        window && !dock->isFloating())
        window->resizeDocks({dock}, {initial.height()}, Qt::Vertical);
    else
        dock->resize(initial);
    return true;
}

} // namespace morvane
