#include "trading/accounts/ui/trade_table_widgets.h"

#include "base/core/guarded_call.h"
#include "base/theming/color.h"
#include "base/theming/plain_tooltip.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace morvane {

void RowOutlineTableWidget::set_selection_outline_color(const QString& color) {
    const auto parsed = parse_color(color);
    if (!parsed || !parsed->isValid())
        return;
    _outline_color = *parsed;
    viewport()->update();
}

void RowOutlineTableWidget::set_outline_row(int row) {
    _outlined_rows.clear();
    if (row >= 0)
        _outlined_rows.insert(row);
    viewport()->update();
}

void RowOutlineTableWidget::clear_outline_rows() {
    _outlined_rows.clear();
    viewport()->update();
}

void RowOutlineTableWidget::selectionChanged(const QItemSelection& selected,
                                             const QItemSelection& deselected) {
    QTableWidget::selectionChanged(selected, deselected);
    viewport()->update();
}

void RowOutlineTableWidget::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    set_outline_row(index.isValid() ? index.row() : -1);
    QTableWidget::mousePressEvent(event);
}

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
        for (int column = 0; column < columnCount(); ++column) {
            if (isColumnHidden(column))
                continue;
            if (first < 0)
                first = column;
            last = column;
        }
        int left = area.left();
        int right = area.right();
        if (first >= 0) {
            left = columnViewportPosition(first);
            right = columnViewportPosition(last) + columnWidth(last) - 1;
        }
        left = std::max(left, area.left());
        right = std::max(left, std::min(right, area.right()));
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
            const int drawn_top = std::max(area.top(), top);
            const int drawn_bottom = std::max(drawn_top, std::min(area.bottom(), bottom));
            painter.drawLine(left, drawn_top, right, drawn_top);
            painter.drawLine(left, drawn_bottom, right, drawn_bottom);
            painter.drawLine(left, drawn_top, left, drawn_bottom);
            painter.drawLine(right, drawn_top, right, drawn_bottom);
        }
    });
}

void NoNativeSelectionItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    QStyleOptionViewItem plain(option);
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    plain.showDecorationSelected = false;
    QStyledItemDelegate::paint(painter, plain, index);
}

void TradeAccountsTreeItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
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
        const QColor fill = parse_color(widget->property("tradeAccountsSelectedBg").toString(),
                                        parse_color("rgba(37,99,235,28)", QColor()));
        const QColor border = parse_color(
            widget->property("tradeAccountsSelectedBorder").toString(), QColor("#2563EB"));
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        const QRectF rect = QRectF(option.rect).adjusted(1, 1, -2, -1);
        QPainterPath path;
        path.addRoundedRect(rect, 6, 6);
        painter->fillPath(path, fill);
        painter->setPen(QPen(border, 1));
        painter->drawPath(path);
        painter->restore();
        const auto text = parse_color(widget->property("tradeAccountsSelectedText").toString());
        if (text && text->isValid()) {
            plain.palette.setColor(QPalette::Text, *text);
            plain.palette.setColor(QPalette::WindowText, *text);
            plain.palette.setColor(QPalette::HighlightedText, *text);
        }
    }
    QStyledItemDelegate::paint(painter, plain, index);
}

void best_fit_table_columns(QTableWidget* table, const std::map<int, int>& fixed_widths,
                            const std::map<int, int>& min_widths,
                            const std::map<int, int>& max_widths) {
    if (!table)
        return;
    QHeaderView* header = table->horizontalHeader();
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignCenter);
    const QFontMetrics header_metrics(header->font());
    // Most items share a font, and metrics are dear to make.
    std::map<QString, QFontMetrics> metrics;
    const auto metrics_for = [&](const QFont& font) -> const QFontMetrics& {
        const QString key = font.key();
        auto found = metrics.find(key);
        if (found == metrics.end())
            found = metrics.emplace(key, QFontMetrics(font)).first;
        return found->second;
    };
    for (int column = 0; column < table->columnCount(); ++column) {
        int width = 0;
        if (const auto fixed = fixed_widths.find(column); fixed != fixed_widths.end()) {
            width = fixed->second;
        } else {
            if (const QTableWidgetItem* label = table->horizontalHeaderItem(column))
                width = header_metrics.horizontalAdvance(label->text()) + 26;
            for (int row = 0; row < table->rowCount(); ++row) {
                if (const QTableWidgetItem* item = table->item(row, column)) {
                    width = std::max(
                        width, metrics_for(item->font()).horizontalAdvance(item->text()) + 22);
                }
                if (const QWidget* cell = table->cellWidget(row, column))
                    width = std::max(width, cell->sizeHint().width() + 12);
            }
            if (const auto low = min_widths.find(column); low != min_widths.end())
                width = std::max(width, low->second);
            if (const auto high = max_widths.find(column);
                high != max_widths.end() && high->second > 0)
                width = std::min(width, high->second);
        }
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        if (width > 0)
            table->setColumnWidth(column, width);
    }
    table->resizeRowsToContents();
}

QString trade_cell_label_style(const std::optional<QString>& color, bool bold) {
    QString style = "background:transparent;";
    if (color)
        style += "color:" + *color + ";";
    if (bold)
        style += "font-weight:700;";
    return style;
}

QWidget* make_trade_table_cell_widget(const QString& text, Qt::Alignment align,
                                      const std::optional<QString>& color, bool bold,
                                      const QString& tool_tip) {
    auto* wrapper = new QWidget;
    auto* layout = new QHBoxLayout(wrapper);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->setSpacing(0);
    auto* label = new QLabel(text, wrapper);
    label->setTextFormat(Qt::PlainText);
    if (align.testFlag(Qt::AlignHCenter))
        label->setAlignment(Qt::AlignCenter);
    else if (align.testFlag(Qt::AlignRight))
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    else
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setStyleSheet(trade_cell_label_style(color, bold));
    layout->addWidget(label);
    if (!tool_tip.isEmpty()) {
        label->setToolTip(plain_tooltip(tool_tip));
        wrapper->setToolTip(plain_tooltip(tool_tip));
    }
    return wrapper;
}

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

QLabel* make_trade_dock_label(const QString& object_name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(object_name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace morvane
