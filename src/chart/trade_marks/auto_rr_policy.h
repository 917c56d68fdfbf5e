// The risk/reward box drawn for a position that money management looks after: how it is built, and
// which boxes belong to which position.
#pragma once

#include "base/theming/theme_mode.h"
#include "chart/drawings/model/payload.h"
#include "chart/series/time_index.h"

#include <optional>

namespace morvane {

// The position a box stands for. Its open time is on the chart's clock.
struct AutoRrMeta {
    QString uid;
    std::int64_t ticket = 0;
    QString account_key;
    QString symbol;
    QString side;
    EpochSeconds open_time = 0;

    bool is_empty() const {
        return uid.trimmed().isEmpty() && ticket <= 0 && account_key.trimmed().isEmpty() &&
               symbol.trimmed().isEmpty() && side.trimmed().isEmpty() && open_time <= 0;
    }
};

// Nothing matches a shape that is no automatic box; an empty meta matches every one.
bool auto_rr_shape_matches_meta(const drawings::DrawingShape& shape, const AutoRrMeta* meta);

struct AutoRrPlace {
    drawings::ShapeHome home;
    QString chart_symbol;
    ThemeMode theme = ThemeMode::Dark;
    // For the start when the meta has no open time.
    EpochSeconds last_bar_time = 0;
    EpochSeconds now = 0;
};

// A box a whole number of bars wide from the bar in which the position opened, also across
// weekends; nothing for prices that are not above 0 or that are equal.
std::optional<drawings::DrawingShape> auto_rr_box(double entry, double stop, int candles,
                                                  const AutoRrMeta& meta, const TimeIndex& times,
                                                  const AutoRrPlace& place);

} // namespace morvane
