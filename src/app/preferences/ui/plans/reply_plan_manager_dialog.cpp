/*
 * Runs the replay plan window, with a form above a filtered table of the stored plans. Two ids are
 * kept apart: _editing_plan_id is the plan that the form is saved to, none meaning a new one,
 * while _selected_plan_id is the choice left for the caller. Picking a row loads its plan into the
 * form; the Select button or a double click makes it the choice and closes the window. After a
 * successful save or deletion the table is read again from the store.
 */
#include "app/preferences/ui/plans/reply_plan_manager_dialog.h"

#include "app/preferences/plan_policy.h"
#include "app/preferences/ui/form_parts.h"
#include "app/preferences/ui/plans/reply_plan_form.h"
#include "app/preferences/ui/plans/reply_plan_table.h"
#include "base/core/trace.h"
#include "data/loading/loading_host.h"
#include "data/storage/candle_store.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>

namespace morvane {
namespace {

constexpr QSize INITIAL_SIZE(760, 620);
constexpr int EDITOR_HEIGHT = 240;
constexpr int LIST_HEIGHT = 380;

QLabel* make_notice() {
    auto* notice = new QLabel("This section is under development.");
    notice->setObjectName("replyUnderDevNotice");
    notice->setAlignment(Qt::AlignCenter);
    notice->setStyleSheet("color: #EF4444; font-size: 16pt; font-weight: 700;");
    return notice;
}

} // namespace

ReplyPlanManagerDialog::ReplyPlanManagerDialog(ThemeMode theme, CandleStore& store,
                                               const Clock& clock, UserPrompts& prompts,
                                               QWidget* parent)
    : QDialog(parent),
      _plans(store.state()),
      _clock(clock),
      _prompts(prompts),
      _save(make_button("Create")) {
    setWindowTitle("Replay Project");
    setModal(true);
    resize(INITIAL_SIZE);

    // The frame goes in first and is filled where it stays: a widget moved into another is
    // styled again with all it holds, against the application's whole sheet.
    auto* splitter = new QSplitter(Qt::Vertical);
    QVBoxLayout* column = make_column(*this);
    column->addWidget(make_notice());
    column->addWidget(splitter, 1);
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(DIALOG_SPACING);
    splitter->setStyleSheet("QSplitter::handle:!hover { background: transparent; }");
    auto* editor = new QWidget;
    auto* list = new QGroupBox("Replay Plans");
    splitter->addWidget(editor);
    splitter->addWidget(list);
    // If the display plans cannot be read, the form gets an empty list and the dialog still opens.
    _form = new ReplyPlanForm(theme, store.plans().get_plans().value_or(std::vector<DisplayPlan>()),
                              reply_plan_symbols(store.symbols()), editor);
    // Lays out _form, so the form has to exist by now.
    _build_editor(*editor);
    _build_list(*list);
    splitter->setSizes({EDITOR_HEIGHT, LIST_HEIGHT});

    // These two come last: clearing needs the form and the save button, and reloading needs the
    // table that _build_list makes.
    _clear_form();
    _reload_table();
}

void ReplyPlanManagerDialog::set_current_selected_id(std::optional<std::int64_t> plan_id) {
    // Kept even when the table then yields no plan to load, so closing the dialog without a new
    // choice does not lose it.
    _selected_plan_id = plan_id;
    if (!plan_id)
        return;
    _table->mark_plan(*plan_id);
    if (const auto plan = _table->selected_plan())
        _load_plan_into_form(*plan);
}

void ReplyPlanManagerDialog::_build_editor(QWidget& editor) {
    QPushButton* start_new = make_button("New");
    _save->setProperty("role", "primary");
    connect(start_new, &QPushButton::clicked, this, &ReplyPlanManagerDialog::_clear_form);
    connect(_save, &QPushButton::clicked, this, &ReplyPlanManagerDialog::_on_save_clicked);

    QVBoxLayout* column = make_column(editor, 0);
    column->addWidget(_form, 1);
    column->addLayout(make_row({start_new, _save, nullptr}));
}

void ReplyPlanManagerDialog::_build_list(QGroupBox& group) {
    QVBoxLayout* column = make_column(group, DIALOG_SPACING, BUTTON_SPACING);
    auto* filter = new QLineEdit(&group);
    filter->setObjectName("replyPlanFilter");
    filter->setPlaceholderText("Search...");
    column->addLayout(make_row({new QLabel("Filter:"), filter}));
    // Made in the group, where it stays, and after the filter, which Tab reaches first.
    _table = new ReplyPlanTable(&group);
    connect(filter, &QLineEdit::textChanged, _table, &ReplyPlanTable::set_filter);

    connect(_table, &ReplyPlanTable::plan_picked, this, [this](const ReplyPlan& plan) {
        // A pick of the plan already in the form is passed over, so that what the user has typed
        // is not overwritten by the stored values. While a new plan is being entered there is no
        // id to match, and any pick is loaded.
        if (plan.id != _editing_plan_id)
            _load_plan_into_form(plan);
    });
    connect(_table, &QTableWidget::doubleClicked, this,
            &ReplyPlanManagerDialog::_on_select_clicked);

    QPushButton* remove = make_button("Delete");
    QPushButton* select = make_button("Select");
    QPushButton* close = make_button("Close");
    connect(remove, &QPushButton::clicked, this, &ReplyPlanManagerDialog::_on_delete_clicked);
    connect(select, &QPushButton::clicked, this, &ReplyPlanManagerDialog::_on_select_clicked);
    // Rejecting leaves _selected_plan_id as it is, and open_reply_plan_manager reads it whichever
    // way the dialog ended.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    column->addWidget(_table, 1);
    column->addLayout(make_row({remove, select, nullptr, close}));
}

void ReplyPlanManagerDialog::_reload_table() {
    auto plans = _plans.plans();
    // On a failed read the table keeps the rows it had.
    if (!succeeded_or_traced("read the replay plans", plans))
        return;
    _table->set_plans(std::move(*plans));
    // The new rows replace the old ones, so the chosen plan has to be marked anew.
    if (_selected_plan_id)
        _table->mark_plan(*_selected_plan_id);
}

void ReplyPlanManagerDialog::_load_plan_into_form(const ReplyPlan& plan) {
    _set_editing(plan.id);
    _form->show_setup(plan.setup);
}

// Touches only the form: the choice in _selected_plan_id stays, so starting a new plan does not
// give it up.
void ReplyPlanManagerDialog::_clear_form() {
    _set_editing(std::nullopt);
    _form->clear(_clock.now());
}

// Changes the id and the button's text together, so that the text tells whether a click updates a
// plan or makes a new one.
void ReplyPlanManagerDialog::_set_editing(std::optional<std::int64_t> plan_id) {
    _editing_plan_id = plan_id;
    _save->setText(plan_id ? "Save" : "Create");
}

void ReplyPlanManagerDialog::_on_save_clicked() {
    const ReplyPlanSetup setup = _form->setup();
    // Checked before the store is touched; after a refusal or a failed save the form keeps its
    // contents for another try.
    if (const auto refusal = reply_plan_refusal(setup)) {
        _prompts.warn(refusal->title, refusal->text);
        return;
    }
    const Result<std::int64_t> plan_id = _plans.save(_editing_plan_id, setup, _clock.now());
    if (!succeeded_or_traced("save a replay plan", plan_id)) {
        _prompts.warn("Error", "Failed to save plan.");
        return;
    }
    // From here on the form belongs to the stored plan: after creating plan 12, a second click
    // saves to 12 again and adds no other. It is set before the reload, so that a pick of this
    // plan reported by the table does not load over the form.
    _set_editing(*plan_id);
    _reload_table();
}

void ReplyPlanManagerDialog::_on_delete_clicked() {
    // The row selected in the table decides what is deleted, not the plan in the form.
    const auto plan = _table->selected_plan();
    if (!plan || !_prompts.confirm("Delete", "Delete selected plan?"))
        return;
    if (!succeeded_or_traced("delete a replay plan", _plans.remove(plan->id))) {
        _prompts.warn("Error", "Failed to delete plan.");
        return;
    }
    // Done before the reload, which would otherwise try to mark a deleted plan; the caller must
    // not be left with its id either.
    if (_selected_plan_id == plan->id)
        _selected_plan_id.reset();
    _reload_table();
    // The form may still hold the deleted plan, and its id must not be used for the next save.
    _clear_form();
}

void ReplyPlanManagerDialog::_on_select_clicked() {
    // The choice comes from the table, so unsaved changes in the form play no part in it and are
    // not stored.
    const auto plan = _table->selected_plan();
    if (!plan) {
        _prompts.inform("Select", "Select a plan from the list.");
        return;
    }
    _selected_plan_id = plan->id;
    accept();
}

} // namespace morvane
