#include "trading/accounts/ui/live_trades_cell_stock.h"

#include "base/theming/ui/apply_theme.h"
#include "trading/accounts/ui/live_trades_cells.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <utility>

namespace morvane::live_trades {
namespace {

// Enough for the books that traders keep; past it the spares are destroyed over the turns that
// follow, a few a turn.
constexpr std::size_t SPARE_CELLS = 500;
constexpr std::size_t SPARES_DESTROYED_PER_TURN = 64;

void style_close_button(QPushButton& button) {
    button.setCursor(Qt::PointingHandCursor);
    button.setFocusPolicy(Qt::NoFocus);
    button.setAutoDefault(false);
    button.setDefault(false);
    button.setCheckable(false);
    // Its colours are the view's style sheet's.
    button.setFixedSize(24, 22);
}

} // namespace

CellStock::CellStock(QTableWidget& table, int pl_column, int close_column, const Clock& clock)
    : _table(table), _pl_column(pl_column), _close_column(close_column), _clock(&clock) {}

void CellStock::begin_turn() {
    _turn_start = _clock->monotonic_fine();
    _in_turn = true;
    _cells_left = CELLS_MADE_PER_TURN;
    _given_below_sight = 0;
    _cells_owed = false;
    _restyles_owed = false;
}

void CellStock::restyle_row(QWidget* pl_cell, QWidget* close_cell, bool in_sight) {
    for (QWidget* cell : {pl_cell, close_cell}) {
        if (!cell || !restyle_waits_for_show(*cell))
            continue;
        // A row in sight never shows the theme before; the others wait for their turn. Restyled,
        // a cell keeps its size: the column fit need not wait for them.
        if (!in_sight && (_cells_left <= 0 || out_of_time())) {
            _restyles_owed = true;
            continue;
        }
        --_cells_left;
        _given_below_sight += !in_sight;
        restyle_left_behind(*cell);
    }
}

void CellStock::restyle_in_sight(QWidget* pl_cell, QWidget* close_cell) {
    const int cells_left = _cells_left;
    restyle_row(pl_cell, close_cell, true);
    _cells_left = cells_left;
}

QWidget* CellStock::place_pl_cell(int row, Ticket ticket, const QString& text, const char* tone,
                                  const QColor& color, bool in_sight, bool& placed) {
    QWidget* cell = _place_cell(
        row, _pl_column, ticket, _spare_pl_cells,
        [&] { return make_pl_cell(text, tone, color, _table.viewport()); }, in_sight, placed);
    if (cell)
        static_cast<RowCell*>(cell)->shown_for = ticket;
    return cell;
}

QWidget* CellStock::place_close_cell(int row, Ticket ticket, bool in_sight, bool& placed) {
    return _place_cell(
        row, _close_column, ticket, _spare_close_cells, [this] { return _make_close_cell(); },
        in_sight, placed);
}

QWidget* CellStock::_make_close_cell() {
    auto* wrap = new CloseCell(_table.viewport());
    wrap->setObjectName(CLOSE_WRAP);
    wrap->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(wrap);
    layout->setContentsMargins(6, 0, 6, 10);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    auto* button = new QPushButton("×", wrap);
    wrap->button = button;
    button->setObjectName("liveTradesCloseBtn");
    button->setEnabled(false);
    style_close_button(*button);
    // The position is read from the cell at the click: a cell passes from one position to another.
    // One that passed to another while the button was down closes neither: the trader pressed it
    // on a row that showed the first, and may see either as it is let go of.
    connect(button, &QPushButton::pressed, this, [wrap] { wrap->pressed_for = wrap->ticket; });
    connect(button, &QPushButton::clicked, this, [this, wrap] {
        const Ticket ticket = wrap->ticket;
        const QString symbol = wrap->symbol;
        if (!_close || ticket <= 0 || ticket != std::exchange(wrap->pressed_for, -1))
            return;
        _close(ticket, symbol);
    });
    layout->addWidget(button);
    return wrap;
}

void CellStock::show_close_cell(QWidget& shown, Ticket ticket, const QString& symbol,
                                bool in_flight) const {
    auto& cell = static_cast<CloseCell&>(shown);
    if (ticket > 0)
        cell.shown_for = ticket;
    if (cell.ticket != ticket) {
        cell.ticket = ticket;
        cell.setProperty("ticket", QVariant::fromValue<qlonglong>(ticket));
    }
    if (cell.symbol != symbol) {
        cell.symbol = symbol;
        cell.setProperty("symbol", symbol);
    }
    if (cell.in_flight != in_flight) {
        cell.in_flight = in_flight;
        cell.setProperty("inflight", in_flight);
        cell.button->setText(in_flight ? "…" : "×");
    }
    cell.button->setEnabled(ticket > 0 && !in_flight && _close);
}

QWidget* CellStock::_place_cell(int row, int column, Ticket ticket,
                                std::vector<QPointer<QWidget>>& spares,
                                const std::function<QWidget*()>& make, bool in_sight,
                                bool& placed) {
    QWidget* cell = _table.cellWidget(row, column);
    if (cell)
        return cell;
    // A spare given again is placed and shown, which costs as much as a few made: counted in the
    // time as they are.
    if (!in_sight && out_of_time()) {
        _cells_owed = true;
        return nullptr;
    }
    cell = _take_spare_cell(spares, ticket);
    if (cell) {
        restyle_left_behind(*cell);
    } else if (_may_make_cell()) {
        cell = make();
        leave_restyle_to_owner(*cell);
    }
    if (cell) {
        _table.setCellWidget(row, column, cell);
        placed = true;
        _given_below_sight += !in_sight;
    }
    return cell;
}

bool CellStock::_may_make_cell() {
    if (_cells_left <= 0) {
        _cells_owed = true;
        return false;
    }
    --_cells_left;
    return true;
}

bool CellStock::keep_spare_cell(QWidget* cell) {
    std::vector<QPointer<QWidget>>* spares = nullptr;
    if (cell && cell->objectName() == QLatin1String(PL_WRAP))
        spares = &_spare_pl_cells;
    else if (cell && cell->objectName() == QLatin1String(CLOSE_WRAP))
        spares = &_spare_close_cells;
    if (!spares)
        return false;
    cell->hide();
    // A spare button closes nothing, whoever clicks it.
    if (cell->objectName() == QLatin1String(CLOSE_WRAP))
        show_close_cell(*cell, 0, {}, false);
    spares->emplace_back(cell);
    // Every cell of the rows taken out is kept in the turn: each one destroyed there would cost
    // a deferred delete, and a few hundred of them stop the window.
    if (spares->size() > SPARE_CELLS && !_trim_due) {
        _trim_due = true;
        QMetaObject::invokeMethod(this, [this] { _trim_spares(); }, Qt::QueuedConnection);
    }
    return true;
}

void CellStock::_trim_spares() {
    _trim_due = false;
    bool more = false;
    for (auto* spares : {&_spare_pl_cells, &_spare_close_cells}) {
        std::erase_if(*spares, [](const QPointer<QWidget>& cell) { return !cell; });
        std::size_t destroyed = 0;
        // The oldest go first: the newest showed the positions likeliest to come back.
        while (spares->size() > SPARE_CELLS && destroyed < SPARES_DESTROYED_PER_TURN) {
            delete spares->front().data();
            spares->erase(spares->begin());
            ++destroyed;
        }
        more = more || spares->size() > SPARE_CELLS;
    }
    if (more) {
        _trim_due = true;
        QMetaObject::invokeMethod(this, [this] { _trim_spares(); }, Qt::QueuedConnection);
    }
}

QWidget* CellStock::_take_spare_cell(std::vector<QPointer<QWidget>>& spares, Ticket ticket) {
    const bool may_restyle = _cells_left > 0;
    const auto usable = [&](const QPointer<QWidget>& cell) {
        return cell && (may_restyle || !restyle_waits_for_show(*cell));
    };
    // Its own cell shows what the row shows already: given another's, the label is laid out and
    // its text shaped again as it is shown.
    auto found = spares.rend();
    if (ticket > 0)
        found = std::find_if(spares.rbegin(), spares.rend(), [&](const QPointer<QWidget>& cell) {
            // The ticket first: whether a cell waits for its restyle is read from its properties.
            return cell && static_cast<RowCell*>(cell.data())->shown_for == ticket && usable(cell);
        });
    if (found == spares.rend()) {
        std::erase_if(spares, [](const QPointer<QWidget>& cell) { return !cell; });
        found = std::find_if(spares.rbegin(), spares.rend(), usable);
    }
    if (found == spares.rend())
        return nullptr;
    QWidget* cell = *found;
    spares.erase(std::next(found).base());
    if (restyle_waits_for_show(*cell))
        --_cells_left;
    return cell;
}

} // namespace morvane::live_trades
