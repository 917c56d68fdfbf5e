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

namespace morvane {
namespace {

const QStringList HEADERS{"ID", "Symbol", "Type", "Volume", "Entry", "SL", "TP", "Time", "Action"};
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
    QColor faded_color(color);
    faded_color.setAlphaF(0.55f);
    return faded_color.name(QColor::HexArgb);
}

QString price_text(std::optional<double> value) {
    return format_trade_price_text(value);
}

} // namespace

QStringList pending_order_cells(const PendingOrderBookRow& row, const QString& zone_id) {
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
    : QFrame(parent), _source(std::move(source)), _theme(theme) {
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
    const std::vector<PendingOrderBookRow> rows =
        _source.rows ? _source.rows() : std::vector<PendingOrderBookRow>{};
    const QString error = _source.last_error ? _source.last_error().trimmed() : QString();
    if (!connected)
        _status->setText("Not connected to a Trade Account.");
    else if (!error.isEmpty())
        _status->setText("Refresh failed: " + error);
    else
        _status->setText(QString("Monitoring %1 pending order(s).").arg(rows.size()));

    const QString zone = _source.zone_id ? _source.zone_id() : QString("system");
    std::vector<QStringList> shown;
    if (connected) {
        shown.reserve(rows.size());
        for (const PendingOrderBookRow& row : rows)
            shown.push_back(pending_order_cells(row, zone) << row.client_tag);
    }
    if (shown != _shown) {
        _shown = std::move(shown);
        _table->setUpdatesEnabled(false);
        _table->setRowCount(0);
        _table->setRowCount(static_cast<int>(_shown.size()));
        for (int r = 0; r < static_cast<int>(_shown.size()); ++r) {
            for (int column = 0; column < ACTION_COLUMN; ++column) {
                auto* item = new QTableWidgetItem(_shown[r][column]);
                item->setFlags(Qt::ItemIsEnabled);
                if (std::ranges::find(CENTRED_COLUMNS, column) != std::end(CENTRED_COLUMNS))
                    item->setTextAlignment(Qt::AlignCenter);
                _table->setItem(r, column, item);
            }
            _table->setCellWidget(r, ACTION_COLUMN, _make_pending_action_cell(rows[r]));
        }
        _fit_columns();
        _table->setUpdatesEnabled(true);
    }

    if (!connected) {
        _hint->setText("Select a Trade Account from the Accounts tab and wait for -> Connected.");
    } else if (rows.empty()) {
        _hint->setText("No pending orders found in MetaTrader for the selected account.");
    } else {
        const EpochMillis updated = _source.last_update_ms ? _source.last_update_ms() : 0;
        _hint->setText(updated > 0 ? "Last update: " +
                                         format_trade_clock_text(static_cast<double>(updated), zone)
                                   : QString());
    }
}

void PendingOrdersView::_fit_columns() {
    best_fit_table_columns(_table, {{ACTION_COLUMN, ACTION_WIDTH}},
                           {{ACTION_COLUMN, ACTION_MIN_WIDTH}}, {});
    _table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMinimumSize(FILLED_MINIMUM_SIZE);
    for (QWidget* parent = parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* dock = qobject_cast<QDockWidget*>(parent)) {
            dock->setMinimumSize(FILLED_MINIMUM_SIZE);
            break;
        }
    }
}

QWidget* PendingOrdersView::_make_pending_action_cell(const PendingOrderBookRow& row) {
    auto* cell = new QWidget;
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
    connect(edit, &QPushButton::clicked, this, [this, row] {
        if (_edit)
            guarded_call("edit a pending order", [&] { _edit(row); });
    });
    connect(remove, &QPushButton::clicked, this, [this, row] {
        if (_delete)
            guarded_call("delete a pending order", [&] { _delete(row); });
    });
    _style_pending_action_buttons(*cell);
    return cell;
}

QString PendingOrdersView::pending_order_button_style(const QString& role, ThemeMode theme) {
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
    return QString("QPushButton { padding: 0px 8px; border-radius: 4px; border: 1px solid %1; "
                   "background: %2; color: %3; font-weight: 700;%6 }"
                   "QPushButton:hover { background: %4; }"
                   "QPushButton:pressed { background: %5; }"
                   "QPushButton:disabled { color: %7; }")
        .arg(border, background, text, hover, pressed, edit ? "" : " font-size: 10px;",
             faded(text));
}

void PendingOrdersView::_style_pending_action_buttons(QWidget& root) const {
    // Each sheet holds both modes, so a switch restyles the buttons with the window and sets none.
    static const QString edit =
        sheet_for_both_modes(pending_order_button_style("edit", ThemeMode::Dark),
                             pending_order_button_style("edit", ThemeMode::Light));
    static const QString remove =
        sheet_for_both_modes(pending_order_button_style("delete", ThemeMode::Dark),
                             pending_order_button_style("delete", ThemeMode::Light));
    for (QPushButton* button : root.findChildren<QPushButton*>()) {
        if (button->objectName() == "pendingEditBtn")
            set_sheet_for_both_modes(*button, edit, _theme);
        else if (button->objectName() == "pendingDeleteBtn")
            set_sheet_for_both_modes(*button, remove, _theme);
    }
}

void PendingOrdersView::apply_pending_orders_theme(ThemeMode theme) {
    _theme = theme;
    static const QString sheet =
        sheet_for_both_modes(trade_dock_style_sheet(ThemeMode::Dark, "pendingOrders"),
                             trade_dock_style_sheet(ThemeMode::Light, "pendingOrders"));
    set_sheet_for_both_modes(*this, sheet, theme);
    _style_pending_action_buttons(*_table);
}

} // namespace morvane
