#include "trading/accounts/ui/live_trades_view.h"

#include "base/core/guarded_call.h"
#include "base/core/numbers.h"
#include "base/theming/plain_tooltip.h"
#include "base/theming/style_sheet.h"
#include "base/theming/ui/apply_theme.h"
#include "trading/accounts/live_book.h"
#include "trading/accounts/trade_account_selection.h"
#include "trading/accounts/ui/live_trades_cell_stock.h"
#include "trading/accounts/ui/live_trades_cells.h"
#include "trading/accounts/ui/trade_table_widgets.h"

#include <QColor>
#include <QDockWidget>
#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace morvane {
namespace {

using live_trades::cell_style_sheet;
using live_trades::CellKeepingDelegate;
using live_trades::CloseCell;
using live_trades::pl_label;
using live_trades::pl_tone;
using live_trades::pl_tone_color;
using live_trades::PlCell;
using live_trades::PlLabel;
using live_trades::profit_sign;
using live_trades::TableItem;

const Clock& default_clock() {
    static const SystemClock clock;
    return clock;
}

constexpr QSize DOCK_MINIMUM_SIZE(320, 180);
constexpr QSize DOCK_INITIAL_SIZE(980, 260);

const QStringList HEADERS{"ID",          "Symbol", "Side", "Volume", "Entry",
                          "SL",          "TP",     "Swap", "P/L",    "Price Risk",
                          "Spread Risk", "Total",  "Calc", "Time",   "Action"};
constexpr int INITIAL_WIDTHS[] = {54, 74, 48, 64, 86, 86, 86, 62, 78, 92, 96, 82, 72, 128, 54};
const std::map<int, int> MAX_WIDTHS{{1, 132}, {9, 116}, {10, 122}, {11, 104}, {12, 92}, {13, 162}};

QString volume_text(double volume) {
    if (!std::isfinite(volume) || volume == 0)
        return "-";
    return trimmed_text(volume, 10);
}

EpochMillis row_time(const PositionRow& row) {
    return row.time_update_msc > 0 ? row.time_update_msc : row.time_msc;
}

bool same_number(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Whether the texts of a row, all but its profit's, are those of `shown`.
bool same_texts(const PositionRow& shown, const PositionRow& row) {
    return shown.ticket == row.ticket && shown.side == row.side &&
           same_number(shown.volume, row.volume) && same_number(shown.price_open, row.price_open) &&
           same_number(shown.sl, row.sl) && same_number(shown.tp, row.tp) &&
           same_number(shown.swap, row.swap) && shown.time_msc == row.time_msc &&
           shown.time_update_msc == row.time_update_msc && shown.symbol == row.symbol &&
           shown.fields == row.fields;
}

// Close to the shaped width, at a fraction of its cost: the glyphs' advances are cached.
int text_width(const QFontMetricsF& metrics, const QString& text) {
    qreal width = 0;
    for (const QChar c : text)
        width += metrics.horizontalAdvance(c);
    return static_cast<int>(std::ceil(width));
}

TableItem* table_item(QTableWidgetItem* item) {
    return static_cast<TableItem*>(item);
}

} // namespace

LiveTradesView::LiveTradesView(const LiveBook& book, const AccountSelection& selection,
                               ThemeMode theme, QWidget* parent)
    : QFrame(parent),
      _book(book),
      _selection(selection),
      _theme(theme),
      _turn_clock(&default_clock()) {
    setObjectName("liveTradesFrame");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);

    _status = make_trade_dock_label("liveTradesStatus", this);
    layout->addWidget(_status);

    _table = new live_trades::CellTable(COLUMN_COUNT, {PL_COLUMN, ACTION_COLUMN}, this);
    _table->setObjectName("liveTradesTable");
    _table->setHorizontalHeaderLabels(HEADERS);
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    configure_trade_table(*_table);
    _cells =
        std::make_unique<live_trades::CellStock>(*_table, PL_COLUMN, ACTION_COLUMN, *_turn_clock);
    _table->setItemDelegate(new CellKeepingDelegate(
        [this](QWidget* cell) { return _cells->keep_spare_cell(cell); }, _table));
    _table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    for (int column = 0; column < COLUMN_COUNT; ++column) {
        _table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
        _table->setColumnWidth(column, INITIAL_WIDTHS[column]);
    }
    // Rows scrolled into sight, or uncovered by a taller dock, are restyled before they are
    // painted.
    connect(_table->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { _restyle_rows_in_sight(); });
    _table->viewport()->installEventFilter(this);
    layout->addWidget(_table, 1);

    _hint = make_trade_dock_label("liveTradesHint", this);
    layout->addWidget(_hint);

    setMinimumSize(320, 180);
    apply_theme(theme);
}

// The table goes first, while the stock that keeps its spare cells is whole.
LiveTradesView::~LiveTradesView() {
    delete _table;
}

bool LiveTradesView::writing_in_turns() const {
    return _rows_owed || _cells->cells_owed() || _cells->restyles_owed() || _fit_from >= 0;
}

void LiveTradesView::set_turn_clock(const Clock& clock) {
    _turn_clock = &clock;
    _cells->set_clock(clock);
}

QString LiveTradesView::status_text() const {
    return _status->text();
}

QString LiveTradesView::summary_text() const {
    return _hint->text();
}

void LiveTradesView::set_close_request(CloseRequest request) {
    _close_request = std::move(request);
    _cells->set_close(!_close_request ? live_trades::CellStock::Close{}
                                      : [this](Ticket ticket, const QString& symbol) {
                                            guarded_call("close a position",
                                                         [&] { _close_request(ticket, symbol); });
                                            // The request marked the ticket: its button comes
                                            // back disabled.
                                            refresh_live_trades_window();
                                        });
    // The buttons shown are enabled by the redraw.
    refresh_live_trades_window();
}

void LiveTradesView::set_trade_math(SymbolTradeMathLookup trade_math) {
    _trade_math_seen.clear();
    _trade_math = {};
    _trade_math_lookup = std::move(trade_math);
    if (_trade_math_lookup)
        _trade_math = [this](const QString& symbol) { return _symbol_math(symbol); };
    for (RowShown& shown : _row_shown)
        shown.texts = false;
    refresh_live_trades_window();
}

const Json& LiveTradesView::_symbol_math(const QString& symbol) {
    static const Json none;
    if (!_trade_math_lookup)
        return none;
    auto found = _trade_math_seen.find(symbol);
    if (found == _trade_math_seen.end())
        found = _trade_math_seen.emplace(symbol, _trade_math_lookup(symbol)).first;
    return found->second;
}

void LiveTradesView::set_close_in_flight(CloseInFlight in_flight) {
    _close_in_flight = std::move(in_flight);
    refresh_live_trades_window();
}

bool LiveTradesView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == _table->viewport())
        _restyle_rows_in_sight();
    return QFrame::eventFilter(watched, event);
}

void LiveTradesView::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    // Left to follow what it holds, the dock would grow and shrink with every text above and
    // below the table that wraps differently.
    if (!_dock_sized)
        _dock_sized = size_trade_dock(*this, DOCK_MINIMUM_SIZE, DOCK_INITIAL_SIZE);
    // Hidden while it kept its picture, the table has none to keep: it waits for its rows as
    // a table shown for the first time does.
    if (_picture_held && !_table->viewport()->isHidden())
        _release_picture();
    _showing = true;
    refresh_live_trades_window();
    _showing = false;
}

std::vector<PositionRow> LiveTradesView::_shown_rows() const {
    std::vector<PositionRow> rows = _book.positions();
    if (_display_rows)
        rows = _display_rows(std::move(rows));
    // Rows are large: their places are sorted, and each row moved once.
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::ranges::stable_sort(
        order, [&](std::size_t a, std::size_t b) { return row_time(rows[a]) > row_time(rows[b]); });
    std::vector<PositionRow> sorted;
    sorted.reserve(rows.size());
    for (const std::size_t i : order)
        sorted.push_back(std::move(rows[i]));
    return sorted;
}

void LiveTradesView::refresh_live_trades_window_soon() {
    if (_refresh_due)
        return;
    _refresh_due = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!_refresh_due)
                return;
            // A fit left to turns of its own takes this one, and the redraw the next: the two
            // together would take as long as the fit was put off for, and fit turns back to back
            // would keep the prices from moving until the fit ended.
            if (_fit_from >= 0 && isVisible() && !_fitted_last_turn) {
                _refresh_due = false;
                _fitted_last_turn = true;
                guarded_call("fit the live trades", [this] { _fit_turn(); });
                refresh_live_trades_window_soon();
                return;
            }
            _fitted_last_turn = false;
            guarded_call("redraw the live trades", [this] { refresh_live_trades_window(); });
        },
        Qt::QueuedConnection);
}

void LiveTradesView::refresh_live_trades_window() {
    _refresh_due = false;
    if (!isVisible())
        return;
    _turn_start = _turn_clock->monotonic_fine();
    const bool connected = _selection.is_proxy_connected();
    const std::vector<PositionRow> rows = _shown_rows();
    if (!connected)
        _status->setText("Not connected to a Trade Account.");
    else if (!_book.last_error().isEmpty())
        _status->setText("Refresh failed: " + _book.last_error());
    else
        _status->setText(QString("Monitoring %1 open position(s).").arg(rows.size()));

    // Nothing is painted before the turn ends: the table is written as it stands, and only the
    // cells whose look changed are repainted.
    bool dirty = false;
    const int count = connected ? static_cast<int>(rows.size()) : 0;
    if (count > 0)
        _keep_rows_of(rows, dirty);
    if (_table->rowCount() != count) {
        _fit_memo.resize_rows(*_table, count);
        _table->setRowCount(count);
        dirty = true;
    }
    _cell_widths.resize(static_cast<std::size_t>(count));
    _row_texts.resize(static_cast<std::size_t>(count));
    _row_shown.resize(static_cast<std::size_t>(count));
    const QString zone = _zone();
    _trade_math_seen.clear();
    _plain_metrics.emplace(QFont());
    QFont bold;
    bold.setBold(true);
    _bold_metrics.emplace(bold);
    // The rows in sight are written and get their cells first, then the others from the first
    // that the turn before left owed: a book whose figures move at every poll is still written
    // through, instead of its rows below sight over and over.
    const auto [first, last] = _rows_in_sight();
    const int sighted = std::max(last - first + 1, 0);
    const int below_sight = count > 0 ? (last + 1) % count : 0;
    const int resume = _rows_owed && _resume_row >= 0 && _resume_row < count &&
                               (_resume_row < first || _resume_row > last)
                           ? (_resume_row - below_sight + count) % count
                           : 0;
    const bool filling = _cells->cells_owed();
    _cells->begin_turn();
    _rows_owed = false;
    _rows_touched.clear();
    _resume_row = -1;
    // Whether a row owed shows another position, or none: the picture is kept till it does not.
    bool rows_elsewhere = false;
    int rows_left = _rows_a_turn;
    for (int at = 0; at < count; ++at) {
        const bool in_sight = at < sighted;
        const int row = in_sight
                            ? first + at
                            : (below_sight + (resume + at - sighted) % (count - sighted)) % count;
        guarded_call("write a live trade", [&] {
            const int cells_left = _cells->cells_left();
            _restyle_cells_left_behind(row, in_sight);
            const RowWrite write =
                _write_row(row, rows[row], zone, in_sight, in_sight || rows_left > 0, dirty);
            if (write == RowWrite::Owed) {
                _rows_owed = true;
                if (_resume_row < 0)
                    _resume_row = row;
                const RowShown& shown = _row_shown[static_cast<std::size_t>(row)];
                if (!shown.texts || shown.position.ticket != rows[row].ticket)
                    rows_elsewhere = true;
            }
            if (write == RowWrite::Written)
                --rows_left;
            if (write == RowWrite::Written || _cells->cells_left() != cells_left)
                _rows_touched.push_back(row);
        });
    }
    _cells->end_turn();
    _announce_new_items();
    _fit_owed = _fit_owed || dirty;
    if (writing_in_turns()) {
        // What the fit will measure of this turn's rows is measured in this turn, a run of rows
        // at a time, while it has time; the fit measures the rest in turns of its own.
        std::ranges::sort(_rows_touched);
        for (std::size_t i = 0; i < _rows_touched.size() && _time_left();) {
            std::size_t end = i + 1;
            while (end < _rows_touched.size() && _rows_touched[end] <= _rows_touched[end - 1] + 1)
                ++end;
            _fit_memo.measure_rows(*_table, _rows_touched[i], _rows_touched[end - 1] + 1);
            i = end;
        }
        refresh_live_trades_window_soon();
    }
    // Rows that show their own positions with older figures catch up in sight.
    _held_for_rows = _rows_owed && rows_elsewhere;
    if (_held_for_rows) {
        _hold_picture();
    } else {
        // While the cells of a first showing are still coming, the fit waits for the last of
        // them, unless the rows are only now all in their places.
        if (_fit_owed && (!_cells->cells_owed() || !filling || _picture_held)) {
            _fit_owed = false;
            _fit_from = 0;
        }
        // A picture kept, or none shown yet, waits for the fit too: the rows come in sight in
        // the columns that they are shown in once settled.
        if (_fit_from >= 0 && !_fit_while_time_left() && (_picture_held || _showing))
            _hold_picture();
        else
            _release_picture();
    }
    if (_fit_from >= 0)
        refresh_live_trades_window_soon();

    _hint->setText(connected ? build_live_trades_summary_line(_book, zone)
                             : "Select a Trade Account from the Accounts tab and wait for -> "
                               "Connected.");
}

// The newest position comes first, so a new one, or one closed, would move every row below it and
// have each rewritten, its close button made again and the columns refitted. Rows of positions that
// are gone are taken out and rows for new ones put in, so that the others keep theirs.
void LiveTradesView::_keep_rows_of(const std::vector<PositionRow>& rows, bool& dirty) {
    // A row put in and not written yet is known by the position it was put in for.
    const auto ticket_of_row = [&](int row) -> Ticket {
        if (const auto at = static_cast<std::size_t>(row);
            at < _row_shown.size() && _row_shown[at].ticket > 0)
            return _row_shown[at].ticket;
        const QTableWidgetItem* id = _table->item(row, 0);
        return id ? id->data(Qt::UserRole).toLongLong() : 0;
    };
    std::set<Ticket> wanted;
    for (const PositionRow& position : rows)
        if (position.ticket > 0)
            wanted.insert(position.ticket);
    // A run of rows goes or comes in one step: the table lays out and places every cell widget
    // again at each, so row by row a reconnect's score of new positions cost a score of layouts.
    const bool took = take_out_rows(
        *_table, [&](int row) { return wanted.contains(ticket_of_row(row)); },
        [&](int first, int end) {
            for (int row = end - 1; row >= first; --row) {
                _drop_row_records(row);
                _fit_memo.remove_row(row);
            }
        });
    dirty = dirty || took;
    QAbstractItemModel& model = *_table->model();
    std::set<Ticket> shown;
    for (int row = 0; row < _table->rowCount(); ++row)
        shown.insert(ticket_of_row(row));
    const int count = static_cast<int>(rows.size());
    for (int row = 0; row < count;) {
        const auto is_shown_at = [&](int at) {
            return at < _table->rowCount() &&
                   ticket_of_row(at) == rows[static_cast<std::size_t>(at)].ticket;
        };
        if (is_shown_at(row)) {
            ++row;
            continue;
        }
        // Shown further down, the order itself has changed: the rows are written where they fall.
        if (shown.contains(rows[static_cast<std::size_t>(row)].ticket))
            return;
        // The new rows up to the next that is shown where it falls, or shown at all.
        int end = row + 1;
        while (end < count && !shown.contains(rows[static_cast<std::size_t>(end)].ticket))
            ++end;
        model.insertRows(row, end - row);
        for (int added = row; added < end; ++added) {
            _add_row_records(added);
            _fit_memo.insert_row(added);
            if (static_cast<std::size_t>(added) < _row_shown.size())
                _row_shown[static_cast<std::size_t>(added)].ticket =
                    std::max<Ticket>(rows[static_cast<std::size_t>(added)].ticket, 0);
        }
        dirty = true;
        row = end;
    }
}

std::pair<int, int> LiveTradesView::_rows_in_sight() const {
    const int count = _table->rowCount();
    if (count == 0)
        return {0, -1};
    const int first = std::clamp(_table->rowAt(0), 0, count - 1);
    const int height = _table->viewport()->height();
    if (height <= 0)
        return {first, first - 1};
    const int below = _table->rowAt(height - 1);
    return {first, below < first ? count - 1 : below};
}

void LiveTradesView::_restyle_cells_left_behind(int row, bool in_sight) {
    const RowShown& shown = _row_shown[static_cast<std::size_t>(row)];
    _cells->restyle_row(shown.pl_cell, shown.close_cell, in_sight);
}

void LiveTradesView::_restyle_rows_in_sight() {
    if (!isVisible())
        return;
    const int shown = std::min(_table->rowCount(), static_cast<int>(_row_shown.size()));
    const auto [first, last] = _rows_in_sight();
    for (int row = first; row <= std::min(last, shown - 1); ++row) {
        const RowShown& cells = _row_shown[static_cast<std::size_t>(row)];
        _cells->restyle_in_sight(cells.pl_cell, cells.close_cell);
    }
}

void LiveTradesView::_drop_row_records(int row) {
    const auto at = static_cast<std::size_t>(row);
    if (at < _cell_widths.size())
        _cell_widths.erase(_cell_widths.begin() + row);
    if (at < _row_texts.size())
        _row_texts.erase(_row_texts.begin() + row);
    if (at < _row_shown.size())
        _row_shown.erase(_row_shown.begin() + row);
}

void LiveTradesView::_add_row_records(int row) {
    if (static_cast<std::size_t>(row) <= _cell_widths.size())
        _cell_widths.insert(_cell_widths.begin() + row, std::array<int, COLUMN_COUNT>{});
    if (static_cast<std::size_t>(row) <= _row_texts.size())
        _row_texts.insert(_row_texts.begin() + row, RowTexts{});
    if (static_cast<std::size_t>(row) <= _row_shown.size())
        _row_shown.insert(_row_shown.begin() + row, RowShown{});
}

LiveTradesView::RowWrite LiveTradesView::_write_row(int row, const PositionRow& position,
                                                    const QString& zone, bool in_sight,
                                                    bool may_write, bool& dirty) {
    RowShown& shown = _row_shown[static_cast<std::size_t>(row)];
    const bool same = shown.texts && shown.zone == zone && same_texts(shown.position, position);
    const QString symbol = same ? shown.symbol : position.symbol.trimmed().toUpper();
    const Json& math = _symbol_math(symbol);
    RowWrite write = RowWrite::Kept;
    if (!same || shown.math != math) {
        // The row, its profit and its button stay as they are till a later redraw writes them.
        if (!may_write)
            return RowWrite::Owed;
        write = RowWrite::Written;
        _write_texts(row, position, zone, dirty);
        shown.texts = true;
        shown.position = position;
        shown.zone = zone;
        shown.math = math;
        shown.symbol = symbol;
    }
    if (!shown.pl || !shown.pl_cell || !same_number(shown.profit, position.profit))
        _write_pl(row, position, in_sight, dirty, true);

    const Ticket ticket = position.ticket > 0 ? position.ticket : 0;
    const bool in_flight = ticket > 0 && _close_in_flight && _close_in_flight(ticket);
    QWidget* cell = shown.close_cell;
    if (!cell) {
        bool placed = false;
        cell = _cells->place_close_cell(row, ticket, in_sight, placed);
        if (placed) {
            _fit_memo.forget_cell(row, ACTION_COLUMN);
            dirty = true;
        }
        if (!cell)
            return write;
    }
    shown.close_cell = cell;
    // The button's text follows the close.
    if (static_cast<CloseCell*>(cell)->in_flight != in_flight)
        _fit_memo.forget_cell(row, ACTION_COLUMN);
    _cells->show_close_cell(*cell, ticket, symbol, in_flight);
    return write;
}

void LiveTradesView::_write_texts(int row, const PositionRow& position, const QString& zone,
                                  bool& dirty) {
    const Json fields = trade_row_fields(position);
    const QString symbol = position.symbol.trimmed().toUpper();
    const Ticket ticket = position.ticket > 0 ? position.ticket : 0;
    const double time = static_cast<double>(row_time(position));
    const QString texts[] = {
        ticket > 0 ? QString::number(ticket) : QString("-"),
        symbol.isEmpty() ? QString("-") : symbol,
        position.side == Side::Buy ? "BUY" : "SELL",
        volume_text(position.volume),
        format_live_trade_price_text(position.price_open, fields, symbol, _trade_math),
        format_live_trade_price_text(position.sl, fields, symbol, _trade_math),
        format_live_trade_price_text(position.tp, fields, symbol, _trade_math),
        format_trade_table_money_text(position.swap),
    };
    // The risk and time texts cost the most and seldom change: made again only when their
    // inputs do.
    RowTexts& known = _row_texts[static_cast<std::size_t>(row)];
    if (!known.valid || known.time != time || known.zone != zone || known.fields != fields) {
        known = {.valid = true,
                 .fields = fields,
                 .time = time,
                 .zone = zone,
                 .texts = {format_trade_mm_risk_component_text(fields, "price"),
                           format_trade_mm_risk_component_text(fields, "spread"),
                           format_trade_mm_risk_component_text(fields, "total"),
                           format_trade_mm_calc_time_text(fields),
                           time > 0 ? format_trade_time_text(time, zone) : QString("-")},
                 .risk_tip = trade_mm_risk_tooltip(fields)};
    }
    const QString& risk_tip = known.risk_tip;
    _row_shown[static_cast<std::size_t>(row)].ticket = ticket;
    for (int column = 0; column < ACTION_COLUMN; ++column) {
        if (column == PL_COLUMN)
            continue;
        const QString& text =
            column < PL_COLUMN ? texts[column] : known.texts[static_cast<std::size_t>(column - 9)];
        QTableWidgetItem* item = _table->item(row, column);
        if (!item) {
            item = new TableItem(text);
            item->setTextAlignment(Qt::AlignCenter);
            if (column == 0)
                item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(ticket));
            _put_new_item(row, column, item);
            _fit_memo.forget_cell(row, column);
            _set_cell_width(row, column, text_width(*_plain_metrics, text) + 22);
            dirty = true;
        } else if (item->text() != text) {
            item->setText(text);
            _fit_memo.forget_cell(row, column);
            // A new ticket is a new row; another text only matters when it may move the fit.
            if (_set_cell_width(row, column, text_width(*_plain_metrics, text) + 22) || column == 0)
                dirty = true;
        }
        if (column >= 9 && column <= 12)
            table_item(item)->set_tip(risk_tip);
        if (column == 0)
            item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(ticket));
    }
}

void LiveTradesView::_write_pl(int row, const PositionRow& position, bool in_sight, bool& dirty,
                               bool measure) {
    RowShown& shown = _row_shown[static_cast<std::size_t>(row)];
    const QString text = format_trade_table_money_text(position.profit);
    const char* tone = pl_tone(position.profit);
    const QColor color = pl_tone_color(position.profit, _theme);
    bool changed = false;
    if (!shown.pl || shown.pl_text != text) {
        QTableWidgetItem* item = _table->item(row, PL_COLUMN);
        if (!item) {
            item = new TableItem(text);
            item->setTextAlignment(Qt::AlignCenter);
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
            // The cell's label shows the text in its colour; the item's own would show through it.
            item->setForeground(QColor(Qt::transparent));
            _put_new_item(row, PL_COLUMN, item);
            dirty = changed = true;
        } else if (item->text() != text) {
            // The item's text is never painted, the label shows it: the view need not hear of it.
            const QSignalBlocker quiet(_table->model());
            item->setText(text);
            changed = true;
        }
        shown.pl = true;
        shown.pl_text = text;
    }
    shown.profit = position.profit;
    QWidget* cell = shown.pl_cell;
    if (!cell) {
        bool placed = false;
        cell = _cells->place_pl_cell(row, position.ticket, text, tone, color, in_sight, placed);
        dirty = dirty || placed;
        changed = changed || placed;
        shown.pl_cell = cell;
    }
    if (PlLabel* label = pl_label(cell)) {
        if (label->text() != text)
            changed = true;
        label->show_profit(text, tone, color);
    }
    // A cell placed, or whose label is as wide as another text, is measured again.
    if (changed)
        _fit_memo.forget_cell(row, PL_COLUMN);
    // The fit takes the label, as wide as the item's bold text and its margins.
    if (changed && measure && _bold_metrics &&
        _set_cell_width(row, PL_COLUMN, text_width(*_bold_metrics, text) + 24))
        dirty = true;
}

void LiveTradesView::_put_new_item(int row, int column, QTableWidgetItem* item) {
    {
        const QSignalBlocker quiet(_table->model());
        _table->setItem(row, column, item);
    }
    _new_items_first = _new_items_first < 0 ? row : std::min(_new_items_first, row);
    _new_items_last = std::max(_new_items_last, row);
}

void LiveTradesView::_announce_new_items() {
    if (_new_items_first < 0)
        return;
    const int first = std::exchange(_new_items_first, -1);
    const int last = std::min(std::exchange(_new_items_last, -1), _table->rowCount() - 1);
    if (first > last)
        return;
    QAbstractItemModel& model = *_table->model();
    Q_EMIT model.dataChanged(model.index(first, 0), model.index(last, COLUMN_COUNT - 1));
}

bool LiveTradesView::_set_cell_width(int row, int column, int width) {
    if (row < 0 || static_cast<std::size_t>(row) >= _cell_widths.size())
        return true;
    int& known = _cell_widths[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    const int before = known;
    known = width;
    if (before == width)
        return false;
    // The fit takes the widest cell of the column, held within the column's limits.
    // Widths are estimates: any within a few pixels of the column's counts as its widest.
    constexpr int SLACK = 3;
    const int current = _table->columnWidth(column);
    const auto high = MAX_WIDTHS.find(column);
    const bool at_most = high != MAX_WIDTHS.end() && current >= high->second;
    if (width + SLACK >= current)
        return !at_most || width < before;
    return before + SLACK >= current && current > INITIAL_WIDTHS[column];
}

void LiveTradesView::refresh_live_trades_quote_pl_cells() {
    // A full redraw on its way writes the profits too.
    if (_refresh_due || !isVisible() || _table->rowCount() == 0)
        return;
    const std::vector<PositionRow> rows = _shown_rows();
    bool dirty = false;
    const int count = std::min(
        {_table->rowCount(), static_cast<int>(rows.size()), static_cast<int>(_row_shown.size())});
    for (int row = 0; row < count; ++row) {
        const PositionRow& position = rows[row];
        if (position.ticket <= 0)
            continue;
        const RowShown& shown = _row_shown[static_cast<std::size_t>(row)];
        if (shown.pl && shown.pl_cell && same_number(shown.profit, position.profit))
            continue;
        const QTableWidgetItem* id = _table->item(row, 0);
        if (id && id->data(Qt::UserRole).toLongLong() != position.ticket)
            continue;
        // Profits alone never refit the columns: the next full redraw does when it must.
        _write_pl(row, position, false, dirty, false);
    }
    _announce_new_items();
    if (const QString line = build_live_trades_summary_line(_book, _zone()); !line.isEmpty())
        _hint->setText(line);
}

void LiveTradesView::_hold_picture() {
    if (_picture_held)
        return;
    _picture_held = true;
    // The rows and buttons under the picture are not those it shows.
    _table->viewport()->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    if (_showing)
        _table->viewport()->hide();
    else
        _table->setUpdatesEnabled(false);
}

void LiveTradesView::_release_picture() {
    if (!std::exchange(_picture_held, false))
        return;
    _table->viewport()->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    if (_table->viewport()->isHidden())
        _table->viewport()->show();
    _table->setUpdatesEnabled(true);
}

bool LiveTradesView::_fit_while_time_left() {
    constexpr int ROWS_A_RUN = 32;
    const int count = _table->rowCount();
    while (_fit_from >= 0 && _fit_from < count && _time_left()) {
        const int end = std::min(_fit_from + ROWS_A_RUN, count);
        _fit_memo.measure_rows(*_table, _fit_from, end);
        _fit_from = end;
    }
    if (_fit_from < 0 || _fit_from < count)
        return false;
    _fit_from = -1;
    _refresh_layout();
    return true;
}

void LiveTradesView::_fit_turn() {
    _turn_start = _turn_clock->monotonic_fine();
    if (_fit_while_time_left() && !_held_for_rows)
        _release_picture();
}

void LiveTradesView::_refresh_layout() {
    std::map<int, int> min_widths;
    for (int column = 0; column < ACTION_COLUMN; ++column)
        min_widths[column] = INITIAL_WIDTHS[column];
    best_fit_table_columns(_table, {{ACTION_COLUMN, 54}}, min_widths, MAX_WIDTHS, _fit_memo);
    _table->verticalHeader()->setDefaultSectionSize(
        std::max(32, _table->verticalHeader()->defaultSectionSize()));
    setMinimumSize(360, 210);
    for (QWidget* parent = parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* dock = qobject_cast<QDockWidget*>(parent)) {
            dock->setMinimumSize(360, 210);
            break;
        }
    }
    Q_EMIT layout_refreshed();
}

void LiveTradesView::apply_theme(ThemeMode theme) {
    // One sheet for both modes: a switch restyles the close buttons and P/L labels once, in the
    // window's own turns, instead of all at once for a new sheet.
    static const QString sheet = sheet_for_both_modes(
        trade_dock_style_sheet(ThemeMode::Dark, "liveTrades") + cell_style_sheet(ThemeMode::Dark),
        trade_dock_style_sheet(ThemeMode::Light, "liveTrades") +
            cell_style_sheet(ThemeMode::Light));
    set_sheet_for_both_modes(*this, sheet, theme);
    static_cast<CellKeepingDelegate*>(_table->itemDelegate())->forget_places();
    if (theme != _theme) {
        _theme = theme;
        // Restyled, the cell widgets may want other sizes.
        _fit_memo.forget_column(PL_COLUMN);
        _fit_memo.forget_column(ACTION_COLUMN);
        for (const RowShown& shown : _row_shown)
            if (PlLabel* label = pl_label(shown.pl_cell))
                label->set_color(pl_tone_color(shown.profit, theme));
    }
    refresh_live_trades_window();
}

} // namespace morvane
