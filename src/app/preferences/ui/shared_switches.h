// The stored set of sessions and separator switches, with which every new panel starts. The
// switches in a panel's bottom bar change that panel alone and do not come through here.
#pragma once

#include "app/panel/session_switch.h"

namespace morvane {

class ChartPanel;
class OpenPanels;
class StateRepository;

class SharedSwitches {
public:
    SharedSwitches(StateRepository& state, const OpenPanels& panels)
        : _state(state), _panels(panels) {}

    void apply_to_panel(ChartPanel& panel) const;
    // Stores the switch and sets it on every open panel.
    void sync_toggle(SessionSwitch which, bool on);

private:
    StateRepository& _state;
    const OpenPanels& _panels;
};

} // namespace morvane
