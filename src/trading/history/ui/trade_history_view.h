// The Trade History dock's content: the range controls, a status line, the table of closed
// trades with their partial closes, and a line of totals beneath. It redraws from the controller
// only, and waits while the user is busy on a chart.
#pragma once

#include "base/core/scheduler.h"
#include "base/theming/theme_mode.h"
#include "trading/accounts/ui/trade_table_widgets.h"
#include "trading/history/history_table.h"
#include "trading/history/ui/history_row_cells.h"

#include <QFrame>
#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <set>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;

namespace morvane {

class AccountSelection;
class RowOutlineTableWidget;

class TradeHistoryView : public QFrame {
    Q_OBJECT

public:
    static constexpr Millis REDRAW_DELAY = 30ms;
    static constexpr Millis RR_APPLY_DELAY = 180ms;
    // While hidden, the table follows the trades a few hundred rows a turn of the event loop, so
    // that showing it again has little or nothing left to write.
    static constexpr std::size_t HIDDEN_ROWS_A_TURN = 200;
    // Shown, a redraw that has more trades' rows to write than this writes them over several
    // turns, and the table keeps its picture until they are all written and fitted.
    static constexpr std::size_t SHOWN_ROWS_A_TURN = 600;
    // Shown, a turn also stops writing once the rows that it wrote held this many cells that the
    // column fit had not measured: over texts never shaped before, as after a start, measuring
    // them is most of a turn's cost. A turn that measured more than half as many leaves the fit a
    // turn of its own.
    static constexpr std::size_t MEASURED_CELLS_A_TURN = 4000;
    // Hidden, as when built ahead of its first showing, a turn stops at a quarter of those: no one
    // waits for its rows, and its turns come between those of the charts and the other docks.
    static constexpr std::size_t HIDDEN_MEASURED_CELLS_A_TURN = 1000;

    TradeHistoryView(TradeHistory& history, const AccountSelection& selection, Scheduler& scheduler,
                     ThemeMode theme, QWidget* parent = nullptr);

    void set_time_zone(std::function<QString()> zone_id) { _zone_id = std::move(zone_id); }
    // Whether the user is dragging or drawing on a chart, during which nothing is redrawn.
    void set_chart_interaction(std::function<bool()> active) {
        _interaction_active = std::move(active);
    }

    void apply_theme(ThemeMode theme);
    // Deferred by default: a burst of requests gives one redraw.
    void refresh_window(bool deferred = true);
    // Built ahead, the window is not the trader's till it has been shown.
    bool shown_once() const { return _shown_once; }

    // "Show history on chart": off at every start, and never stored.
    bool show_on_chart() const { return _show_on_chart_enabled; }
    void set_show_on_chart(bool shown);

    // Whether rows wait for a later turn to be written, the window hidden or shown.
    bool writing_in_turns() const;
    // How many trades' rows a turn writes while the window is hidden; at least one.
    void set_hidden_rows_a_turn(std::size_t rows) {
        _hidden_rows_a_turn = std::max<std::size_t>(rows, 1);
    }
    // How many a redraw of the shown window writes in one turn; at least one.
    void set_shown_rows_a_turn(std::size_t rows) {
        _shown_rows_a_turn = std::max<std::size_t>(rows, 1);
    }
    // How many newly measured cells end a turn's writing; a turn writes at least one trade.
    void set_measured_cells_a_turn(std::size_t cells) {
        _measured_cells_a_turn = std::max<std::size_t>(cells, 1);
    }
    // The same while the window is hidden.
    void set_hidden_measured_cells_a_turn(std::size_t cells) {
        _hidden_measured_cells_a_turn = std::max<std::size_t>(cells, 1);
    }

    RowOutlineTableWidget& table() const { return *_table; }
    QString status_text() const;
    QString hint_text() const;
    std::int64_t selected_trade_id() const { return _selected_trade_id; }

Q_SIGNALS:
    // The closed trades on the charts are to be drawn again, or cleared when they are off: after
    // every redraw, a pick in the table, a new RR count or theme, and the switch.
    void chart_overlays_changed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLayout* _build_filter_bar();
    void _size_dock();
    void _show_range();
    void _commit_typed_dates();
    void _schedule_redraw(Millis delay);
    void _drain_redraw();
    void _redraw_now();
    void _write_turn();
    // What a redraw shows beside the table, once the table shows the rows.
    void _finish_redraw(const std::vector<const HistoryRow*>& rows, bool connected);
    // Writes every row, or at most `trades` trades' rows and about a turn's cells to measure,
    // leaving the rest to later turns: the column fit waits for the show while hidden, and for
    // the last row while shown, or for the turn after it when that measured much, and the table
    // holds its picture till then. Answers whether the table shows the rows.
    bool _rebuild_table(const std::vector<const HistoryRow*>& rows, bool connected,
                        std::optional<std::size_t> trades = std::nullopt);
    bool _keep_rows_of(const std::vector<const HistoryRow*>& rows);
    void _move_rows(const std::vector<int>& from);
    // What writing rows changed: anything, and what the column fit measures.
    struct RowWrite {
        bool row = false; // The row was written again, whether or not that changed it.
        bool any = false;
        bool measured = false;
        RowWrite& operator+=(RowWrite other) {
            row |= other.row;
            any |= other.any;
            measured |= other.measured;
            return *this;
        }
    };
    // A partial close's row takes the texts that its trade's row holds.
    RowWrite _show_row(int row, const HistoryRow& trade, std::optional<std::size_t> partial,
                       const HistoryRowCells::Texts* trade_texts = nullptr);
    std::vector<int> _column_widths() const;
    void _refresh_layout();
    void _update_hint(const std::vector<const HistoryRow*>& rows, bool connected);
    void _on_header_clicked(int section);
    void _on_cell_clicked(int row, int column);
    bool _interaction() const { return _interaction_active && _interaction_active(); }
    QString _zone() const { return _zone_id ? _zone_id() : QString("system"); }
    bool _light() const { return _theme == ThemeMode::Light; }

    TradeHistory& _history;
    const AccountSelection& _selection;
    ThemeMode _theme;
    std::function<QString()> _zone_id;
    std::function<bool()> _interaction_active;
    Timer _redraw_timer;
    Timer _rr_apply_timer;
    Timer _visible_refresh;
    QTimer* _write_turns; // The next turn that writes rows.
    std::size_t _hidden_rows_a_turn = HIDDEN_ROWS_A_TURN;
    std::size_t _shown_rows_a_turn = SHOWN_ROWS_A_TURN;
    std::size_t _measured_cells_a_turn = MEASURED_CELLS_A_TURN;
    std::size_t _hidden_measured_cells_a_turn = HIDDEN_MEASURED_CELLS_A_TURN;
    bool _redraw_pending = false;
    bool _showing_range = false;
    bool _showing = false; // In the redraw of the show.
    bool _dock_sized = false;
    bool _shown_once = false;
    bool _show_on_chart_enabled = false;

    std::vector<HistoryColumn> _columns;
    std::vector<HistorySort> _sorts;
    std::set<std::int64_t> _expanded;
    std::int64_t _selected_trade_id = 0;
    QString _zone_text; // The display zone, read once a redraw.
    HistoryRowCells _cells;

    // What each table row was last written from. A redraw writes again only the rows whose trade,
    // or whose place and showing, changed, and fits the columns again only when some did.
    struct ShownRow {
        HistoryRow trade;
        bool expanded = false;
        std::optional<std::size_t> partial; // The partial close that the row shows.
        bool stale = false;                 // Written for another look: to be written again.
        HistoryRowCells::Texts texts;       // A trade's row's; kept while it shows that trade.
    };
    // What every row's look depends on besides its own trade.
    struct ShownLook {
        QStringList columns;
        bool light = false;
        QString zone;
        bool operator==(const ShownLook&) const = default;
    };
    std::vector<std::optional<ShownRow>> _shown;
    ShownLook _shown_look;
    // What the column fit measured of the rows not written since.
    TableFitMemo _fit_memo;
    std::vector<int> _fitted_widths;
    QStringList _fitted_labels; // The header as the last fit measured it.
    bool _fit_owed = false;     // Rows were written while hidden, and the columns not fitted.

    QFrame* _frame;
    QComboBox* _range;
    QDateEdit* _from;
    QDateEdit* _to;
    QPushButton* _refresh;
    QLabel* _status;
    QCheckBox* _show_on_chart;
    QLabel* _rr_label;
    QSpinBox* _rr_candles;
    RowOutlineTableWidget* _table;
    QLabel* _hint;
};

} // namespace morvane
