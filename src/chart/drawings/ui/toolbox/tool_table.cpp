/*
 * Holds the fixed table from which the tools panel makes its buttons: one for each entry, in this
 * order, with a divider after each group.
 */
#include "chart/drawings/ui/toolbox/tool_table.h"

namespace morvane::drawings {

// Built at the first call and kept, so the reference stays valid. A mode belongs here once,
// because the panel finds a tool's button by its mode.
const std::vector<ToolGroup>& tool_panel_layout() {
    static const std::vector<ToolGroup> groups{
        {
            {ToolMode::Pointer, "pointer", "Pointer"},
            {ToolMode::Cursor, "cursor", "Crosshair"},
        },
        {
            {ToolMode::HLine, "hline", "Horizontal Line"},
            {ToolMode::VLine, "vline", "Vertical Line"},
            {ToolMode::Trend, "trend", "Trend Line"},
            {ToolMode::Ray, "ray", "Ray"},
        },
        {
            {ToolMode::Box, "box", "Rectangle Zone"},
            {ToolMode::Circle, "circle", "Circle Zone"},
            {ToolMode::Text, "text", "Text"},
        },
        {
            {ToolMode::Fib, "fib", "Fibonacci"},
            {ToolMode::RiskReward, "rr", "Risk Reward"},
            {ToolMode::Ruler, "ruler", "Ruler"},
        },
        {
            {ToolMode::Marker, "marker", "Marker"},
            {ToolMode::Pen, "pen", "Pen"},
            {ToolMode::Path, "path", "Path"},
            {ToolMode::Arrow, "arrow", "Arrow"},
        },
    };
    return groups;
}

} // namespace morvane::drawings
