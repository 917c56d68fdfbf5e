/*
 * Shows one symbol's alerts and past triggers in two tables, and passes changes on through the
 * controller. A read hands the store a job and fills its table from the answer. Add and Edit open
 * an editor and send its values once it is accepted; _conclude() then announces the change and
 * reads the alerts again, or shows the failure. The Active boxes are written straight from the
 * table, so _filling has to tell a refill from a click. An alert's row carries its id in the first
 * cell, by which Edit and Delete read the stored alert afresh.
 */
#include "chart/alerts/ui/price_alerts_dialog.h"

#include "base/core/date_text.h"
#include "base/core/numbers.h"
#include "base/core/scoped_flag.h"
#include "base/core/trace.h"
#include "base/theming/icons.h"
#include "base/theming/theme_tokens.h"
#include "base/theming/ui/form_widgets.h"
#include "chart/alerts/alert_controller.h"
#include "chart/alerts/alert_policy.h"
#include "chart/alerts/alert_texts.h"
#include "chart/alerts/ui/dialog_parts.h"
#include "data/storage/alert_repository.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace morvane {
namespace {

using namespace alert_ui;

constexpr QSize INITIAL_SIZE{860, 420};
constexpr int TAB_SPACING = 10;
constexpr int COLUMN_SLACK = 20;
constexpr int MAX_LISTED_EVENTS = 250;
constexpr int ACTIVE_COLUMN = 0;
constexpr int ALERT_ID_ROLE = Qt::UserRole;

QString price_text(double price) {
    return trimmed_text(price, PRICE_DECIMALS);
}

QString time_text(std::optional<EpochSeconds> time) {
    // An empty optional compares less than any value, so this one test covers a missing time as
    // well as a time of zero, and *time is reached only when there is a value.
    return time > 0 ? local_text(*time) : "-";
}

QTableWidget* make_table(const QString& object_name, const QStringList& columns) {
    auto* table = new QTableWidget(0, static_cast<int>(columns.size()));
    table->setObjectName(object_name);
    table->setHorizontalHeaderLabels(columns);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // This stops the editing of texts, but a check box can still be clicked, which is how the
    // Active column works.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setTabKeyNavigation(false);
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return table;
}

// Answers the row's first cell.
QTableWidgetItem* append_row(QTableWidget& table, const QStringList& texts) {
    const int row = table.rowCount();
    table.insertRow(row);
    for (int column = 0; column < texts.size(); ++column)
        table.setItem(row, column, new QTableWidgetItem(texts[column]));
    // Without any texts there would be no first cell, and this would be null. Both tables pass
    // six. The table owns the cells, so the pointer holds only until the rows are next cleared.
    return table.item(row, 0);
}

// The last column takes what is left.
void fit_columns(QTableWidget& table) {
    // The widths are measured from the rows present, so this runs after a fill. Contents that need
    // 80 pixels give a column of 100.
    for (int column = 0; column < table.columnCount() - 1; ++column) {
        table.resizeColumnToContents(column);
        table.setColumnWidth(column, table.columnWidth(column) + COLUMN_SLACK);
    }
}

QVBoxLayout* make_tab_layout(QWidget& tab) {
    auto* layout = new QVBoxLayout(&tab);
    layout->setContentsMargins(0, TAB_SPACING, 0, 0);
    layout->setSpacing(TAB_SPACING);
    return layout;
}

} // namespace

// Only the last price is put into _prices. The editors opened from here therefore have "Use
// crosshair" disabled, and a new alert starts at the last price, or at 0 without one.
PriceAlertsDialog::PriceAlertsDialog(AlertController& alerts, const QString& symbol,
                                     std::optional<double> last_price, int owner_chart_id,
                                     QWidget* parent)
    : QDialog(parent),
      _controller(alerts),
      _symbol(symbol),
      _prices{.last = last_price},
      _owner_chart_id(owner_chart_id),
      _alerts(make_table("alertsTable",
                         {"Active", "Price", "Condition", "One-shot", "Note", "Last Trigger"})),
      _history(
          make_table("historyTable", {"Time", "Alert ID", "Level", "Hit", "Condition", "Note"})) {
    setWindowTitle("Price Alerts — " + symbol);
    setWindowIcon(tinted_icon("alert", tokens_for(ThemeMode::Dark).accent));
    resize(INITIAL_SIZE);

    auto* tabs = new QTabWidget;
    tabs->addTab(_make_alerts_tab(), "Alerts");
    const int history_tab = tabs->addTab(_make_history_tab(), "History");
    // Opening the history tab reads it again, so triggers that came since the last read show up.
    // The alerts tab gets no such read.
    connect(tabs, &QTabWidget::currentChanged, this, [this, history_tab](int tab) {
        if (tab == history_tab)
            refresh_history();
    });

    QPushButton* close = make_wide_button("Close");
    // Changes are stored as they are made, so closing has nothing to cancel and counts as
    // accepting.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    QVBoxLayout* layout = make_dialog_layout(*this);
    layout->addWidget(
        make_hint("Manage alerts for this symbol.\n"
                  "Tip: Right-click on the price scale to add an alert at that price.\n"
                  "You can also drag the alert handle on the price scale to move it."));
    layout->addWidget(tabs, 1);
    layout->addLayout(make_row({nullptr, close}));

    refresh();
    refresh_history();
}

// The job holds its own copy of the symbol and does not touch the dialog; that is left to the
// callback. A read that fails leaves the table empty, just as a symbol without alerts does.
void PriceAlertsDialog::refresh() {
    _controller.store().run(
        this,
        [symbol = _symbol](AlertRepository& store) { return store.list_price_alerts(symbol); },
        [this](const Result<PriceAlerts>& alerts) { _fill(alerts.value_or(PriceAlerts{})); });
}

void PriceAlertsDialog::refresh_history() {
    _controller.store().run(
        this,
        [symbol = _symbol](AlertRepository& store) {
            // At most 250 events are asked for, which bounds the rows that the table has to build.
            return store.list_price_alert_events(symbol, MAX_LISTED_EVENTS);
        },
        [this](const Result<std::vector<PriceAlertEventRecord>>& events) {
            _fill_history(events.value_or(std::vector<PriceAlertEventRecord>{}));
        });
}

void PriceAlertsDialog::_fill(const PriceAlerts& alerts) {
    // Setting the check state or the id of a cell raises itemChanged, which is connected to
    // _switch(). Without the flag, filling would store the alerts again and call refresh(), whose
    // answer would fill the table again, without end.
    const ScopedFlag filling(_filling);
    // Removing the rows also removes the selection, so after a refill Edit and Delete do nothing
    // until a row is selected again.
    _alerts->setRowCount(0);
    for (const PriceAlertRecord& alert : alerts) {
        QTableWidgetItem* box = append_row(*_alerts, {QString(), price_text(alert.price),
                                                      alert_condition_label(alert.condition),
                                                      alert.is_one_shot ? "Yes" : "No", alert.note,
                                                      time_text(alert.triggered_at)});
        box->setCheckState(alert.is_active ? Qt::Checked : Qt::Unchecked);
        box->setData(ALERT_ID_ROLE, qint64{alert.id});
    }
    fit_columns(*_alerts);
}

// Needs no flag as in _fill(), because no handler listens for changes to this table's cells. An
// event need not have an alert id, and then shows a dash.
void PriceAlertsDialog::_fill_history(const std::vector<PriceAlertEventRecord>& events) {
    _history->setRowCount(0);
    for (const PriceAlertEventRecord& event : events) {
        append_row(*_history, {time_text(event.triggered_at),
                               event.alert_id ? QString::number(*event.alert_id) : "-",
                               price_text(event.threshold), price_text(event.hit_price),
                               alert_condition_label(event.condition), event.note});
    }
    fit_columns(*_history);
}

QWidget* PriceAlertsDialog::_make_alerts_tab() {
    QPushButton* add = make_wide_button("Add");
    QPushButton* edit = make_wide_button("Edit");
    QPushButton* remove = make_wide_button("Delete");
    add->setProperty("role", "primary");
    connect(add, &QPushButton::clicked, this, &PriceAlertsDialog::_add);
    connect(edit, &QPushButton::clicked, this, &PriceAlertsDialog::_edit);
    connect(remove, &QPushButton::clicked, this, &PriceAlertsDialog::_delete);
    // The first click of the pair has already selected the row, which is where _edit() looks for
    // its alert.
    connect(_alerts, &QTableWidget::cellDoubleClicked, this, &PriceAlertsDialog::_edit);
    connect(_alerts, &QTableWidget::itemChanged, this, &PriceAlertsDialog::_switch);

    auto* tab = new QWidget;
    QVBoxLayout* layout = make_tab_layout(*tab);
    layout->addWidget(_alerts);
    layout->addLayout(make_row({add, edit, remove, nullptr}));
    return tab;
}

QWidget* PriceAlertsDialog::_make_history_tab() {
    QPushButton* reload = make_wide_button("Refresh");
    QPushButton* clear = make_wide_button("Clear history");
    connect(reload, &QPushButton::clicked, this, &PriceAlertsDialog::refresh_history);
    connect(clear, &QPushButton::clicked, this, &PriceAlertsDialog::_clear_history);

    auto* tab = new QWidget;
    QVBoxLayout* layout = make_tab_layout(*tab);
    layout->addWidget(make_hint("Shows recent alert triggers for this symbol."));
    layout->addWidget(_history);
    layout->addLayout(make_row({reload, clear, nullptr}));
    return tab;
}

// As it is stored now: it may have fired since the table was filled.
void PriceAlertsDialog::_with_selected_alert(std::function<void(const PriceAlertRecord&)> then) {
    const QModelIndexList rows = _alerts->selectionModel()->selectedRows(ACTIVE_COLUMN);
    if (rows.isEmpty() || _reading_selected)
        return;
    const qint64 id = rows.first().data(ALERT_ID_ROLE).toLongLong();
    _reading_selected = true;
    _controller.store().run(
        this, [id](AlertRepository& store) { return store.get_price_alert(id); },
        [this, then = std::move(then)](const Result<std::optional<PriceAlertRecord>>& alert) {
            // Lowered before `then` runs, and also when the read failed or found nothing.
            // Otherwise one such answer would leave Edit and Delete ignored from then on.
            _reading_selected = false;
            // A failed read and an alert that is gone both come out as an empty optional here.
            // Past the test, the first star opens the result and the second the optional.
            if (alert.value_or(std::nullopt))
                then(**alert);
        });
}

void PriceAlertsDialog::_add() {
    // No id is given, by which the editor knows a new alert. The symbol and the owning chart are
    // set here because the form has no fields for them, and result_payload() carries them through.
    const PriceAlertRecord blank{.symbol = _symbol, .owner_chart_id = _owner_chart_id};
    auto* editor = new EditPriceAlertDialog(blank, _prices, this);
    // The editor is read inside its own accepted signal, while it surely exists. The callback for
    // the store's answer does not use it.
    connect(editor, &QDialog::accepted, this, [this, editor] {
        _controller.create_price_alert(
            editor->result_payload(), this,
            [this](const Result<>& stored) { _conclude(stored, "Failed to create alert."); });
    });
    show_modal(editor);
}

void PriceAlertsDialog::_edit() {
    _with_selected_alert([this](const PriceAlertRecord& alert) {
        auto* editor = new EditPriceAlertDialog(alert, _prices, this);
        // The id is copied because `alert` refers to the read's answer, which may be gone by the
        // time the editor is accepted. changes() holds the form's values alone, so an outdated
        // trigger time is not sent back with them.
        connect(editor, &QDialog::accepted, this, [this, editor, id = alert.id] {
            _controller.update_price_alert(
                _symbol, id, editor->changes(), this,
                [this](const Result<>& stored) { _conclude(stored, "Failed to update alert."); });
        });
        show_modal(editor);
    });
}

void PriceAlertsDialog::_delete() {
    _with_selected_alert([this](const PriceAlertRecord& alert) {
        // The price comes from the fresh read, so the question names the alert as it is stored
        // even if the table shows an older price. As in _edit(), the handler keeps a copy of the
        // id.
        _ask("Delete Alert", "Delete alert at " + shortest_text(alert.price) + " ?",
             [this, id = alert.id] {
                 _controller.delete_price_alert(_symbol, id, this, [this](const Result<>& stored) {
                     _conclude(stored, "Failed to delete alert.");
                 });
             });
    });
}

// itemChanged comes for any column and for changes made by code too. What passes this test is a
// change to an Active cell outside a fill, which is a click on its box.
void PriceAlertsDialog::_switch(const QTableWidgetItem* box) {
    if (_filling || box->column() != ACTIVE_COLUMN)
        return;
    const qint64 id = box->data(ALERT_ID_ROLE).toLongLong();
    // Unlike _conclude(), the lines below do not wait for this answer, so they count on the write
    // being done before the read that refresh() asks for. A failure is traced without a message,
    // and the refill then shows the box as it is stored.
    _controller.set_price_alert_active(
        _symbol, id, box->checkState() == Qt::Checked, this,
        [](const Result<>& stored) { succeeded_or_traced("switch a price alert", stored); });
    Q_EMIT changed(_symbol);
    // The table is filled again from the answer, after the cell has finished reporting its change.
    refresh();
}

// The history is read again even when clearing failed, so the table shows what the store still
// holds. The alerts themselves stay as they are, so changed is not raised.
void PriceAlertsDialog::_clear_history() {
    _ask("Clear history", "Clear alert trigger history for this symbol?", [this] {
        _controller.store().run(
            this,
            [symbol = _symbol](AlertRepository& store) {
                return store.clear_price_alert_events(symbol);
            },
            [this](const Result<>& cleared) {
                succeeded_or_traced("clear the alert history", cleared);
                refresh_history();
            });
    });
}

// Runs `on_yes` only for a click on Yes; No or closing the box does nothing. No is the default, so
// pressing Enter at once deletes nothing. The box has to be made with a Yes button, since button()
// would otherwise answer null.
void PriceAlertsDialog::_ask(const QString& title, const QString& question,
                             std::function<void()> on_yes) {
    auto* box = new QMessageBox(QMessageBox::Question, title, question,
                                QMessageBox::Yes | QMessageBox::No, this);
    box->setDefaultButton(QMessageBox::No);
    connect(box->button(QMessageBox::Yes), &QAbstractButton::clicked, this, std::move(on_yes));
    show_modal(box);
}

// Ends adding, editing and deleting alike. On failure the table is left as it was and changed is
// not raised, so listeners hear only of changes that were stored. The message is the caller's
// text; the error within the result is not shown.
void PriceAlertsDialog::_conclude(const Result<>& stored, const QString& failure) {
    if (!stored) {
        show_modal(new QMessageBox(QMessageBox::Warning, "Error", failure, QMessageBox::Ok, this));
        return;
    }
    Q_EMIT changed(_symbol);
    refresh();
}

} // namespace morvane
