// The window of a chart onto its data: bars along x, prices along y.
#pragma once

#include "chart/plot/mapping.h"

namespace morvane {

using plot::Range;

struct ViewRange {
    Range x;
    Range y;

    friend bool operator==(const ViewRange&, const ViewRange&) = default;
};

} // namespace morvane
