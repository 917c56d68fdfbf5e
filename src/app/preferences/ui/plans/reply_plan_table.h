// Lists the replay plans, as far as they match a filter.
#pragma once

#include "data/settings/reply_plan.h"

#include <QTableWidget>

namespace morvane {

class ReplyPlanTable : public QTableWidget {
    Q_OBJECT

public:
    explicit ReplyPlanTable(QWidget* parent = nullptr);

    void set_plans(std::vector<ReplyPlan> plans);
    // Keeps the rows that have the text in some column, in any case.
    void set_filter(const QString& text);

    std::optional<ReplyPlan> selected_plan() const;
    // Selects the plan's row, if it is in sight, without `plan_picked`.
    void mark_plan(std::int64_t plan_id);

Q_SIGNALS:
    // Also for a click on the row that is selected already.
    void plan_picked(const morvane::ReplyPlan& plan);

private:
    void _apply_filter();
    void _announce_pick();

    std::vector<ReplyPlan> _plans; // One for each row.
    QString _filter;
    bool _filling = false;
};

} // namespace morvane
