// Creates, edits and deletes replay plans, and lets the user select the active one.
#pragma once

#include "base/theming/theme_mode.h"
#include "data/settings/reply_plan_store.h"

#include <QDialog>

class QGroupBox;
class QPushButton;

namespace morvane {

class CandleStore;
class Clock;
class ReplyPlanForm;
class ReplyPlanTable;
class UserPrompts;

class ReplyPlanManagerDialog : public QDialog {
    Q_OBJECT

public:
    ReplyPlanManagerDialog(ThemeMode theme, CandleStore& store, const Clock& clock,
                           UserPrompts& prompts, QWidget* parent = nullptr);

    // Names the active plan, and opens it in the form.
    void set_current_selected_id(std::optional<std::int64_t> plan_id);
    // The plan to be active, however the dialog ended: the one that was, unless the user deleted
    // it or selected another.
    std::optional<std::int64_t> selected_plan_id() const { return _selected_plan_id; }

private:
    void _build_editor(QWidget& editor);
    void _build_list(QGroupBox& group);
    void _reload_table();
    void _load_plan_into_form(const ReplyPlan& plan);
    void _clear_form();
    void _set_editing(std::optional<std::int64_t> plan_id);
    void _on_save_clicked();
    void _on_delete_clicked();
    void _on_select_clicked();

    ReplyPlanStore _plans;
    const Clock& _clock;
    UserPrompts& _prompts;
    std::optional<std::int64_t> _selected_plan_id;
    std::optional<std::int64_t> _editing_plan_id;

    ReplyPlanForm* _form = nullptr;
    QPushButton* _save;
    ReplyPlanTable* _table = nullptr;
};

} // namespace morvane
