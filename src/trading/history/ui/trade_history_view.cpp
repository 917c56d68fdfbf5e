#include "trading/history/ui/trade_history_view.h"

#include "base/core/guarded_call.h"
#include "base/core/scoped_flag.h"
#include "base/theming/style_sheet.h"
#include "base/theming/ui/apply_theme.h"
#include "base/theming/ui/form_widgets.h"
#include "trading/accounts/trade_account_selection.h"
#include "trading/accounts/trade_texts.h"
#include "trading/accounts/ui/trade_table_widgets.h"
#include "trading/history/ui/history_palette.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>
#include <array>
#include <cmath>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace morvane {
namespace {

const QString HINT_TIP = "Tip: click a header to add/toggle sorting. Ctrl+click removes that "
                         "column from sorting. Click the Partials count to expand close details.";
const QString HINT_SEPARATOR = "&nbsp;&nbsp;&nbsp;|&nbsp;&nbsp;&nbsp;";
constexpr QSize DOCK_MINIMUM_SIZE(420, 210);
constexpr QSize DOCK_INITIAL_SIZE(1380, 330);
constexpr int TRADE_ROW_HEIGHT = 30;
constexpr int PARTIAL_ROW_HEIGHT = 24;

const std::map<QString, int> MIN_WIDTHS{{"id", 64},
                                        {"side", 62},
                                        {"volume", 74},
                                        {"entry_price", 90},
                                        {"exit_price", 90},
                                        {"swap", 86},
                                        {"commission", 86},
                                        {"profit", 96},
                                        {"mm_price_risk", 106},
                                        {"mm_spread_risk", 112},
                                        {"mm_risk", 84},
                                        {"mm_calc_ms", 84},
                                        {"status", 74},
                                        {"partial_count", 78},
                                        {"sl_histogram", 138},
                                        {"tp_histogram", 138},
                                        {"symbol", 86},
                                        {"open_time", 152},
                                        {"close_time", 152},
                                        {"comment", 180}};

// The sheets of the view's parts. Each holds both modes, so that a switch restyles the parts along
// with the window instead of all at once for sheets of their own.
struct HistorySheets {
    QString frame, secondary, show_on_chart, rr_label, rr_candles, table;
};

HistorySheets history_sheets_in(bool light) {
    const HistoryPalette& c = history_colors(light);
    return {
        .frame = QString("QFrame#tradeHistoryFrame { background: transparent; border: 1px solid "
                         "%1; border-radius: 10px; }")
                     .arg(c.border),
        .secondary = QString("* { color: %1; }").arg(c.secondary),
        .show_on_chart =
            QString("QCheckBox { color: %1; font-weight: 600; padding-left: 4px; }"
                    "QCheckBox::indicator { width: 16px; height: 16px; border-radius: 4px; "
                    "border: 1px solid %2; background: transparent; }"
                    "QCheckBox::indicator:checked { background: %3; border: 1px solid %3; }")
                .arg(c.text, c.border, c.accent),
        .rr_label = QString("* { color: %1; font-weight: 600; }").arg(c.secondary),
        .rr_candles =
            QString("QSpinBox { color: %1; background: %2; border: 1px solid %3; "
                    "border-radius: 6px; padding: 2px 6px; } QSpinBox::up-button, "
                    "QSpinBox::down-button { width: 16px; border: none; background: transparent; }")
                .arg(c.text, c.header, c.border),
        .table = QString("QTableWidget { border: none; background: transparent; outline: none; "
                         "color: %1; selection-background-color: transparent; }"
                         "QTableWidget::item { padding: 4px 6px; border: none; border-bottom: 1px "
                         "solid %2; }"
                         "QTableWidget::item:selected, QTableWidget::item:focus, "
                         "QTableWidget::item:hover { background: transparent; }"
                         "QHeaderView { background: transparent; }"
                         "QHeaderView::section { background: %3; color: %1; padding: 4px 6px; "
                         "border: none; border-bottom: 1px solid %2; }"
                         "QTableCornerButton::section { background: transparent; border: none; }")
                     .arg(c.text, c.grid, c.header),
    };
}

const HistorySheets& history_sheets() {
    static const HistorySheets sheets = [] {
        const HistorySheets dark = history_sheets_in(false);
        const HistorySheets light = history_sheets_in(true);
        const auto both = [&](QString HistorySheets::* part) {
            return sheet_for_both_modes(dark.*part, light.*part);
        };
        return HistorySheets{.frame = both(&HistorySheets::frame),
                             .secondary = both(&HistorySheets::secondary),
                             .show_on_chart = both(&HistorySheets::show_on_chart),
                             .rr_label = both(&HistorySheets::rr_label),
                             .rr_candles = both(&HistorySheets::rr_candles),
                             .table = both(&HistorySheets::table)};
    }();
    return sheets;
}

QString span(const QString& text, const QString& color, bool bold = false) {
    return QString("<span style=\"color:%1;white-space:pre;%2\">%3</span>")
        .arg(color, bold ? "font-weight:700;" : "", text.toHtmlEscaped());
}

// The table's style sheet draws the items, which would drop the colours of the partial rows.
class PartialRowDelegate final : public NoNativeSelectionItemDelegate {
public:
    using NoNativeSelectionItemDelegate::NoNativeSelectionItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (const QVariant ground = index.data(Qt::BackgroundRole); ground.canConvert<QBrush>())
            painter->fillRect(option.rect, ground.value<QBrush>());
        NoNativeSelectionItemDelegate::paint(painter, option, index);
    }
};

} // namespace

TradeHistoryView::TradeHistoryView(TradeHistory& history, const AccountSelection& selection,
                                   Scheduler& scheduler, ThemeMode theme, QWidget* parent)
    : QFrame(parent),
      _history(history),
      _selection(selection),
      _theme(theme),
      _redraw_timer(scheduler),
      _rr_apply_timer(scheduler),
      _visible_refresh(scheduler) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(0);
    _frame = new QFrame;
    _frame->setObjectName("tradeHistoryFrame");
    _frame->setFrameShape(QFrame::NoFrame);
    outer->addWidget(_frame);
    auto* layout = new QVBoxLayout(_frame);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);
    layout->addLayout(_build_filter_bar());

    _table = new RowOutlineTableWidget;
    _table->setObjectName("tradeHistoryTable");
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setFocusPolicy(Qt::NoFocus);
    _table->viewport()->setFocusPolicy(Qt::NoFocus);
    _table->setTabKeyNavigation(false);
    _table->setShowGrid(false);
    _table->verticalHeader()->hide();
    _table->verticalHeader()->setDefaultSectionSize(24);
    _table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    _table->horizontalHeader()->setSectionsClickable(true);
    _table->setItemDelegate(new PartialRowDelegate(_table));
    layout->addWidget(_table, 1);

    _hint = new QLabel(HINT_TIP);
    _hint->setObjectName("tradeHistoryHint");
    _hint->setWordWrap(true);
    layout->addWidget(_hint);

    connect(_table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        guarded_call("sort the trade history", [&] { _on_header_clicked(section); });
    });
    connect(_table, &QTableWidget::cellClicked, this, [this](int row, int column) {
        guarded_call("pick a closed trade", [&] { _on_cell_clicked(row, column); });
    });
    connect(&_history, &TradeHistory::redraw_requested, this,
            [this](bool deferred) { refresh_window(deferred); });
    connect(&_history, &TradeHistory::range_shown, this, [this] { _show_range(); });
    connect(&_history, &TradeHistory::expanded_cleared, this, [this] { _expanded.clear(); });

    // Turns of the event loop itself, not waits: each writes its rows and lets the loop go on.
    _write_turns = new QTimer(this);
    _write_turns->setSingleShot(true);
    _write_turns->setInterval(0);
    connect(_write_turns, &QTimer::timeout, this, [this] { _write_turn(); });

    _show_range();
    _columns = trade_history_columns(_selection.selection().is_broker());
    _table->setColumnCount(static_cast<int>(_columns.size()));
    _table->setHorizontalHeaderLabels(trade_history_header_labels(_columns, _sorts));
    apply_theme(theme);
}

QLayout* TradeHistoryView::_build_filter_bar() {
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(8);
    bar->addWidget(new QLabel("Range"));
    _range = new QComboBox;
    _range->setObjectName("tradeHistoryRangeCombo");
    for (const HistoryPreset& preset : trade_history_presets())
        _range->addItem(preset.label, preset.key);
    bar->addWidget(_range);
    const auto date_edit = [] {
        auto* edit = new PopupDateEdit<QDateEdit>;
        edit->setDisplayFormat("yyyy-MM-dd");
        return edit;
    };
    bar->addWidget(new QLabel("From"));
    _from = date_edit();
    bar->addWidget(_from);
    bar->addWidget(new QLabel("To"));
    _to = date_edit();
    bar->addWidget(_to);
    _refresh = new QPushButton("Refresh");
    _refresh->setCursor(Qt::PointingHandCursor);
    bar->addWidget(_refresh);
    bar->addSpacing(20);
    _status = new QLabel;
    _status->setObjectName("tradeHistoryStatus");
    _status->setWordWrap(true);
    _status->setTextFormat(Qt::PlainText);
    bar->addWidget(_status, 1);
    _show_on_chart = new QCheckBox("Show history on chart");
    _show_on_chart->setObjectName("tradeHistoryShowOnChartCheck");
    bar->addWidget(_show_on_chart);
    _rr_label = new QLabel("RR Candles");
    _rr_label->setObjectName("tradeHistoryRrCandlesLabel");
    bar->addWidget(_rr_label);
    _rr_candles = new QSpinBox;
    _rr_candles->setObjectName("tradeHistoryRrCandlesSpin");
    _rr_candles->setRange(1, 500);
    _rr_candles->setKeyboardTracking(false);
    _rr_candles->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    _rr_candles->setToolTip("How many candles wide the history RR overlay should be.");
    _rr_candles->setFixedWidth(72);
    bar->addWidget(_rr_candles);
    bar->addStretch();

    connect(_range, &QComboBox::currentIndexChanged, this, [this] {
        if (!_showing_range)
            guarded_call("choose a range",
                         [&] { _history.on_range_changed(_range->currentData().toString()); });
    });
    for (QDateEdit* edit : {_from, _to}) {
        connect(edit, &QDateEdit::dateChanged, this, [this] {
            if (!_showing_range)
                guarded_call("edit the range",
                             [&] { _history.on_dates_edited(_from->date(), _to->date()); });
        });
    }
    connect(_refresh, &QPushButton::clicked, this, [this] {
        guarded_call("refresh the trade history", [&] {
            _commit_typed_dates();
            _history.on_refresh_clicked();
        });
    });
    connect(_show_on_chart, &QCheckBox::toggled, this, [this](bool ticked) {
        guarded_call("show the history on the charts", [&] { set_show_on_chart(ticked); });
    });
    // A burst of changes applies once.
    connect(_rr_candles, &QSpinBox::valueChanged, this, [this] {
        if (_showing_range)
            return;
        _rr_apply_timer.start(RR_APPLY_DELAY, [this] {
            const int candles = std::max(1, _rr_candles->value());
            if (candles == _history.rr_candles())
                return;
            _history.set_rr_candles(candles);
            Q_EMIT chart_overlays_changed();
        });
    });
    return bar;
}

void TradeHistoryView::set_show_on_chart(bool shown) {
    _show_on_chart_enabled = shown;
    if (_show_on_chart->isChecked() != shown) {
        const QSignalBlocker quiet(_show_on_chart);
        _show_on_chart->setChecked(shown);
    }
    if (!shown) {
        _redraw_pending = false;
        _redraw_timer.stop();
    }
    Q_EMIT chart_overlays_changed();
}

void TradeHistoryView::_show_range() {
    const ScopedFlag showing(_showing_range);
    const int index = _range->findData(_history.selected_preset());
    _range->setCurrentIndex(index < 0 ? 0 : index);
    if (_history.shown_from().isValid())
        _from->setDate(_history.shown_from());
    if (_history.shown_to().isValid())
        _to->setDate(_history.shown_to());
    _rr_candles->setValue(_history.rr_candles());
}

void TradeHistoryView::_commit_typed_dates() {
    // Takes over a date that was typed but not confirmed.
    _from->interpretText();
    _to->interpretText();
}

QString TradeHistoryView::status_text() const {
    return _status->text();
}

QString TradeHistoryView::hint_text() const {
    return _hint->text();
}

void TradeHistoryView::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    // The range and candle count are those saved for the account selected at the first showing:
    // the window may have been built, hidden, under another.
    if (!_shown_once) {
        _shown_once = true;
        _history.apply_saved_pref(false);
    }
    if (!_dock_sized)
        _size_dock();
    {
        const ScopedFlag showing(_showing);
        _redraw_now();
    }
    if (!_history.in_flight() && (_history.rows().empty() || !_history.last_error().isEmpty()))
        _visible_refresh.start(0ms, [this] { _history.refresh(); });
}

// The dock's first showing gives it room for the filter bar and a handful of trades.
void TradeHistoryView::_size_dock() {
    _dock_sized = size_trade_dock(*this, DOCK_MINIMUM_SIZE, DOCK_INITIAL_SIZE);
}

void TradeHistoryView::refresh_window(bool deferred) {
    if (!deferred) {
        _redraw_now();
        return;
    }
    _schedule_redraw(_interaction() ? REDRAW_DELAY : 0ms);
}

void TradeHistoryView::_schedule_redraw(Millis delay) {
    _redraw_pending = true;
    const Millis wait = delay == 0ms ? REDRAW_DELAY : std::max<Millis>(10ms, delay);
    _redraw_timer.start(wait, [this] { _drain_redraw(); });
}

void TradeHistoryView::_drain_redraw() {
    if (!_redraw_pending)
        return;
    if (_interaction()) {
        _schedule_redraw(REDRAW_DELAY);
        return;
    }
    _redraw_now();
}

void TradeHistoryView::_redraw_now() {
    _redraw_pending = false;
    if (!isVisible()) {
        if (_show_on_chart_enabled)
            Q_EMIT chart_overlays_changed();
        _write_turns->start();
        return;
    }
    // Rows are being written a turn at a time: the next turn writes from what is there now, and a
    // redraw asked for meanwhile, as by a second answer delivered in the same turn, waits for it
    // rather than writing a turn's rows more.
    if (_write_turns->isActive() && !_showing)
        return;
    _write_turns->stop();
    const bool connected = _history.is_connected();
    _columns = trade_history_columns(_selection.selection().is_broker());
    const std::vector<const HistoryRow*> rows = sorted_trade_history_rows(_history.rows(), _sorts);
    bool done = true;
    guarded_call("rebuild the trade history",
                 [&] { done = _rebuild_table(rows, connected, _shown_rows_a_turn); });
    if (!done) {
        _write_turns->start();
        return;
    }
    _finish_redraw(rows, connected);
}

void TradeHistoryView::_finish_redraw(const std::vector<const HistoryRow*>& rows, bool connected) {
    // A rebuild that failed half-way leaves the table held.
    _table->setUpdatesEnabled(true);
    _table->viewport()->show();
    if (!connected)
        _status->setText("Not connected to a Trade Account.");
    else if (_history.in_flight())
        _status->setText("Loading closed trades from history...");
    else if (!_history.last_error().isEmpty())
        _status->setText("Refresh failed: " + _history.last_error());
    else
        _status->setText(QString("Showing %1 closed trade(s).").arg(rows.size()));
    _update_hint(rows, connected);
    Q_EMIT chart_overlays_changed();
}

bool TradeHistoryView::writing_in_turns() const {
    return _write_turns->isActive();
}

// Hidden, nothing of the window but its table: the status, the hint and the overlays are the
// show's. Shown, the last turn gives them with the table.
void TradeHistoryView::_write_turn() {
    const bool shown = isVisible();
    bool done = true;
    bool connected = false;
    std::vector<const HistoryRow*> rows;
    guarded_call("write the trade history", [&] {
        _columns = trade_history_columns(_selection.selection().is_broker());
        rows = sorted_trade_history_rows(_history.rows(), _sorts);
        connected = _history.is_connected();
        done = _rebuild_table(rows, connected, shown ? _shown_rows_a_turn : _hidden_rows_a_turn);
    });
    if (!done)
        _write_turns->start();
    else if (shown)
        _finish_redraw(rows, connected);
}

bool TradeHistoryView::_rebuild_table(const std::vector<const HistoryRow*>& rows, bool connected,
                                      std::optional<std::size_t> trades) {
    _table->setUpdatesEnabled(false);
    _zone_text = _zone();
    _cells.begin(_columns, _light(), _zone_text);
    _table->setColumnCount(static_cast<int>(_columns.size()));
    const QStringList labels = trade_history_header_labels(_columns, _sorts);
    _table->setHorizontalHeaderLabels(labels);
    ShownLook look{.light = _light(),
                   .zone = _zone_text + '|' + QString::fromUtf8(QTimeZone::systemTimeZoneId())};
    for (const HistoryColumn& column : _columns)
        look.columns << column.key;
    if (look != _shown_look) {
        // Every row is written again; the cells whose text and font stay keep their measures. The
        // rows stay known by their trades, so that trades arriving or going with the change move
        // no row onto another's.
        for (std::optional<ShownRow>& shown : _shown) {
            if (shown)
                shown->stale = true;
        }
        if (look.columns != _shown_look.columns)
            _fit_memo.forget();
        _shown_look = std::move(look);
    }
    const int rows_before = _table->rowCount();
    RowWrite written;
    int outlined = -1;
    std::size_t count = 0;
    if (connected) {
        count = rows.size();
        for (const HistoryRow* trade : rows) {
            if (_expanded.contains(trade->trade.position))
                count += trade->trade.partials.size();
        }
    }
    if (connected)
        written.any |= _keep_rows_of(rows);
    // Rows that could not be kept by their trades, as while some are still to be written after
    // a reconnect, stay where they are, and so do their measures.
    _fit_memo.resize_rows(*_table, static_cast<int>(count));
    _table->setRowCount(static_cast<int>(count));
    _shown.resize(count);
    bool done = true;
    // The cells of the rows written that the fit does not know, measured as each trade's rows
    // are written, so that the turn ends by what it measured and the fit measures nothing new.
    std::size_t measured_cells = 0;
    const std::size_t measured_cells_a_turn =
        isVisible() ? _measured_cells_a_turn : _hidden_measured_cells_a_turn;
    if (connected) {
        // The cells are announced once, as a block, not one by one.
        const QSignalBlocker quiet(_table->model());
        std::size_t trades_left = trades.value_or(rows.size());
        int row = 0;
        for (const HistoryRow* trade : rows) {
            // A trade's partial closes are written with it.
            if (trades_left == 0 || (trades && measured_cells >= measured_cells_a_turn)) {
                done = false;
                break;
            }
            const int trade_row = row;
            RowWrite trade_written = _show_row(row, *trade, std::nullopt);
            if (_selected_trade_id > 0 && trade->trade.position == _selected_trade_id)
                outlined = row;
            ++row;
            if (_expanded.contains(trade->trade.position)) {
                const HistoryRowCells::Texts& texts = _shown[std::size_t(trade_row)].value().texts;
                for (std::size_t i = 0; i < trade->trade.partials.size(); ++i)
                    trade_written += _show_row(row++, *trade, i, &texts);
            }
            written += trade_written;
            if (!trade_written.row)
                continue;
            --trades_left;
            if (trade_written.measured || !_fit_memo.knows_rows(trade_row, row))
                measured_cells += _fit_memo.measure_rows(*_table, trade_row, row);
        }
    }
    if (QAbstractItemModel* model = _table->model(); written.any && model->rowCount() > 0) {
        Q_EMIT model->dataChanged(model->index(0, 0),
                                  model->index(model->rowCount() - 1, model->columnCount() - 1));
    }
    // The fit reads the texts and fonts of the cells and the header; over the same ones and column
    // widths it gives what it gave.
    const bool fit_due = written.measured || _table->rowCount() != rows_before ||
                         labels != _fitted_labels || _column_widths() != _fitted_widths;
    const bool shown = isVisible();
    // After a turn that measured much, the fit, which then measures nothing, has one of its own.
    const bool fit_waits = trades && done && shown && (fit_due || _fit_owed) &&
                           measured_cells * 2 > _measured_cells_a_turn;
    if (trades && (!(done && shown) || fit_waits)) {
        // The fit, which sizes the columns and rows to all the cells in sight, waits for the
        // show, or while shown for the last row: till then the shown table keeps the picture it
        // had, never one half written or fitted.
        _fit_owed = _fit_owed || fit_due;
        // A table that is only now shown has no picture to keep, and shows its rows only once
        // they are all in; its header and frame show from the start.
        if (shown && _showing)
            _table->viewport()->hide();
        _table->setUpdatesEnabled(!shown || _showing);
        return done && !fit_waits;
    }
    if (_table->viewport()->isHidden())
        _table->viewport()->show();
    _table->set_outline_row(outlined);
    if (fit_due || _fit_owed) {
        _refresh_layout();
        _fitted_widths = _column_widths();
        _fitted_labels = labels;
        _fit_owed = false;
    }
    _table->setUpdatesEnabled(true);
    return true;
}

// A closed trade arrives on top, sorted by its opening, and moves every row below it: each would
// be written again, as after a change of theme, and twenty thousand cells measured for the fit.
// Rows of trades that are gone are taken out and rows for new ones put in, so that the others keep
// theirs. A new order, as of a sort, moves the rows with their items, heights and measures.
// Answers whether rows were moved.
bool TradeHistoryView::_keep_rows_of(const std::vector<const HistoryRow*>& rows) {
    using Key = std::pair<std::int64_t, std::optional<std::size_t>>;
    std::vector<Key> wanted;
    for (const HistoryRow* trade : rows) {
        wanted.emplace_back(trade->trade.position, std::nullopt);
        if (_expanded.contains(trade->trade.position)) {
            for (std::size_t i = 0; i < trade->trade.partials.size(); ++i)
                wanted.emplace_back(trade->trade.position, i);
        }
    }
    // Only rows that are known can be kept, and only by a key that names one row.
    const std::set<Key> wanted_keys(wanted.begin(), wanted.end());
    if (wanted_keys.size() != wanted.size() ||
        _shown.size() != static_cast<std::size_t>(_table->rowCount()) ||
        std::ranges::any_of(_shown, [](const auto& shown) { return !shown.has_value(); }))
        return false;
    const auto key_of = [&](int row) {
        const ShownRow& shown = *_shown[static_cast<std::size_t>(row)];
        return Key{shown.trade.trade.position, shown.partial};
    };
    std::map<Key, int> shown_at;
    for (int row = 0; row < _table->rowCount(); ++row)
        shown_at.emplace(key_of(row), row);
    // Where each wanted row is shown now; whether those keep their order.
    std::vector<int> from;
    bool in_order = true;
    int last_kept = -1;
    for (const Key& key : wanted) {
        const auto found = shown_at.find(key);
        from.push_back(found == shown_at.end() ? -1 : found->second);
        if (from.back() < 0)
            continue;
        in_order = in_order && from.back() > last_kept;
        last_kept = from.back();
    }
    if (!in_order) {
        _move_rows(from);
        return true;
    }
    // Runs of rows go and come in one step each, not row by row: after a reconnect or a switch of
    // account every row does.
    take_out_rows(
        *_table, [&](int row) { return wanted_keys.contains(key_of(row)); },
        [&](int first, int end) {
            _shown.erase(_shown.begin() + first, _shown.begin() + end);
            for (int row = end - 1; row >= first; --row)
                _fit_memo.remove_row(row);
        });
    QAbstractItemModel& model = *_table->model();
    for (std::size_t at = 0; at < wanted.size();) {
        const int row = static_cast<int>(at);
        if (row < _table->rowCount() && key_of(row) == wanted[at]) {
            ++at;
            continue;
        }
        // The new rows up to the next that is shown.
        std::size_t end = at + 1;
        while (end < wanted.size() && !(row < _table->rowCount() && key_of(row) == wanted[end]))
            ++end;
        const int count = static_cast<int>(end - at);
        model.insertRows(row, count);
        _shown.insert(_shown.begin() + row, std::size_t(count), std::nullopt);
        for (int added = 0; added < count; ++added)
            _fit_memo.insert_row(row + added);
        at = end;
    }
    return false;
}

// Row `i` takes the items, height and measures of row `from[i]`; a row from nowhere keeps what it
// holds, to be written again. Rows beyond the new count are dropped by the caller.
void TradeHistoryView::_move_rows(const std::vector<int>& from) {
    const int columns = _table->columnCount();
    const int rows_before = _table->rowCount();
    std::vector<int> heights;
    for (int row = 0; row < rows_before; ++row)
        heights.push_back(_table->rowHeight(row));
    if (static_cast<int>(from.size()) > rows_before)
        _table->setRowCount(static_cast<int>(from.size()));
    // The items are moved unannounced; the redraw announces all the cells at its end.
    const QSignalBlocker quiet(_table->model());
    std::vector<QTableWidgetItem*> moved(from.size() * std::size_t(columns), nullptr);
    for (std::size_t row = 0; row < from.size(); ++row) {
        if (from[row] < 0)
            continue;
        for (int column = 0; column < columns; ++column)
            moved[row * std::size_t(columns) + std::size_t(column)] =
                _table->takeItem(from[row], column);
    }
    std::vector<std::optional<ShownRow>> shown(from.size());
    for (std::size_t row = 0; row < from.size(); ++row) {
        if (from[row] < 0)
            continue;
        const int at = static_cast<int>(row);
        for (int column = 0; column < columns; ++column) {
            if (QTableWidgetItem* item = moved[row * std::size_t(columns) + std::size_t(column)])
                _table->setItem(at, column, item);
            else
                delete _table->takeItem(at, column);
        }
        if (const int height = heights[std::size_t(from[row])]; _table->rowHeight(at) != height)
            _table->setRowHeight(at, height);
        shown[row] = std::move(_shown[std::size_t(from[row])]);
    }
    _shown = std::move(shown);
    _fit_memo.reorder(from);
}

TradeHistoryView::RowWrite TradeHistoryView::_show_row(int row, const HistoryRow& trade,
                                                       std::optional<std::size_t> partial,
                                                       const HistoryRowCells::Texts* trade_texts) {
    const bool expanded = _expanded.contains(trade.trade.position);
    std::optional<ShownRow>& shown = _shown[std::size_t(row)];
    const bool same_trade = shown && shown->partial == partial && shown->trade == trade;
    if (same_trade && !shown->stale && shown->expanded == expanded)
        return {};
    // A trade's row that shows the same trade again keeps the texts that do not depend on what
    // changed: a new theme makes none of them again, a new zone only the times.
    HistoryRowCells::Texts texts;
    if (same_trade && !partial)
        texts = std::move(shown->texts);
    // Forgotten first, so that a row whose writing fails is written again next time.
    shown.reset();
    if (!partial || !trade_texts)
        _cells.update_texts(texts, trade, expanded);
    const std::vector<HistoryRowCells::Look>& looks =
        partial ? _cells.partial_row(trade, *partial, trade_texts ? *trade_texts : texts)
                : _cells.trade_row(trade, texts);
    // The cells keep their items; only what differs is written, and only a changed text or font
    // is measured again.
    RowWrite written{.row = true};
    for (std::size_t column = 0; column < looks.size(); ++column) {
        const auto change =
            HistoryRowCells::put(*_table, row, static_cast<int>(column), looks[column]);
        written.any |= change != HistoryRowCells::Change::None;
        if (change == HistoryRowCells::Change::Measured) {
            _fit_memo.forget_cell(row, static_cast<int>(column));
            written.measured = true;
        }
    }
    // The fit that follows a changed measure sizes the rows again; without one they keep theirs.
    if (written.measured)
        _table->setRowHeight(row, partial ? PARTIAL_ROW_HEIGHT : TRADE_ROW_HEIGHT);
    shown = ShownRow{trade, expanded, partial, false, std::move(texts)};
    return written;
}

std::vector<int> TradeHistoryView::_column_widths() const {
    std::vector<int> widths;
    for (int column = 0; column < _table->columnCount(); ++column)
        widths.push_back(_table->columnWidth(column));
    return widths;
}

void TradeHistoryView::_refresh_layout() {
    std::map<int, int> fixed;
    std::map<int, int> minimum;
    for (std::size_t column = 0; column < _columns.size(); ++column) {
        const int index = static_cast<int>(column);
        if (const auto found = MIN_WIDTHS.find(_columns[column].key); found != MIN_WIDTHS.end())
            minimum[index] = found->second;
        if (_columns[column].key == "profit"_L1)
            fixed[index] = std::max(96, _table->columnWidth(index));
    }
    best_fit_table_columns(_table, fixed, minimum, {}, _fit_memo);
    QHeaderView& header = *_table->horizontalHeader();
    const int comment = trade_history_column_index(_columns, "comment");
    if (comment >= 0)
        header.setSectionResizeMode(comment, QHeaderView::Stretch);
    header.setStretchLastSection(true);
    _table->verticalHeader()->setDefaultSectionSize(
        std::max(28, _table->verticalHeader()->defaultSectionSize()));
    if (auto* dock = qobject_cast<QDockWidget*>(parentWidget()))
        dock->setMinimumSize(980, 260);
}

void TradeHistoryView::_update_hint(const std::vector<const HistoryRow*>& rows, bool connected) {
    if (!connected) {
        _hint->setTextFormat(Qt::PlainText);
        _hint->setText("Select a Trade Account from the Accounts tab and wait for -> Connected.");
        return;
    }
    if (!_history.last_error().isEmpty()) {
        _hint->setTextFormat(Qt::PlainText);
        _hint->setText("Try another date range or click Refresh.");
        return;
    }
    const HistoryPalette& colors = history_colors(_light());
    const HistorySummary summary = trade_history_summary(rows);
    QStringList parts{
        span(summary.text, trade_history_net_color(summary.net_total, _light()), true)};
    if (!_history.last_range_text().isEmpty())
        parts << span("Range " + _history.last_range_text(), colors.secondary);
    if (_history.last_update_ms() > 0)
        parts << span("Updated " +
                          format_trade_clock_text(double(_history.last_update_ms()), _zone()),
                      colors.secondary);
    if (const QString sort = trade_history_sort_text(_columns, _sorts); !sort.isEmpty())
        parts << span("Sort " + sort, colors.secondary);
    _hint->setTextFormat(Qt::RichText);
    _hint->setText(parts.join(HINT_SEPARATOR));
}

void TradeHistoryView::_on_header_clicked(int section) {
    if (section < 0 || section >= static_cast<int>(_columns.size()))
        return;
    const bool ctrl = QApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
    click_trade_history_sort(_sorts, _columns[std::size_t(section)].key, ctrl);
    _table->setHorizontalHeaderLabels(trade_history_header_labels(_columns, _sorts));
    refresh_window();
}

void TradeHistoryView::_on_cell_clicked(int row, int column) {
    const QTableWidgetItem* tag_item = _table->item(row, 0);
    if (!tag_item)
        return;
    const QVariantMap tag = tag_item->data(Qt::UserRole).toMap();
    const QString kind = tag.value("row_kind").toString();
    if (kind != "trade" && kind != "partial")
        return;
    _selected_trade_id = tag.value("trade_id").toLongLong();
    if (_show_on_chart_enabled)
        Q_EMIT chart_overlays_changed();
    if (kind != "trade")
        return;
    _table->set_outline_row(row);
    const int partials = trade_history_column_index(_columns, "partial_count");
    if (column == partials && _selected_trade_id > 0 && tag.value("partial_count").toInt() > 0) {
        if (!_expanded.erase(_selected_trade_id))
            _expanded.insert(_selected_trade_id);
        refresh_window(false);
    }
}

void TradeHistoryView::apply_theme(ThemeMode theme) {
    _theme = theme;
    const HistorySheets& sheets = history_sheets();
    set_sheet_for_both_modes(*_frame, sheets.frame, theme);
    set_sheet_for_both_modes(*_status, sheets.secondary, theme);
    set_sheet_for_both_modes(*_hint, sheets.secondary, theme);
    set_sheet_for_both_modes(*_show_on_chart, sheets.show_on_chart, theme);
    set_sheet_for_both_modes(*_rr_label, sheets.rr_label, theme);
    set_sheet_for_both_modes(*_rr_candles, sheets.rr_candles, theme);
    set_sheet_for_both_modes(*_table, sheets.table, theme);
    const HistoryPalette& c = history_colors(_light());
    _table->set_selection_outline_color(c.outline);
    refresh_window();
    if (_show_on_chart_enabled)
        Q_EMIT chart_overlays_changed();
}

} // namespace morvane
