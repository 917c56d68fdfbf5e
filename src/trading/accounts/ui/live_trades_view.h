// The Live Trades dock's content: the selected account's open positions, newest first, between a
// status line and a summary of the account's values. It redraws from the live book only.
#pragma once

#include "base/core/clock.h"
#include "base/theming/theme_mode.h"
#include "trading/accounts/trade_texts.h"
#include "trading/accounts/ui/trade_table_widgets.h"
#include "trading/model/trade_rows.h"

#include <QFontMetrics>
#include <QFrame>
#include <QPointer>
#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QLabel;
class QTableWidget;
class QTableWidgetItem;

namespace morvane {

class AccountSelection;
class LiveBook;

namespace live_trades {
class CellStock;
}

// "Balance 1000.00   |   Equity ...   |   Open 2   |   Pending 0   |   Updated 12:00:00".
QString build_live_trades_summary_line(const LiveBook& book, const QString& zone_id);

class LiveTradesView : public QFrame {
    Q_OBJECT

public:
    static constexpr int COLUMN_COUNT = 15;
    static constexpr int ACTION_COLUMN = 14;
    static constexpr int PL_COLUMN = 8;
    // Rows whose texts one redraw writes besides those in sight: a book of a few thousand
    // positions shown for the first time, or whose order changed, is written over the turns that
    // follow.
    static constexpr int ROWS_A_TURN = 250;

    LiveTradesView(const LiveBook& book, const AccountSelection& selection, ThemeMode theme,
                   QWidget* parent = nullptr);
    ~LiveTradesView() override;

    // Without one the close buttons stay disabled. A click asks it, then redraws.
    using CloseRequest = std::function<void(Ticket ticket, const QString& symbol)>;
    void set_close_request(CloseRequest request);
    // Asked at each redraw: whether the close of a ticket is running.
    using CloseInFlight = std::function<bool(Ticket ticket)>;
    void set_close_in_flight(CloseInFlight in_flight);
    void set_time_zone(std::function<QString()> zone_id) { _zone_id = std::move(zone_id); }
    // The digits of a symbol whose rows carry none. Asked once a symbol in each redraw.
    void set_trade_math(SymbolTradeMathLookup trade_math);
    // A broker's rows are repaired and moved to UTC before they are shown.
    using DisplayRows = std::function<std::vector<PositionRow>(std::vector<PositionRow>)>;
    void set_display_rows(DisplayRows display) { _display_rows = std::move(display); }

    void apply_theme(ThemeMode theme);
    // Both do nothing while the view is hidden. A redraw writes the rows in sight and a few
    // hundred more, and makes the cell widgets of a few dozen rows at most, those in sight first;
    // the rest come in the redraws it asks for next. While rows wait to be written for other
    // positions than those they show the table keeps the picture it had, or shows none after a
    // show, until the last of them is.
    void refresh_live_trades_window();
    void refresh_live_trades_quote_pl_cells();
    // Once the events now waiting have run: a burst of changes to the book is redrawn once, as
    // it stands after the last of them.
    void refresh_live_trades_window_soon();

    QTableWidget& table() const { return *_table; }
    // Whether rows or cell widgets wait for the redraws to come, or the column fit for its turns.
    bool writing_in_turns() const;
    // How many rows a redraw writes besides those in sight; at least one.
    void set_rows_a_turn(int rows) { _rows_a_turn = std::max(rows, 1); }
    // What tells the time of a redraw, which gives the rows below sight their cells only for so
    // long, its monotonic time read; the system's unless set. It outlives the view.
    void set_turn_clock(const Clock& clock);
    QString status_text() const;
    QString summary_text() const;

Q_SIGNALS:
    // The minimum size of the dock has grown with the first fitted layout.
    void layout_refreshed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::vector<PositionRow> _shown_rows() const;
    // Takes out and puts in rows so that each position shown before keeps its row and cells.
    void _keep_rows_of(const std::vector<PositionRow>& rows, bool& dirty);
    // The first and last rows that the table shows; the last is before the first when none.
    std::pair<int, int> _rows_in_sight() const;
    // A row's cells left as they were by a theme switch while the view was hidden: restyled when
    // the row is in sight, else while this redraw may make cells.
    void _restyle_cells_left_behind(int row, bool in_sight);
    void _restyle_rows_in_sight();
    void _drop_row_records(int row);
    void _add_row_records(int row);
    // What a redraw did with a row: its texts were as they stand, it wrote them, or it left the
    // row to a later redraw, as it must when `may_write` is false and they differ.
    enum class RowWrite { Kept, Written, Owed };
    RowWrite _write_row(int row, const PositionRow& position, const QString& zone, bool in_sight,
                        bool may_write, bool& dirty);
    void _write_texts(int row, const PositionRow& position, const QString& zone, bool& dirty);
    // A new item goes in unannounced; the redraw announces the rows of its new items at once.
    void _put_new_item(int row, int column, QTableWidgetItem* item);
    void _announce_new_items();
    // `measure` records the text's width for the column fit.
    void _write_pl(int row, const PositionRow& position, bool in_sight, bool& dirty, bool measure);
    // What the lookup of trade math gives for a symbol in this redraw; null without a lookup.
    const Json& _symbol_math(const QString& symbol);
    // The table shows what it showed, and takes no clicks, until each row owed shows its own
    // position; a table shown by this redraw had nothing to show, and shows its rows only once
    // they are all in.
    void _hold_picture();
    void _release_picture();
    void _refresh_layout();
    // Measures the rows for the column fit, a run at a time from `_fit_from`, while the turn has
    // time left, and fits the columns once all are; true when it did. What is left waits for
    // turns of its own, which take the places of redraws.
    bool _fit_while_time_left();
    // Such a turn: the picture kept for the fit is let go of once it is done.
    void _fit_turn();
    bool _time_left() const {
        return _turn_clock->monotonic_fine() - _turn_start < FIT_TIME_PER_TURN;
    }
    // Records what the column fit would take from a cell; true when that may move the fit.
    bool _set_cell_width(int row, int column, int width);
    QString _zone() const { return _zone_id ? _zone_id() : QString("system"); }

    const LiveBook& _book;
    const AccountSelection& _selection;
    CloseRequest _close_request;
    CloseInFlight _close_in_flight;
    std::function<QString()> _zone_id;
    SymbolTradeMathLookup _trade_math;
    SymbolTradeMathLookup _trade_math_lookup;
    std::map<QString, Json> _trade_math_seen;
    DisplayRows _display_rows;
    QLabel* _status;
    QTableWidget* _table;
    QLabel* _hint;
    // Measured as each text is written, so that a text that keeps its width is not measured
    // again by a refit.
    std::vector<std::array<int, COLUMN_COUNT>> _cell_widths;
    // The texts of a row that follow from its money-management fields and its time.
    struct RowTexts {
        bool valid = false;
        Json fields;
        double time = 0;
        QString zone;
        std::array<QString, 5> texts;
        QString risk_tip;
    };
    std::vector<RowTexts> _row_texts;
    // What a row shows, as its last write left it: a redraw writes again only what differs.
    struct RowShown {
        // The position that the row is for, from when it is put in, written or not.
        Ticket ticket = 0;
        // The position whose texts the row's items hold, with the inputs of those texts.
        bool texts = false;
        PositionRow position;
        QString zone;
        Json math;
        // The profit whose text the P/L item holds, and whether its cell widget shows it too.
        bool pl = false;
        double profit = 0;
        QString pl_text;
        // The row's cell widgets, once it has them.
        QPointer<QWidget> pl_cell;
        QPointer<QWidget> close_cell;
        QString symbol;
    };
    std::vector<RowShown> _row_shown;
    // What the column fit measured of the cells not written since.
    TableFitMemo _fit_memo;
    ThemeMode _theme;
    std::optional<QFontMetricsF> _plain_metrics;
    std::optional<QFontMetricsF> _bold_metrics;
    // The rows' cell widgets: made, placed, kept while their rows are out, and counted against
    // each redraw.
    std::unique_ptr<live_trades::CellStock> _cells;
    bool _dock_sized = false;
    bool _showing = false; // In the redraw of the show.
    bool _refresh_due = false;
    // Whether rows wait to be written, whether the table holds its picture meanwhile, and
    // whether the column fit waits for them.
    int _rows_a_turn = ROWS_A_TURN;
    bool _rows_owed = false;
    // The first row that the last turn left owed, where the next writes on from; -1 when none.
    int _resume_row = -1;
    bool _picture_held = false;
    bool _fit_owed = false;
    // The rows that this redraw wrote or gave cells: measured for the fit when more turns follow,
    // so that the last turn's fit measures only its own.
    std::vector<int> _rows_touched;
    // A turn's measuring for the fit ends here, counted from the turn's start; a fit whose cells
    // take longer to measure, as after a theme switch over a big book, goes on in turns of its
    // own, the picture kept meanwhile where it was kept.
    static constexpr std::chrono::milliseconds FIT_TIME_PER_TURN{25};
    const Clock* _turn_clock;
    Micros _turn_start{0};
    // The first row that a fit left to its own turns has still to measure; -1 when none is left.
    int _fit_from = -1;
    // Whether the turn before was a fit turn, so that this one is the redraw's.
    bool _fitted_last_turn = false;
    // Whether the last redraw kept the picture for rows owed that show other positions.
    bool _held_for_rows = false;
    // The rows that this redraw gave new items, not yet announced.
    int _new_items_first = -1;
    int _new_items_last = -1;
};

} // namespace morvane
