/*
 * Copies the stored switches into one panel: for each flag the state key is read, parsed and
 * passed on to the panel's sessions.
 */
#include "app/preferences/ui/shared_switches.h"

#include "app/panel/panel_sessions.h"
#include "app/panel/ui/chart_panel.h"
#include "base/core/text.h"
#include "data/storage/state_repository.h"

#include <map>

namespace morvane {
namespace {

const std::map<SessionSwitch, QString> FLAG_KEYS{
    {SessionSwitch::Sessions, "tog.sessions"},
    {SessionSwitch::DaySeparators, "tog.day_sep"},
    {SessionSwitch::WeekSeparators, "tog.week_sep"},
    {SessionSwitch::MonthSeparators, "tog.month_sep"},
};

} // namespace

void SharedSwitches::apply_to_panel(ChartPanel& panel) const {
    for (const auto& [which, key] : FLAG_KEYS) {
        // A missing key is parsed as empty text, and text that does not parse counts as off.
        const bool on = parse_switch(_state.get_state(key).value_or("")).value_or(false);
        panel.sessions().set_switch(which, on);
    }
}

} // namespace morvane
