// Runs the two plan managers, and brings the window into line with what was changed in them.
#pragma once

#include "base/theming/theme_mode.h"

class QWidget;

namespace morvane {

class CandleStore;
class Clock;
class PlanRepository;
class PlanSelector;
class ReplyPlanSelection;
class UserPrompts;
class Workspace;

// The open charts are replaced only when their own plan was deleted or given another layout.
void open_plan_manager(PlanRepository& plans, Workspace& workspace, PlanSelector& selector,
                       UserPrompts& prompts, QWidget& window);

void open_reply_plan_manager(CandleStore& store, ReplyPlanSelection& selection, ThemeMode theme,
                             const Clock& clock, UserPrompts& prompts, QWidget& window);

} // namespace morvane
