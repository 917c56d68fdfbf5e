// The tools that a chart offers, in the groups and the order of its tools panel.
#pragma once

#include "chart/canvas/tool_mode.h"

#include <QString>
#include <vector>

namespace morvane::drawings {

struct ToolSpec {
    ToolMode mode = ToolMode::Pointer;
    QString key; // Also the name of its icon.
    QString tool_tip;
};

using ToolGroup = std::vector<ToolSpec>;

const std::vector<ToolGroup>& tool_panel_layout();

} // namespace morvane::drawings
