/*
 * Translates the active tool into the kind of drawing that it creates. Tools that draw nothing
 * give an empty result, which callers must check before using the kind.
 */
#include "chart/drawings/kinds/tool_kinds.h"

namespace morvane::drawings {

std::optional<ShapeKind> kind_drawn_by(ToolMode tool) {
    // There is no `default`, so a compiler that checks enum switches can point out a new tool that
    // was not handled here.
    switch (tool) {
    case ToolMode::HLine:
        return ShapeKind::HLine;
    case ToolMode::VLine:
        return ShapeKind::VLine;
    case ToolMode::Trend:
        return ShapeKind::Trend;
    case ToolMode::Fib:
        return ShapeKind::Fib;
    case ToolMode::RiskReward:
        return ShapeKind::RiskReward;
    case ToolMode::Ruler:
        return ShapeKind::Ruler;
    case ToolMode::Ray:
        return ShapeKind::Ray;
    case ToolMode::Arrow:
        return ShapeKind::Arrow;
    case ToolMode::Marker:
        return ShapeKind::Marker;
    case ToolMode::Pen:
        return ShapeKind::Pen;
    case ToolMode::Path:
        return ShapeKind::Path;
    case ToolMode::Box:
        return ShapeKind::Box;
    case ToolMode::Circle:
        return ShapeKind::Circle;
    case ToolMode::Text:
        return ShapeKind::Text;
    // Listed by name to show that they draw nothing on purpose.
    case ToolMode::Pointer:
    case ToolMode::Cursor:
        break;
    }
    return std::nullopt;
}

} // namespace morvane::drawings
