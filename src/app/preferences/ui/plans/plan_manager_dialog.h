// Adds, edits, deletes and reorders the display plans. Every action is stored at once.
#pragma once

#include "data/storage/plan_repository.h"

#include <QDialog>
#include <optional>

class QListWidget;

namespace morvane {

class UserPrompts;

class PlanManagerDialog : public QDialog {
    Q_OBJECT

public:
    PlanManagerDialog(PlanRepository& plans, UserPrompts& prompts, QWidget* parent = nullptr);

private:
    QLayout* _build_buttons();
    void _reload();
    std::optional<DisplayPlan> _selected() const;
    // The plan with the name and layout that the user gave; nothing when they gave up.
    std::optional<DisplayPlan> _prompt_plan(DisplayPlan plan);
    void _add();
    void _edit();
    void _delete();
    void _move(int direction);
    void _warn_of_refusal();

    PlanRepository& _repository;
    UserPrompts& _prompts;
    std::vector<DisplayPlan> _plans; // One for each row.
    QListWidget* _list;
};

} // namespace morvane
