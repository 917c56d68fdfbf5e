// The types of drawing. What sets each apart is in its `KindSpec`.
#pragma once

#include <QString>
#include <array>

namespace morvane::drawings {

enum class ShapeKind {
    HLine,
    VLine,
    Trend,
    Ray,
    Arrow,
    Box,
    Circle,
    Text,
    Fib,
    RiskReward,
    Ruler,
    Marker,
    Pen,
    Path,
    Unknown, // Written by another version: kept and saved, never drawn.
};

inline constexpr std::array DRAWING_KINDS{
    ShapeKind::HLine, ShapeKind::VLine,  ShapeKind::Trend, ShapeKind::Ray, ShapeKind::Arrow,
    ShapeKind::Box,   ShapeKind::Circle, ShapeKind::Text,  ShapeKind::Fib, ShapeKind::RiskReward,
    ShapeKind::Ruler, ShapeKind::Marker, ShapeKind::Pen,   ShapeKind::Path};

// The stored name, such as "hline".
QString kind_name(ShapeKind kind);
// Ignores blanks around the name and its case.
ShapeKind kind_from_name(const QString& name);

} // namespace morvane::drawings
