/*
 * Shows the pending-order book that the callbacks of a Source supply, and passes clicks on a row's
 * buttons to the two request callbacks. A refresh turns the orders into texts and compares them
 * with the texts on show; a difference leads to _write_rows, which reuses the items and action
 * cells already in the table. While rows still lack an action cell, _write_rows queues another
 * pass of itself. _shown and _rows match the table row for row, so they are replaced together,
 * before the table is written.
 */
#include "trading/orders/ui/pending_orders_view.h"

#include "base/core/guarded_call.h"
#include "base/theming/style_sheet.h"
#include "base/theming/ui/apply_theme.h"
#include "trading/accounts/trade_texts.h"
#include "trading/accounts/ui/trade_table_widgets.h"

#include <QColor>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace morvane {
namespace {

// In the order of pending_order_cells, with Action added at ACTION_COLUMN; a column added here
// needs its text there and a new COLUMN_COUNT.
const QStringList HEADERS{"ID", "Symbol", "Type", "Volume", "Entry", "SL", "TP", "Time", "Action"};
// Indexes into HEADERS: the ID, the volume and the three prices.
constexpr int CENTRED_COLUMNS[] = {0, 3, 4, 5, 6};
constexpr int ACTION_WIDTH = 112;
constexpr int ACTION_MIN_WIDTH = 108;
constexpr QSize DOCK_MINIMUM_SIZE(320, 180);
constexpr QSize DOCK_INITIAL_SIZE(940, 250);
constexpr QSize FILLED_MINIMUM_SIZE(380, 210);

bool is_light(ThemeMode theme) {
    return theme == ThemeMode::Light;
}

// A style sheet has no opacity of its own: a disabled button's text is faded to 55 %.
QString faded(const char* color) {
    // For "#1D4ED8" the result is "#8c1d4ed8": Qt writes the alpha, 0.55 of 255 or about 140, in
    // front of the colour.
    QColor faded_color(color);
    faded_color.setAlphaF(0.55f);
    return faded_color.name(QColor::HexArgb);
}

QString price_text(std::optional<double> value) {
    return format_trade_price_text(value);
}

// A row's Edit and Delete, and the order they act on as the table showed it.
class PendingActionCell final : public QWidget {
public:
    using QWidget::QWidget;
    PendingOrderBookRow row;
};

// Action cells made in one refresh, more than the tallest dock shows; a book shown for the first
// time gets the others in the turns that follow, so that none of them stops the window for long.
constexpr int CELLS_MADE_PER_TURN = 32;

// The rules of a button of the role, as a rule of the view's sheet.
QString button_rules(const QString& role, const QString& object_name, ThemeMode theme) {
    // The replacement reaches the hover, pressed and disabled rules too, so "QPushButton:hover"
    // becomes "QPushButton#pendingEditBtn:hover". The object names have to be those that
    // _make_pending_action_cell sets, or the buttons lose their look.
    return PendingOrdersView::pending_order_button_style(role, theme)
        .replace("QPushButton", "QPushButton#" + object_name);
}

// The frame, the table and the buttons in a theme. The buttons' looks are rules of the view's
// sheet: a sheet of each button's own was parsed and matched apart for every row made.
QString view_rules(ThemeMode theme) {
    return trade_dock_style_sheet(theme, "pendingOrders") +
           button_rules("edit", "pendingEditBtn", theme) +
           button_rules("delete", "pendingDeleteBtn", theme);
}

} // namespace

QStringList pending_order_cells(const PendingOrderBookRow& row, const QString& zone_id) {
    // Gives eight texts, one for each column before Action. A ticket or time of 0 means that there
    // is none: the ticket then shows as "-" and the time is formatted from an empty value.
    return {row.ticket > 0 ? QString::number(row.ticket) : QString("-"),
            row.symbol.isEmpty() ? QString("-") : row.symbol,
            pending_order_kind_label(row.kind),
            price_text(row.volume),
            price_text(row.price),
            price_text(row.sl),
            price_text(row.tp),
            format_trade_time_text(
                row.time_ms > 0 ? std::optional<double>(row.time_ms) : std::nullopt, zone_id)};
}

PendingOrdersView::PendingOrdersView(Source source, ThemeMode theme, QWidget* parent)
    : QFrame(parent), _source(std::move(source)) {
    setObjectName("pendingOrdersFrame");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);

    _status = make_trade_dock_label("pendingOrdersStatus", this);
    layout->addWidget(_status);

    _table = new QTableWidget(0, COLUMN_COUNT, this);
    _table->setObjectName("pendingOrdersTable");
    _table->setHorizontalHeaderLabels(HEADERS);
    configure_trade_table(*_table);
    _table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(_table, 1);

    _hint = make_trade_dock_label("pendingOrdersHint", this);
    layout->addWidget(_hint);

    setMinimumSize(DOCK_MINIMUM_SIZE);
    resize(DOCK_INITIAL_SIZE);
    apply_pending_orders_theme(theme);
}

void PendingOrdersView::showEvent(QShowEvent* event) {
    // The flag is set from the result of size_trade_dock, so a show at which the sizing does not
    // succeed is followed by another try at the next one.
    QFrame::showEvent(event);
    // Left to follow what it holds, the dock would open at whatever height its texts ask for.
    if (!_dock_sized)
        _dock_sized = size_trade_dock(*this, DOCK_MINIMUM_SIZE, DOCK_INITIAL_SIZE);
}

QString PendingOrdersView::status_text() const {
    return _status->text();
}

QString PendingOrdersView::hint_text() const {
    return _hint->text();
}

void PendingOrdersView::refresh_pending_orders_window() {
    const bool connected = _source.connected && _source.connected();
    // Any callback of the Source may be left unset; each is tested before its call and has a
    // fallback.
    std::vector<PendingOrderBookRow> rows =
        _source.rows ? _source.rows() : std::vector<PendingOrderBookRow>{};
    const QString error = _source.last_error ? _source.last_error().trimmed() : QString();
    // A missing connection outranks an error, so an old failure is not shown for an account that
    // is not connected.
    if (!connected)
        _status->setText("Not connected to a Trade Account.");
    else if (!error.isEmpty())
        _status->setText("Refresh failed: " + error);
    else
        _status->setText(QString("Monitoring %1 pending order(s).").arg(rows.size()));

    const QString zone = _source.zone_id ? _source.zone_id() : QString("system");
    // An equal read ends the work here, before any text is formatted. The rows are moved into the
    // read, so nothing below may use the local vector; its size was taken for the status above.
    if (Read read{connected, zone, std::move(rows)}; read != _read) {
        std::vector<QStringList> shown;
        if (connected) {
            shown.reserve(read.rows.size());
            // The client tag becomes a ninth entry, at the index of the action column, where
            // _write_rows does not read it. It is there for the comparison: an order whose tag
            // alone changed still gets its new row into _rows and so to its buttons.
            for (const PendingOrderBookRow& row : read.rows)
                shown.push_back(pending_order_cells(row, zone) << row.client_tag);
        }
        // Without a connection the new list is empty, so a table that had rows is emptied here.
        if (shown != _shown) {
            _shown = std::move(shown);
            // Both lists must be in place before the call, since _write_rows takes the texts from
            // one and the orders from the other by the same index. The rows are copied because the
            // read itself is kept for the next comparison.
            _rows = connected ? read.rows : std::vector<PendingOrderBookRow>{};
            _write_rows();
        }
        _read = std::move(read);
    }

    // The hint is set at every refresh, even when the table is left alone, because the time of the
    // last update moves on while the book stays the same.
    if (!connected) {
        _hint->setText("Select a Trade Account from the Accounts tab and wait for -> Connected.");
    } else if (_shown.empty()) {
        _hint->setText("No pending orders found in MetaTrader for the selected account.");
    } else {
        const EpochMillis updated = _source.last_update_ms ? _source.last_update_ms() : 0;
        _hint->setText(updated > 0 ? "Last update: " +
                                         format_trade_clock_text(static_cast<double>(updated), zone)
                                   : QString());
    }
}

// Each row is written where it stands: its texts where they changed, and its action cell given
// the order it now shows.
void PendingOrdersView::_write_rows() {
    // Cleared first and found anew below, as this pass may give the last missing cells.
    _cells_due = false;
    const int count = static_cast<int>(_shown.size());
    // Painting is held back until all rows are written and the columns fitted, so no half-written
    // table is seen.
    _table->setUpdatesEnabled(false);
    // Rows that stay keep their items and cells for reuse; those cut off at the end lose theirs.
    _table->setRowCount(count);
    int cells_left = CELLS_MADE_PER_TURN;
    // rowAt gives -1 when no row lies at the top edge, which the clamp turns into 0. The inner max
    // keeps the upper bound from falling to -1 for an empty table, as std::clamp needs a lower
    // bound no higher than the upper one.
    const int first = std::clamp(_table->rowAt(0), 0, std::max(count - 1, 0));
    for (int at = 0; at < count; ++at) {
        // Starts at the top visible row and wraps round. With 100 new rows and row 40 on top, the
        // first pass makes cells for rows 40 to 71, the next for 72 to 99 and 0 to 3.
        const int r = (first + at) % count;
        for (int column = 0; column < ACTION_COLUMN; ++column) {
            const QString& text = _shown[r][column];
            if (QTableWidgetItem* item = _table->item(r, column)) {
                if (item->text() != text)
                    item->setText(text);
                continue;
            }
            auto* item = new QTableWidgetItem(text);
            // Enabled alone: the cell can be neither selected nor edited. Flags and alignment are
            // set once, here, and stay when the text is later replaced.
            item->setFlags(Qt::ItemIsEnabled);
            if (std::ranges::find(CENTRED_COLUMNS, column) != std::end(CENTRED_COLUMNS))
                item->setTextAlignment(Qt::AlignCenter);
            _table->setItem(r, column, item);
        }
        // The cast holds because nothing but the cells of _make_pending_action_cell is put in this
        // column. It must stay so.
        auto* cell = static_cast<PendingActionCell*>(_table->cellWidget(r, ACTION_COLUMN));
        if (!cell && cells_left > 0) {
            // Rows that already have a cell cost nothing here, so each further pass gets its full
            // 32 for rows without one.
            --cells_left;
            cell = static_cast<PendingActionCell*>(_make_pending_action_cell());
            _table->setCellWidget(r, ACTION_COLUMN, cell);
        }
        // Reused cells are given their order too: without this, the buttons of a row would act on
        // the order that stood there before.
        if (cell)
            cell->row = _rows[static_cast<std::size_t>(r)];
        else
            _cells_due = true;
    }
    _fit_columns();
    _table->setUpdatesEnabled(true);
    // One pass at most is on its way, however many refreshes happen before it runs.
    if (_cells_due && !_fill_queued) {
        _fill_queued = true;
        // Queued, so the event loop can handle input and painting between passes. With this view
        // as the context, Qt drops the call if the view is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the write, or that write could not queue the pass after it.
                _fill_queued = false;
                // A refresh in the meantime may have made the missing cells or emptied the table,
                // and then nothing is left to do.
                if (_cells_due)
                    guarded_call("write the pending orders", [this] { _write_rows(); });
            },
            Qt::QueuedConnection);
    }
}

void PendingOrdersView::_fit_columns() {
    best_fit_table_columns(_table, {{ACTION_COLUMN, ACTION_WIDTH}},
                           {{ACTION_COLUMN, ACTION_MIN_WIDTH}}, {});
    _table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Raises the minimum from the 320 by 180 of the constructor to 380 by 210. This first happens
    // when the table is written, so a book that has been empty from the start keeps the smaller
    // one.
    setMinimumSize(FILLED_MINIMUM_SIZE);
    // The dock need not be the direct parent, so the chain is climbed to the nearest one; a view
    // outside a dock changes just its own minimum.
    for (QWidget* parent = parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* dock = qobject_cast<QDockWidget*>(parent)) {
            dock->setMinimumSize(FILLED_MINIMUM_SIZE);
            break;
        }
    }
}

QWidget* PendingOrdersView::_make_pending_action_cell() {
    // Made in the viewport, it is styled once, where it is shown.
    auto* cell = new PendingActionCell(_table->viewport());
    cell->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(4);
    layout->setAlignment(Qt::AlignCenter);

    auto* edit = new QPushButton("Edit", cell);
    edit->setObjectName("pendingEditBtn");
    edit->setFixedWidth(38);
    auto* remove = new QPushButton("Delete", cell);
    remove->setObjectName("pendingDeleteBtn");
    remove->setFixedWidth(50);
    // A font sized in pixels reports a point size of -1 and is left as it is; a font of 9 points
    // becomes 8.
    if (QFont font = remove->font(); font.pointSize() > 1) {
        font.setPointSize(font.pointSize() - 1);
        remove->setFont(font);
    }
    for (QPushButton* button : {edit, remove}) {
        button->setFixedHeight(20);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        layout->addWidget(button);
    }
    // The order is read from the cell at the click: a cell passes from one order to another.
    connect(edit, &QPushButton::clicked, this, [this, cell] {
        // A copy, since the handler may lead to a refresh that gives this cell another order while
        // the handler still uses the row.
        const PendingOrderBookRow row = cell->row;
        if (_edit)
            guarded_call("edit a pending order", [&] { _edit(row); });
    });
    connect(remove, &QPushButton::clicked, this, [this, cell] {
        const PendingOrderBookRow row = cell->row;
        if (_delete)
            guarded_call("delete a pending order", [&] { _delete(row); });
    });
    return cell;
}

QString PendingOrdersView::pending_order_button_style(const QString& role, ThemeMode theme) {
    // Any role other than "edit" gets the look of Delete.
    const bool light = is_light(theme);
    const bool edit = role == "edit";
    const char* border = edit ? (light ? "rgba(37,99,235,110)" : "rgba(147,197,253,128)")
                              : (light ? "rgba(185,28,28,132)" : "rgba(248,113,113,148)");
    const char* background = edit ? (light ? "rgba(59,130,246,14)" : "rgba(59,130,246,18)")
                                  : (light ? "rgba(239,68,68,18)" : "rgba(239,68,68,20)");
    const char* text = edit ? (light ? "#1D4ED8" : "#E5E7EB") : (light ? "#B91C1C" : "#FFFFFF");
    const char* hover = edit ? (light ? "rgba(59,130,246,24)" : "rgba(59,130,246,28)")
                             : (light ? "rgba(239,68,68,28)" : "rgba(239,68,68,32)");
    const char* pressed = edit ? (light ? "rgba(59,130,246,36)" : "rgba(59,130,246,40)")
                               : (light ? "rgba(239,68,68,40)" : "rgba(239,68,68,44)");
    // The places are filled by number, not by position: %6 stands in the first rule but takes the
    // sixth argument, which is empty for Edit and a smaller font for Delete.
    return QString("QPushButton { padding: 0px 8px; border-radius: 4px; border: 1px solid %1; "
                   "background: %2; color: %3; font-weight: 700;%6 }"
                   "QPushButton:hover { background: %4; }"
                   "QPushButton:pressed { background: %5; }"
                   "QPushButton:disabled { color: %7; }")
        .arg(border, background, text, hover, pressed, edit ? "" : " font-size: 10px;",
             faded(text));
}

void PendingOrdersView::apply_pending_orders_theme(ThemeMode theme) {
    // One sheet for both modes: a switch restyles the buttons with the window and sets none.
    static const QString sheet =
        sheet_for_both_modes(view_rules(ThemeMode::Dark), view_rules(ThemeMode::Light));
    // The sheet is built at the first call and shared by all views afterwards; later calls pass on
    // just the theme.
    set_sheet_for_both_modes(*this, sheet, theme);
}

} // namespace morvane
