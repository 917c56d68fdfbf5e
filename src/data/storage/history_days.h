// The rules of broker days: how bars fall into them, and when a day counts as complete. Days run
// on the broker's clock, that is on a bar's identity.
#pragma once

#include "data/market/candle_payload.h"

#include <map>
#include <optional>

namespace morvane::history_days {

// Bars in one day; 1 for daily and longer timeframes.
int expected_count(const QString& timeframe);
// The days, and the bars, in one page of older history.
int page_days(const QString& timeframe);
int lazy_page_bar_target(const QString& timeframe);

// Each of these answers 0 where there is no day.
EpochSeconds day_start_of(EpochSeconds time);
EpochSeconds previous_day_start(EpochSeconds day_start);
// The day that holds the second before the time.
EpochSeconds target_day_before(EpochSeconds time);
// The day of the server time when that is known, else of the newest bar.
EpochSeconds latest_day_start(const Bars& bars, EpochSeconds fallback_server_time = 0);

// Keyed by day start; each day is sorted and unique.
std::map<EpochSeconds, Bars> split_by_day(const Bars& bars);

// Why the bars are not one complete day, such as "partial_day_end"; nothing when they are.
std::optional<QString> incomplete_day_reason(const QString& timeframe, EpochSeconds day_start,
                                             const Bars& bars);

} // namespace morvane::history_days
