/*
 * Turns a profit into its sign, tone and colour, and makes, paints, shows and places the widgets
 * that stand in the table's cells. A P/L cell is a wrapper around one label: the label paints
 * itself in the colour last given to it, and the wrapper sets the label's place whenever it is
 * resized. At each layout the table shows the cell widgets near sight, hides the rest and hands
 * every one to its delegate. The delegate asks the style once for each look and then reuses the
 * margins found, so those must be forgotten when the style or the fonts change.
 */
#include "trading/accounts/ui/live_trades_cells.h"

#include "trading/accounts/trade_texts.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <tuple>

namespace morvane::live_trades {

std::optional<bool> profit_sign(double profit) {
    // NaN must be caught here: NaN > 0 is false, so it would pass for a loss. Negative zero equals
    // zero and has no sign either.
    if (!std::isfinite(profit) || profit == 0)
        return std::nullopt;
    return profit > 0;
}

const char* pl_tone(double profit) {
    const auto sign = profit_sign(profit);
    // String literals, which live as long as the program: PlLabel keeps the pointer it is given.
    return !sign ? "" : *sign ? "gain" : "loss";
}

// The colour of a profit of that sign in the theme; invalid for none.
QColor pl_tone_color(double profit, ThemeMode theme) {
    const auto color = trade_pl_cell_color(profit_sign(profit), theme == ThemeMode::Light);
    return color ? QColor(*color) : QColor();
}

// The close buttons and the P/L labels, styled once for the whole view.
QString cell_style_sheet(ThemeMode theme) {
    const bool light = theme == ThemeMode::Light;
    // The arguments fill %1 to %7 in order: border, text, hover and pressed backgrounds, then the
    // border, background and text of a disabled button.
    QString sheet =
        QString("QPushButton#liveTradesCloseBtn { padding: 0px 0px 1px 0px; margin: 0px; "
                "border-radius: 4px; border: 1px solid %1; background: rgba(239,68,68,20); "
                "color: %2; font-weight: 800; font-size: 13px; text-align: center; }"
                "QPushButton#liveTradesCloseBtn:hover { background: %3; }"
                "QPushButton#liveTradesCloseBtn:pressed { background: %4; }"
                "QPushButton#liveTradesCloseBtn:disabled { border-color: %5; background: %6; "
                "color: %7; }")
            .arg(light ? "rgba(185,28,28,132)" : "rgba(248,113,113,148)",
                 light ? "#B91C1C" : "#FFFFFF", light ? "rgba(239,68,68,30)" : "rgba(239,68,68,32)",
                 light ? "rgba(239,68,68,42)" : "rgba(239,68,68,44)",
                 light ? "rgba(0,0,0,20)" : "rgba(255,255,255,18)",
                 light ? "rgba(0,0,0,8)" : "rgba(255,255,255,7)",
                 light ? "rgba(0,0,0,90)" : "rgba(255,255,255,95)");
    // The selector is the object name that make_pl_cell gives the label; the two must change
    // together. No colour is set, as the label paints that itself.
    sheet += "QLabel#liveTradesPl { background: transparent; font-weight: 700; }";
    return sheet;
}

void PlLabel::show_profit(const QString& text, const char* tone, const QColor& color) {
    if (text != _text) {
        _text = text;
        setText(text);
    }
    // The characters are compared, not the addresses, so an equal tone held elsewhere does not set
    // the property again.
    if (qstrcmp(tone, _tone) != 0) {
        // Only the pointer is kept: the tone must outlive the label.
        _tone = tone;
        setProperty(PL_TONE, tone);
    }
    set_color(color);
}

void PlLabel::set_color(const QColor& color) {
    if (color == _color)
        return;
    _color = color;
    update();
}

void PlLabel::paintEvent(QPaintEvent* event) {
    if (!_color.isValid()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    QRect area = contentsRect();
    area.adjust(margin(), margin(), -margin(), -margin());
    // The direction comes from the text, not from the widget. visualAlignment mirrors left and
    // right for it, and the flag makes drawText lay the text out the same way.
    const Qt::LayoutDirection direction = _text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const int flags =
        QStyle::visualAlignment(direction, alignment()) |
        (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
    painter.setPen(_color);
    painter.drawText(area, flags, _text);
}

namespace {

constexpr QMargins PL_MARGINS(6, 0, 6, 0);

// What a box layout of the label alone takes it to need, its margins added.
QSize with_margins(QSize size) {
    // A label of 50 by 16 needs 62 by 16.
    return size +
           QSize(PL_MARGINS.left() + PL_MARGINS.right(), PL_MARGINS.top() + PL_MARGINS.bottom());
}

} // namespace

QSize PlCell::sizeHint() const {
    if (!label)
        return RowCell::sizeHint();
    ensurePolished();
    // The order decides which limit wins: the minimum size comes last and beats the maximum. A
    // hint 40 wide with a minimum hint of 50, a maximum of 45 and a minimum of 48 goes to 50, 45,
    // then 48, and is 60 with the margins.
    return with_margins(label->sizeHint()
                            .expandedTo(label->minimumSizeHint())
                            .boundedTo(label->maximumSize())
                            .expandedTo(label->minimumSize()));
}

QSize PlCell::minimumSizeHint() const {
    if (!label)
        return RowCell::minimumSizeHint();
    ensurePolished();
    return with_margins(
        label->minimumSizeHint().boundedTo(label->maximumSize()).expandedTo(label->minimumSize()));
}

void PlCell::resizeEvent(QResizeEvent* event) {
    RowCell::resizeEvent(event);
    if (label)
        label->setGeometry(rect().marginsRemoved(PL_MARGINS));
}

QWidget* make_pl_cell(const QString& text, const char* tone, const QColor& color,
                      QWidget* viewport) {
    auto* wrapper = new PlCell(viewport);
    wrapper->setObjectName(PL_WRAP);
    auto* label = new PlLabel(wrapper);
    wrapper->label = label;
    label->setObjectName("liveTradesPl");
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->show_profit(text, tone, color);
    // No resize has reached the wrapper since it got its label, so the label is placed by hand
    // this once.
    label->setGeometry(wrapper->rect().marginsRemoved(PL_MARGINS));
    return wrapper;
}

// The cast is unchecked: the cell must be null or come from make_pl_cell, never a CloseCell.
PlLabel* pl_label(QWidget* cell) {
    return cell ? static_cast<PlCell*>(cell)->label : nullptr;
}

// Only the columns listed are searched for cell widgets; one set in another column is neither
// hidden nor placed here.
CellTable::CellTable(int columns, std::vector<int> cell_columns, QWidget* parent)
    : QTableWidget(0, columns, parent), _cell_columns(std::move(cell_columns)) {
    // A scroll moves every cell widget with the rows; those that come near sight are shown.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { _show_near_sight(false); });
}

void CellTable::updateEditorGeometries() {
    // A layout still due is run first; the placing that it asks for on the way is this one.
    if (_placing)
        return;
    _placing = true;
    executeDelayedItemsLayout();
    // Rows are looked up by their position, so this must follow the layout.
    _show_near_sight(true);
    _placing = false;
}

void CellTable::_show_near_sight(bool place) {
    // A few rows past those in sight are shown too, so that a short scroll finds them shown.
    constexpr int NEAR = 8;
    const int rows = rowCount();
    // rowAt gives -1 where there is no row, which counts as row 0 at the top and as the last row
    // at the bottom. With rows 20 to 29 in sight, 12 to 37 are near; ends outside the table do no
    // harm, being only compared.
    const int first = std::max(rowAt(0), 0) - NEAR;
    const int below = rowAt(viewport()->height() - 1);
    const int last = (below < 0 ? rows - 1 : below) + NEAR;
    QStyleOptionViewItem option;
    if (place)
        initViewItemOption(&option);
    for (int row = 0; row < rows; ++row) {
        for (const int column : _cell_columns) {
            QWidget* cell = cellWidget(row, column);
            if (!cell)
                continue;
            const bool near = row >= first && row <= last;
            // isHidden tells the cell's own state even while the table itself is hidden, where
            // isVisible would be false for all. Only a cell whose state differs is touched.
            if (cell->isHidden() == near)
                cell->setVisible(near);
            if (!place)
                continue;
            const QModelIndex index = model()->index(row, column);
            option.rect = visualRect(index);
            if (QAbstractItemDelegate* delegate = itemDelegateForIndex(index))
                delegate->updateEditorGeometry(cell, option, index);
        }
    }
}

void CellKeepingDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const {
    if (!editor)
        return;
    const QWidget* view = option.widget;
    // The cell's position is left out, so that rows alike in all of these share one entry.
    const Look look{.column = index.column(),
                    .size = option.rect.size(),
                    .state = static_cast<int>(option.state),
                    .direction = option.direction,
                    .text = !index.data(Qt::DisplayRole).toString().isEmpty(),
                    .font = _font_key(option.font),
                    .style = view ? view->style() : nullptr};
    auto found = _places.find(look);
    if (found == _places.end()) {
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        // Kept as distances from the cell's edges, which hold wherever the row stands. A cell from
        // y 64 to 95 whose widget is placed from 65 to 95 gives a top margin of 1; the same look
        // at y 320 puts its widget at 321.
        const QRect placed = editor->geometry();
        const QRect& cell = option.rect;
        found = _places
                    .emplace(look, QMargins(placed.left() - cell.left(), placed.top() - cell.top(),
                                            cell.right() - placed.right(),
                                            cell.bottom() - placed.bottom()))
                    .first;
        return;
    }
    editor->setGeometry(option.rect.marginsRemoved(found->second));
}

const QString& CellKeepingDelegate::_font_key(const QFont& font) const {
    if (!_last_font || *_last_font != font) {
        _last_font = font;
        _last_font_key = font.key();
    }
    // The reference is to the one key kept, which the next different font overwrites: callers copy
    // it.
    return _last_font_key;
}

bool CellKeepingDelegate::LookLess::operator()(const Look& a, const Look& b) const {
    // A field added to Look must be added on both sides here, or looks that differ only in it
    // would share their margins.
    return std::forward_as_tuple(a.column, a.size.width(), a.size.height(), a.state, a.direction,
                                 a.text, a.font, a.style) <
           std::forward_as_tuple(b.column, b.size.width(), b.size.height(), b.state, b.direction,
                                 b.text, b.font, b.style);
}

} // namespace morvane::live_trades
