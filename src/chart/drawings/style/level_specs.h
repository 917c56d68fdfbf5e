// The level lists in the styles of Fibonacci and risk/reward drawings.
#pragma once

#include "chart/drawings/model/shape_style.h"

#include <QList>

namespace morvane::drawings {

struct FibLevelSpec {
    double value = 0.0; // 0 lies at the second anchor and 1 at the first.
    bool visible = true;
    QString color;

    bool operator==(const FibLevelSpec&) const = default;
};

struct RrTpLevelSpec {
    double value = 0.0; // The reward as a multiple of the risk.
    bool visible = true;

    bool operator==(const RrTpLevelSpec&) const = default;
};

inline constexpr int DEFAULT_TP_LEVEL_COUNT = 3;
inline constexpr int MAX_TP_LEVEL_COUNT = 10;
inline constexpr int MIN_LEVEL_TEXT_SIZE = 8;

QList<FibLevelSpec> default_fib_level_specs(const QString& stroke_color);
// The targets 1, 2, ... up to the count.
QList<RrTpLevelSpec> default_rr_tp_level_specs(int count = DEFAULT_TP_LEVEL_COUNT);

// Unreadable entries are skipped, and the defaults stand in when none is left.
QList<FibLevelSpec> fib_level_specs(const ShapeStyle& style, const QString& stroke_color);
QList<RrTpLevelSpec> rr_tp_level_specs(const ShapeStyle& style);

void set_fib_levels(ShapeStyle& style, const QList<FibLevelSpec>& levels);
void set_rr_tp_levels(ShapeStyle& style, const QList<RrTpLevelSpec>& levels);

int fib_text_size(const ShapeStyle& style);
int rr_text_size(const ShapeStyle& style);

} // namespace morvane::drawings
