// What the saving and sharing of drawings needs of the open chart panels.
#pragma once

#include "chart/drawings/saving/sync_policy.h"

namespace morvane {

class DrawingPanels {
public:
    virtual ~DrawingPanels() = default;

    virtual drawings::PanelStates panel_states() const = 0;

    // Replaces the drawings on the slot's chart. False for a panel that has no chart yet.
    virtual bool set_drawings_state(int slot, const drawings::DrawingsPayload& payload) = 0;
};

} // namespace morvane
