// The cell widgets of Live Trades' rows: the P/L labels and the close buttons, made, placed in
// their cells, kept while their rows are out and given again to the rows that come back.
#pragma once

#include "base/core/clock.h"
#include "trading/model/trade_codes.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <vector>

class QColor;
class QPushButton;
class QTableWidget;
class QWidget;

namespace morvane::live_trades {

class CellStock final : public QObject {
public:
    // Cell widgets made, or kept ones restyled, in one redraw: more than the tallest dock shows. A
    // book shown for the first time, or one that returns after a theme switch while it was away,
    // gets the rest in the turns that follow, as does a view shown again after a theme switch
    // while it was hidden, so that a few hundred positions, each cell styled against the
    // application's sheet, do not stop the window for as long as they all take.
    static constexpr int CELLS_MADE_PER_TURN = 64;

    // What a redraw may spend on the rows below sight, their cells made, restyled or given again
    // from the spares: past it those rows wait for the turns that follow, however few it made. A
    // cell styled against the application's sheet costs a millisecond or more while the window is
    // busy, and a style sheet of many rules costs more than the count allows for.
    static constexpr std::chrono::milliseconds TIME_PER_TURN{20};

    // `clock` tells the time of a redraw, its monotonic time read; it outlives the stock.
    CellStock(QTableWidget& table, int pl_column, int close_column, const Clock& clock);
    void set_clock(const Clock& clock) { _clock = &clock; }

    // A click on a close button whose position is the one it was pressed on. Without one the
    // buttons stay disabled.
    using Close = std::function<void(Ticket ticket, const QString& symbol)>;
    void set_close(Close close) { _close = std::move(close); }

    // A redraw may make or restyle `CELLS_MADE_PER_TURN` cell widgets from its start to its end;
    // between redraws none are made.
    void begin_turn();
    void end_turn() {
        _cells_left = 0;
        _in_turn = false;
    }
    // Whether this redraw has spent its time on rows below sight; never between redraws, nor
    // before it has given a row below sight its two cells, so that rows in sight taking the
    // whole time, as on a busy machine, still leave the book to fill.
    bool out_of_time() const {
        return _in_turn && _given_below_sight >= CELLS_A_ROW &&
               _clock->monotonic_fine() - _turn_start >= TIME_PER_TURN;
    }
    // What this redraw may still make or restyle: a row that lowered it was given cells.
    int cells_left() const { return _cells_left; }
    // Whether a row of the last redraw went without a cell widget, or without its restyle.
    bool cells_owed() const { return _cells_owed; }
    bool restyles_owed() const { return _restyles_owed; }

    // A theme switch made while the view was hidden leaves its cell widgets as they were: showing
    // them all restyled would stop the window for as long as a few hundred rows take. A row's
    // cells are restyled when it is in sight, else while this redraw may make cells, each
    // counting as one made.
    void restyle_row(QWidget* pl_cell, QWidget* close_cell, bool in_sight);
    // A row scrolled into sight or uncovered: its cells are restyled. A scroll that a redraw
    // causes leaves the redraw's count as it was.
    void restyle_in_sight(QWidget* pl_cell, QWidget* close_cell);

    // The cell widget that a row shows in its column: its own, else a spare or a new one, which
    // the table is given; `placed` is set when it is. None when it is owed. The stock restyles
    // its cells itself after a theme switch that left them hidden. A row below sight gets none
    // once the redraw is out of time.
    QWidget* place_pl_cell(int row, Ticket ticket, const QString& text, const char* tone,
                           const QColor& color, bool in_sight, bool& placed);
    QWidget* place_close_cell(int row, Ticket ticket, bool in_sight, bool& placed);
    // Another position, or one whose close began or failed, takes the cell over as it stands.
    void show_close_cell(QWidget& cell, Ticket ticket, const QString& symbol, bool in_flight) const;

    // The cells of rows taken out, kept to be shown again; true when `cell` is kept.
    bool keep_spare_cell(QWidget* cell);

private:
    QWidget* _make_close_cell();
    // Destroys a few of the spares past the number kept, and asks for another turn while any are.
    void _trim_spares();
    // Whether this redraw may make one more cell widget; when it may not, the cell is owed.
    bool _may_make_cell();
    // The spare that last showed `ticket`, else any. A spare left hidden by a theme switch is
    // restyled as it is placed, which costs as much as a new cell: it is taken only while this
    // redraw may make one, and counts as one.
    QWidget* _take_spare_cell(std::vector<QPointer<QWidget>>& spares, Ticket ticket);
    QWidget* _place_cell(int row, int column, Ticket ticket, std::vector<QPointer<QWidget>>& spares,
                         const std::function<QWidget*()>& make, bool in_sight, bool& placed);

    QTableWidget& _table;
    int _pl_column;
    int _close_column;
    Close _close;
    std::vector<QPointer<QWidget>> _spare_pl_cells;
    std::vector<QPointer<QWidget>> _spare_close_cells;
    bool _trim_due = false;
    const Clock* _clock;
    Micros _turn_start{0};
    bool _in_turn = false;
    int _cells_left = 0;
    // The cells this redraw gave rows below sight, made, restyled or given again.
    static constexpr int CELLS_A_ROW = 2;
    int _given_below_sight = 0;
    bool _cells_owed = false;
    bool _restyles_owed = false;
};

} // namespace morvane::live_trades
