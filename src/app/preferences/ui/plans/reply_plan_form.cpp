/*
 * Edits one replay plan: its name, the display plan whose layout sets the number of charts, the
 * rows for those charts, and the start. setup() gathers the fields into one value, show_setup()
 * spreads such a value over them, and clear() empties the form. Changing the display plan rebuilds
 * the rows through the combo's signal, so code that sets the combo itself has to reckon with that.
 */
#include "app/preferences/ui/plans/reply_plan_form.h"

#include "app/preferences/plan_policy.h"
#include "app/preferences/ui/form_parts.h"
#include "app/preferences/ui/plans/fixed_list_combo.h"
#include "app/preferences/ui/plans/reply_chart_rows.h"
#include "app/preferences/ui/plans/reply_start_box.h"
#include "base/core/text.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace morvane {

ReplyPlanForm::ReplyPlanForm(ThemeMode theme, std::vector<DisplayPlan> display_plans,
                             QStringList symbols, QWidget* parent)
    : QWidget(parent), _display_plans(std::move(display_plans)), _symbols(std::move(symbols)) {
    // Each part is made inside the widget where it stays: one made apart and moved in is styled
    // again, with all it holds, against the application's whole sheet.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(DIALOG_SPACING);
    row->addWidget(_build_plan_group(), 3);
    _start = new ReplyStartBox(theme, this);
    row->addWidget(_start, 2);

    // The combo was filled before anything listened to it, so the first rows are built by hand.
    _rebuild_chart_rows();
    connect(_zell_plan_combo, &QComboBox::currentIndexChanged, this,
            [this] { _rebuild_chart_rows(); });
}

ReplyPlanSetup ReplyPlanForm::setup() const {
    ReplyPlanSetup setup{.name = _name_edit->text().trimmed(),
                         .charts = _chart_rows->charts(),
                         .start = _start->start_cfg()};
    // Counted from the rows themselves, so that the count and the list of charts agree.
    setup.chart_count = static_cast<int>(setup.charts.size());
    // Without a display plan the fields for it keep their initial values.
    if (const DisplayPlan* plan = _display_plan()) {
        setup.zell_plan_id = plan->id;
        setup.zell_plan_name = plan->name;
        setup.zell_layout_code = trimmed_upper(plan->layout_code);
    }
    return setup;
}

void ReplyPlanForm::show_setup(const ReplyPlanSetup& setup) {
    _name_edit->setText(setup.name);
    // setText leaves the cursor at the end; moving it back shows the beginning of a long name.
    _name_edit->setCursorPosition(0);
    if (const auto index = matching_display_plan(setup, _display_plans))
        _zell_plan_combo->setCurrentIndex(*index);
    // Must follow the choice of the display plan, which sets the number of rows and whose signal
    // rebuilds them without charts. The other way round, the charts shown here would be lost.
    _rebuild_chart_rows(setup.charts);
    _start->show_start(setup.start);
}

void ReplyPlanForm::clear(EpochSeconds now) {
    _name_edit->clear();
    // Another display plan builds the rows anew; so, here, rows that show the defaults are kept.
    const bool other_plan = _zell_plan_combo->currentIndex() != 0;
    _zell_plan_combo->setCurrentIndex(0);
    // With the combo already at 0 no signal is sent, so rows that were filled or changed have to
    // be rebuilt here.
    if (!other_plan && !_chart_rows->shows_defaults())
        _rebuild_chart_rows();
    _start->clear(now);
}

// Sets the members for the name, the combo and the rows, so it must run before the first rebuild.
QWidget* ReplyPlanForm::_build_plan_group() {
    auto* group = new QGroupBox("Replay Plan", this);
    _name_edit = new QLineEdit(group);
    _name_edit->setObjectName("replyPlanName");
    _name_edit->setMaxLength(MAX_REPLY_PLAN_NAME_LENGTH);
    _name_edit->setPlaceholderText("Name (max 100 chars)");
    _zell_plan_combo = make_fixed_list_combo(Qt::AlignCenter, group);
    _fill_display_plans();
    auto* heading = new QLabel("Charts", group);
    heading->setProperty("role", "sectionTitle");
    _chart_rows = new ReplyChartRows(group);

    QVBoxLayout* column = make_column(*group, DIALOG_SPACING, BUTTON_SPACING);
    QFormLayout* fields = make_form(BUTTON_SPACING);
    column->addLayout(fields);
    fields->addRow("Plan name:", _name_edit);
    fields->addRow("Display plan:", _zell_plan_combo);
    column->addWidget(heading);
    column->addWidget(_chart_rows, 1);
    column->addStretch();
    return group;
}

void ReplyPlanForm::_fill_display_plans() {
    _zell_plan_combo->setObjectName("replyZellPlanCombo");
    // Entries are added in the order of _display_plans, which lets _display_plan() use the combo's
    // index directly.
    for (const DisplayPlan& plan : _display_plans) {
        const QString name = text_or(plan.name, format_text("Plan {}", plan.id));
        _zell_plan_combo->addItem(format_text("{} ({})", name, trimmed_upper(plan.layout_code)));
    }
    // Keeps the combo from being blank. Its index 0 is outside the empty vector, so
    // _display_plan() gives null for it.
    if (_display_plans.empty())
        _zell_plan_combo->addItem("Default (HC3)");
}

const DisplayPlan* ReplyPlanForm::_display_plan() const {
    // An index of -1 becomes a huge unsigned number and fails the same bounds test as an index
    // past the end.
    const auto index = static_cast<std::size_t>(_zell_plan_combo->currentIndex());
    return index < _display_plans.size() ? &_display_plans[index] : nullptr;
}

void ReplyPlanForm::_rebuild_chart_rows(const std::vector<PlanChart>& charts) {
    const DisplayPlan* plan = _display_plan();
    // The count has to be at least 1, because the rows derive their defaults from the first one.
    const int count = reply_chart_count(plan ? plan->layout_code : QString());
    _chart_rows->rebuild_chart_rows(count, _symbols, charts);
}

} // namespace morvane
