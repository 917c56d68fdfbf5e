// The types in which instants and durations are passed around.
#pragma once

#include <chrono>
#include <cstdint>

namespace morvane {

using EpochSeconds = std::int64_t;
using EpochMillis = std::int64_t;
using Millis = std::chrono::milliseconds;
using Micros = std::chrono::microseconds;

using namespace std::chrono_literals;

inline constexpr std::int64_t SECONDS_PER_MINUTE = 60;
inline constexpr std::int64_t SECONDS_PER_HOUR = 60 * SECONDS_PER_MINUTE;
inline constexpr std::int64_t SECONDS_PER_DAY = 24 * SECONDS_PER_HOUR;
inline constexpr std::int64_t SECONDS_PER_WEEK = 7 * SECONDS_PER_DAY;

} // namespace morvane
