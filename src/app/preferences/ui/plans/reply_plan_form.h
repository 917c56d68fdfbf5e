// The fields of one replay plan.
#pragma once

#include "base/theming/theme_mode.h"
#include "data/settings/reply_plan.h"

#include <QWidget>

class QComboBox;
class QLineEdit;

namespace morvane {

class ReplyChartRows;
class ReplyStartBox;

// Holds field values only: which stored replay plan they belong to, and saving them, is left to
// the owner.
class ReplyPlanForm : public QWidget {
    Q_OBJECT

public:
    ReplyPlanForm(ThemeMode theme, std::vector<DisplayPlan> display_plans, QStringList symbols,
                  QWidget* parent = nullptr);

    ReplyPlanSetup setup() const;
    void show_setup(const ReplyPlanSetup& setup);
    void clear(EpochSeconds now);

private:
    QWidget* _build_plan_group();
    void _fill_display_plans();
    // Null while there are none.
    const DisplayPlan* _display_plan() const;
    void _rebuild_chart_rows(const std::vector<PlanChart>& charts = {});

    // In the order of the combo's entries, whose index is used here too.
    std::vector<DisplayPlan> _display_plans;
    // Kept because each rebuild of the rows passes them on again.
    QStringList _symbols;
    QLineEdit* _name_edit;
    QComboBox* _zell_plan_combo;
    ReplyChartRows* _chart_rows;
    ReplyStartBox* _start;
};

} // namespace morvane
