/*
 * Lets the user edit the list of display plans in a modal window, where changes go straight to the
 * repository and the list is then read back from it. _reload fills the rows and _plans together,
 * so a row number is also an index into _plans. Adding and editing share one pair of prompts,
 * first for the name and then for the layout, and giving up at either leaves the store alone.
 */
#include "app/preferences/ui/plans/plan_manager_dialog.h"

#include "app/preferences/plan_policy.h"
#include "app/preferences/ui/form_parts.h"
#include "app/preferences/ui/plans/fixed_list_combo.h"
#include "base/core/text.h"
#include "base/core/trace.h"
#include "data/loading/loading_host.h"
#include "data/market/plan_layout.h"

#include <QBoxLayout>
#include <QInputDialog>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

namespace morvane {
namespace {

constexpr QSize INITIAL_SIZE(560, 360);
constexpr int BUTTON_GROUP_GAP = 12;
constexpr int LAYOUT_COMBO_WIDTH = 280;
constexpr QSize GRID_ICON_SIZE(26, 16);
constexpr int GRID_ICON_GAP = 2;

// The layouts' names are in Persian; a picture of the grid speaks to everyone.
QIcon grid_icon(LayoutGrid grid, const QWidget& shown_in) {
    const qreal scale = shown_in.devicePixelRatio();
    // The pixmap is sized in device pixels and then told its ratio, so the painting below can use
    // logical units and stay sharp. At a ratio of 2 it holds 52 x 32 pixels and is drawn on as 26
    // x 16.
    QPixmap picture(GRID_ICON_SIZE * scale);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);

    // One gap is added before dividing because the last cell has none after it. For 2 columns and
    // 2 rows the pitch is 28 / 2 = 14 by 18 / 2 = 9 and a cell 12 x 7, so the second column covers
    // 14 to 26, right up to the edge. A remainder is dropped and leaves a little space at the end.
    // Neither cols nor rows may be 0.
    const QSize pitch((GRID_ICON_SIZE.width() + GRID_ICON_GAP) / grid.cols,
                      (GRID_ICON_SIZE.height() + GRID_ICON_GAP) / grid.rows);
    const QSize cell = pitch - QSize(GRID_ICON_GAP, GRID_ICON_GAP);
    QPainter painter(&picture);
    for (int slot = 0; slot < grid.slot_count(); ++slot) {
        // Slots run row by row, and the division must come before the multiplication: with 3
        // columns, slot 4 is in column 1 of row 1.
        const QPoint corner(slot % grid.cols * pitch.width(), slot / grid.cols * pitch.height());
        painter.fillRect(QRect(corner, cell), shown_in.palette().text());
    }
    // Ended by hand, because the returned icon is made from the picture before the painter would
    // go out of scope.
    painter.end();
    return picture;
}

std::optional<QString> prompt_layout(QWidget& parent, const QString& current_code) {
    QDialog dialog(&parent);
    dialog.setWindowTitle("Layout");

    BetterComboBox* combo = make_fixed_list_combo();
    combo->setMinimumWidth(LAYOUT_COMBO_WIDTH);
    combo->setIconSize(GRID_ICON_SIZE);
    for (const PlanLayout& layout : LAYOUTS)
        combo->addItem(grid_icon(layout.grid, parent), layout.display_name, layout.code);
    // findData gives -1 for a code that is not in the list; max turns that into 0, so the first
    // layout is shown instead of no choice at all.
    combo->setCurrentIndex(std::max(combo->findData(current_code), 0));

    QPushButton* ok = make_main_button("OK");
    QPushButton* cancel = make_button("Cancel");
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);

    QVBoxLayout* column = make_column(dialog);
    column->addWidget(combo);
    column->addLayout(make_row({nullptr, ok, cancel}));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return combo->currentData().toString();
}

} // namespace

PlanManagerDialog::PlanManagerDialog(PlanRepository& plans, UserPrompts& prompts, QWidget* parent)
    : QDialog(parent), _repository(plans), _prompts(prompts), _list(new QListWidget) {
    setWindowTitle("Manage Zell Plans");
    setModal(true);
    resize(INITIAL_SIZE);

    QVBoxLayout* column = make_column(*this);
    column->addWidget(_list, 1);
    column->addLayout(_build_buttons());
    _reload();
}

QLayout* PlanManagerDialog::_build_buttons() {
    QHBoxLayout* row = make_row({});
    // The action is a generic parameter, so that member functions of this class, lambdas and slots
    // of QDialog all fit. Buttons appear in the order of the calls.
    const auto add_button = [this, row](const QString& text, auto action) {
        QPushButton* button = make_button(text);
        connect(button, &QPushButton::clicked, this, action);
        row->addWidget(button);
    };
    add_button("Add", &PlanManagerDialog::_add);
    add_button("Edit", &PlanManagerDialog::_edit);
    add_button("Delete", &PlanManagerDialog::_delete);
    row->addSpacing(BUTTON_GROUP_GAP);
    add_button("Up", [this] { _move(-1); });
    add_button("Down", [this] { _move(+1); });
    row->addStretch();
    add_button("Close", &QDialog::accept);
    return row;
}

// Must run after each change to the store, as the rows and _plans are only renewed here, and
// together. A failed read shows an empty list. The selection goes back to the first row; in an
// empty list there is none.
void PlanManagerDialog::_reload() {
    _plans = _repository.get_plans().value_or(std::vector<DisplayPlan>());
    _list->clear();
    for (const DisplayPlan& plan : _plans)
        _list->addItem(format_text("{}    ({})", plan.name, layout_name(plan.layout_code)));
    _list->setCurrentRow(0);
}

std::optional<DisplayPlan> PlanManagerDialog::_selected() const {
    const int row = _list->currentRow();
    // currentRow() is -1 when no row is current. Otherwise at() would throw if the rows and _plans
    // ever differed in length.
    return row < 0 ? std::nullopt : std::optional(_plans.at(static_cast<std::size_t>(row)));
}

// Works on its own copy, so the id passes through unchanged for _edit, and the caller's plan stays
// as it was when the user gives up.
std::optional<DisplayPlan> PlanManagerDialog::_prompt_plan(DisplayPlan plan) {
    bool entered = false;
    plan.name = QInputDialog::getText(this, "Plan Name", "Name (max 10 chars):", QLineEdit::Normal,
                                      plan.name, &entered)
                    .trimmed();
    // The flag tells a cancelled prompt from one confirmed with no text; the latter goes on to the
    // name check.
    if (!entered)
        return std::nullopt;
    // A refused name ends the prompt after the warning, before the layout is asked for.
    if (const auto refusal = display_plan_name_refusal(plan.name)) {
        _prompts.warn(refusal->title, refusal->text);
        return std::nullopt;
    }
    const std::optional<QString> code = prompt_layout(*this, plan.layout_code);
    if (!code)
        return std::nullopt;
    plan.layout_code = *code;
    return plan;
}

void PlanManagerDialog::_add() {
    const auto plan = _prompt_plan({});
    if (!plan)
        return;
    // The priorities are renumbered only once a plan has been created; the list is read again in
    // either case.
    if (_repository.create_plan(plan->name, plan->layout_code))
        succeeded_or_traced("renumber the plans", _repository.normalize_plan_priorities());
    else
        _warn_of_refusal();
    _reload();
}

void PlanManagerDialog::_edit() {
    const auto selected = _selected();
    // Without a selected row no prompt is opened.
    const auto plan = selected ? _prompt_plan(*selected) : std::nullopt;
    if (!plan)
        return;
    if (!_repository.update_plan(plan->id, plan->name, plan->layout_code))
        _warn_of_refusal();
    _reload();
}

void PlanManagerDialog::_delete() {
    const auto plan = _selected();
    // The selection is tested first, so that no confirmation is asked for when there is nothing to
    // delete.
    if (!plan || !_prompts.confirm("Delete", "Delete this plan?"))
        return;
    succeeded_or_traced("delete a plan", _repository.delete_plan(plan->id));
    succeeded_or_traced("renumber the plans", _repository.normalize_plan_priorities());
    _reload();
}

void PlanManagerDialog::_move(int direction) {
    const auto plan = _selected();
    if (!plan)
        return;
    succeeded_or_traced("move a plan", _repository.move_plan(plan->id, direction));
    _reload();
}

void PlanManagerDialog::_warn_of_refusal() {
    _prompts.warn("Error", "Name must be unique.");
}

} // namespace morvane
