/*
 * Fills a table with one row for each plan, in the order given, and hides the rows that the filter
 * text does not match. A row number doubles as the index into `_plans`, so the rows must stay in
 * that order: sorting the table would make a row stand for the wrong plan. Selection changes and
 * clicks both end in `_announce_pick`, which stays silent while `_filling` is set.
 */
#include "app/preferences/ui/plans/reply_plan_table.h"

#include "base/core/date_text.h"
#include "base/core/scoped_flag.h"

#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>

namespace morvane {
namespace {

constexpr int SCROLL_STEP = 18;
constexpr int MINIMUM_COLUMN_WIDTH = 80;
constexpr int MAXIMUM_COLUMN_WIDTH = 340;
constexpr int COLUMN_PADDING = 24;

// The filter searches these same texts. A plan without a chart count shows 1 and is found by "1";
// one whose `updated_at` is 0 has an empty last cell.
QStringList cells_of(const ReplyPlan& plan) {
    return {plan.setup.name, QString::number(plan.setup.chart_count.value_or(1)),
            plan.setup.start.description(),
            plan.updated_at == 0 ? QString() : local_text(plan.updated_at, REPLY_DATETIME_FORMAT)};
}

} // namespace

ReplyPlanTable::ReplyPlanTable(QWidget* parent) : QTableWidget(parent) {
    const QStringList headers{"Name", "Charts", "Start", "Updated"};
    setColumnCount(static_cast<int>(headers.size()));
    setHorizontalHeaderLabels(headers);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setTabKeyNavigation(false);
    setShowGrid(false);
    setWordWrap(false);
    setAlternatingRowColors(true);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollMode(ScrollPerPixel);
    verticalScrollBar()->setSingleStep(SCROLL_STEP);
    horizontalScrollBar()->setSingleStep(SCROLL_STEP);
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();

    connect(this, &QTableWidget::itemSelectionChanged, this, &ReplyPlanTable::_announce_pick);
    connect(this, &QTableWidget::cellClicked, this, &ReplyPlanTable::_announce_pick);
}

void ReplyPlanTable::set_plans(std::vector<ReplyPlan> plans) {
    // Emptying the table can change the selection while rows and `_plans` do not match yet, so no
    // pick may be announced until both are filled.
    const ScopedFlag filling(_filling);
    setRowCount(0);
    _plans = std::move(plans);
    for (const ReplyPlan& plan : _plans) {
        const int row = rowCount();
        insertRow(row);
        for (int column = 0; const QString& text : cells_of(plan)) {
            auto* cell = new QTableWidgetItem(text);
            if (column > 0)
                cell->setTextAlignment(Qt::AlignCenter);
            setItem(row, column++, cell);
        }
    }
    // The last column is left out because it stretches. A hint of 40 gives 64, raised to 80; a
    // hint of 330 gives 354, cut to 340.
    for (int column = 0; column < columnCount() - 1; ++column) {
        setColumnWidth(column, std::clamp(sizeHintForColumn(column) + COLUMN_PADDING,
                                          MINIMUM_COLUMN_WIDTH, MAXIMUM_COLUMN_WIDTH));
    }
    _apply_filter();
}

void ReplyPlanTable::set_filter(const QString& text) {
    _filter = text;
    _apply_filter();
}

std::optional<ReplyPlan> ReplyPlanTable::selected_plan() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    return _plans.at(static_cast<std::size_t>(rows.front().row()));
}

void ReplyPlanTable::mark_plan(std::int64_t plan_id) {
    const ScopedFlag filling(_filling);
    const auto found = std::ranges::find(_plans, plan_id, &ReplyPlan::id);
    const int row = static_cast<int>(found - _plans.begin());
    if (found != _plans.end() && !isRowHidden(row))
        setCurrentCell(row, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ReplyPlanTable::_apply_filter() {
    for (int row = 0; const ReplyPlan& plan : _plans) {
        // An empty filter is contained in every text, so it hides nothing.
        const bool hidden = cells_of(plan).filter(_filter, Qt::CaseInsensitive).isEmpty();
        // "Delete" must not reach a plan that is out of sight.
        if (hidden && selectionModel()->isRowSelected(row))
            clearSelection();
        setRowHidden(row++, hidden);
    }
}

// A click on a row that was not selected comes through both signals, so receivers must bear the
// same plan twice.
void ReplyPlanTable::_announce_pick() {
    if (_filling)
        return;
    if (const auto plan = selected_plan())
        Q_EMIT plan_picked(*plan);
}

} // namespace morvane
