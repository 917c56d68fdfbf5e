// The stored set of sessions and separator switches, with which every new panel starts. The
// switches in a panel's bottom bar change that panel alone and are not stored here; nothing in the
// window writes the set, which a store may hold from an earlier version or by hand.
#pragma once

#include "app/panel/session_switch.h"

namespace morvane {

class ChartPanel;
class StateRepository;

class SharedSwitches {
public:
    explicit SharedSwitches(StateRepository& state) : _state(state) {}

    void apply_to_panel(ChartPanel& panel) const;

private:
    StateRepository& _state;
};

} // namespace morvane
