/*
 * Keeps a grid of symbol and timeframe lists, one row for each chart, and reads them back as plan
 * charts. A build sets the number of rows, writes the given charts into them and marks those as
 * the user's own; fields without a mark take values derived from the first row. A later change in
 * the first row derives them again, while a change in another row marks just the field that was
 * touched. _filling is set while the code itself writes to the lists, so that this is not taken
 * for the user's doing.
 */
#include "app/preferences/ui/plans/reply_chart_rows.h"

#include "app/preferences/plan_policy.h"
#include "app/preferences/ui/form_parts.h"
#include "app/preferences/ui/plans/fixed_list_combo.h"
#include "base/core/scoped_flag.h"
#include "base/core/text.h"
#include "base/theming/ui/form_widgets.h"
#include "data/market/timeframe.h"

#include <QGridLayout>
#include <QLabel>

namespace morvane {
namespace {

constexpr int MINIMUM_HEIGHT = 146; // Four rows.
constexpr int MAXIMUM_HEIGHT = 190;
constexpr int TIMEFRAME_WIDTH = 90;
constexpr int NUMBER_WIDTH = 18;
constexpr int ROW_SPACING = 6;

// Columns of the grid. Its row 0 holds the captions, so the chart at index 0 sits in grid row 1.
enum Column { Number, Symbol, Timeframe };

} // namespace

ReplyChartRows::ReplyChartRows(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setFocusPolicy(Qt::NoFocus);
    setMinimumHeight(MINIMUM_HEIGHT);
    setMaximumHeight(MAXIMUM_HEIGHT);
}

void ReplyChartRows::rebuild_chart_rows(int count, const QStringList& symbols,
                                        const std::vector<PlanChart>& charts) {
    // Held for the whole build; otherwise _on_changed would mark the rows being filled or reset as
    // set by the user.
    const ScopedFlag filling(_filling);
    _build_grid(count, symbols);
    // With 4 rows and 2 charts, rows 0 and 1 are filled and marked, and rows 2 and 3 stay open for
    // the defaults.
    for (std::size_t index = 0; index < std::min(charts.size(), _rows.size()); ++index) {
        ChartRow& row = _rows[index];
        row.sym_user_modified = true;
        row.tf_user_modified = true;
        show_text(*row.symbol, charts[index].symbol);
        show_text(*row.timeframe, charts[index].tf);
    }
    _apply_defaults_from_first();
    // Rows built from given charts do not count as defaults, even where their values happen to be
    // the same.
    _shows_defaults = charts.empty();
}

std::vector<PlanChart> ReplyChartRows::charts() const {
    std::vector<PlanChart> charts;
    for (const ChartRow& row : _rows) {
        charts.push_back({trimmed_upper(row.symbol->currentText()),
                          normalized_timeframe(row.timeframe->currentText())});
    }
    return charts;
}

// Rows that a build would make again are kept and set back as a build leaves them: each list is
// styled against the application's sheet, and opening the dialog on a plan of eight charts built
// sixteen rows, twice over.
void ReplyChartRows::_build_grid(int count, const QStringList& symbols) {
    // The lists hold the symbols, so other symbols mean a new page; with the same ones only the
    // number of rows is adjusted below.
    if (!_grid || symbols != _row_symbols) {
        // The page goes in first, so that each list is styled once, where it stays.
        auto* page = new QWidget;
        setWidget(page); // Deletes the old rows.
        // The pointers in _rows refer to widgets that have just been deleted, so they must go
        // before anything reads them.
        _rows.clear();
        _row_symbols = symbols;
        _grid = new QGridLayout(page);
        _grid->setContentsMargins(0, 0, 0, 0);
        _grid->setHorizontalSpacing(BUTTON_SPACING);
        _grid->setVerticalSpacing(ROW_SPACING);
        _grid->addWidget(make_caption("#"), 0, Number, Qt::AlignCenter);
        _grid->addWidget(make_caption("Symbol"), 0, Symbol);
        _grid->addWidget(make_caption("Timeframe"), 0, Timeframe);
        _grid->setColumnMinimumWidth(Number, NUMBER_WIDTH);
        _grid->setColumnStretch(Symbol, 1);
    }
    // The stretch sits in the grid row below the last chart and must leave its old place first.
    // Going from 4 charts to 2, it is taken from grid row 5 and given to grid row 3.
    _grid->setRowStretch(static_cast<int>(_rows.size()) + 1, 0);
    // Rows go from the end, so the numbers shown and the indexes held by the handlers of the
    // remaining rows stay right.
    while (static_cast<int>(_rows.size()) > count) {
        const ChartRow& row = _rows.back();
        for (QWidget* widget :
             {row.number, static_cast<QWidget*>(row.symbol), static_cast<QWidget*>(row.timeframe)})
            delete widget;
        _rows.pop_back();
    }
    for (ChartRow& row : _rows) {
        row.sym_user_modified = false;
        row.tf_user_modified = false;
        show_text(*row.symbol, row.symbol->itemText(0));
        show_text(*row.timeframe, row.timeframe->itemText(0));
    }
    while (static_cast<int>(_rows.size()) < count)
        _add_row();
    _grid->setRowStretch(count + 1, 1);
}

void ReplyChartRows::_add_row() {
    QWidget* page = widget();
    // Serves both as the number shown and as the grid row, since the captions take row 0.
    const int number = static_cast<int>(_rows.size()) + 1;
    const ChartRow row{make_fixed_list_combo(Qt::AlignLeft | Qt::AlignVCenter, page),
                       make_fixed_list_combo(Qt::AlignCenter, page),
                       make_caption(QString::number(number))};
    row.symbol->addItems(_row_symbols);
    row.timeframe->addItems(SUPPORTED_TIMEFRAMES);
    row.timeframe->setFixedWidth(TIMEFRAME_WIDTH);
    _grid->addWidget(row.number, number, Number, Qt::AlignCenter);
    _grid->addWidget(row.symbol, number, Symbol);
    _grid->addWidget(row.timeframe, number, Timeframe);

    const std::size_t index = _rows.size();
    // The handlers hold an index and not a reference to the row, because push_back may move the
    // rows in memory. They are connected after the lists are filled, so filling does not call
    // them.
    connect(row.symbol, &QComboBox::currentIndexChanged, this,
            [this, index] { _on_changed(index, &ChartRow::sym_user_modified); });
    connect(row.timeframe, &QComboBox::currentIndexChanged, this,
            [this, index] { _on_changed(index, &ChartRow::tf_user_modified); });
    _rows.push_back(row);
}

// The pointer to member picks the flag, so one handler serves both lists. Row 0 gets no mark, as
// it is the source that the others follow.
void ReplyChartRows::_on_changed(std::size_t row, bool ChartRow::* modified) {
    if (_filling)
        return;
    _shows_defaults = false;
    if (row == 0)
        _apply_defaults_from_first();
    else
        _rows[row].*modified = true;
}

// Needs at least one row, since front() is taken from charts(). The two fields are judged apart: a
// row whose symbol was set by hand keeps it, while its timeframe still follows the first row.
void ReplyChartRows::_apply_defaults_from_first() {
    const ScopedFlag filling(_filling);
    const PlanChart first = charts().front();
    for (std::size_t index = 1; index < _rows.size(); ++index) {
        const ChartRow& row = _rows[index];
        if (!row.sym_user_modified && !first.symbol.isEmpty())
            show_text(*row.symbol, first.symbol);
        if (!row.tf_user_modified)
            show_text(*row.timeframe, proposed_timeframe(first.tf, static_cast<int>(index)));
    }
}

} // namespace morvane
