// The tool that the mouse holds on a chart.
#pragma once

namespace morvane {

enum class ToolMode {
    Pointer,
    Cursor,
    HLine,
    VLine,
    Trend,
    Fib,
    RiskReward,
    Ruler,
    Ray,
    Arrow,
    Marker,
    Pen,
    Path,
    Box,
    Circle,
    Text,
};

// These two move the chart and what is on it; every other tool draws.
constexpr bool is_navigation_tool(ToolMode tool) {
    return tool == ToolMode::Pointer || tool == ToolMode::Cursor;
}

} // namespace morvane
