// The saved zoom and pan of a chart. It names its window in times too, so that it survives new
// bars.
#pragma once

#include "chart/series/candle_series.h"
#include "chart/series/view_range.h"

#include <QString>

#include <optional>

namespace morvane {

inline constexpr const char* EMPTY_NATIVE_VIEW_STATE_JSON =
    R"({"engine":"native","x":[],"x_time":[],"y":[]})";
inline constexpr EpochSeconds MIN_VALID_VIEW_STATE_EPOCH = 946684800; // 2000-01-01

bool view_state_time_range_is_valid(double first, double second);

// Compact JSON; nothing without bars or for a window whose times are not valid.
std::optional<QString> current_view_state_json(const CandleSeries& series, const ViewRange& view);

// The window that a saved state stands for on these bars; nothing for a text that is not a usable
// state.
std::optional<ViewRange> saved_view_range(const QString& state_json, const TimeIndex& index);

} // namespace morvane
