// A named style of one drawing tool.
#pragma once

#include "chart/drawings/model/shape_style.h"

#include <QString>
#include <cstdint>

namespace morvane::drawings {

using TemplateId = std::int64_t;

// Stands for the tool's default style; saved templates count from 1.
inline constexpr TemplateId DEFAULT_TEMPLATE_ID = 0;

struct DrawingTemplate {
    TemplateId id = DEFAULT_TEMPLATE_ID;
    QString name;
    ShapeStyle settings; // The whole style, its label included.

    bool operator==(const DrawingTemplate&) const = default;
};

} // namespace morvane::drawings
