// One bar as it travels between the feeds, the stores and the charts.
#pragma once

#include "base/core/time_units.h"

#include <QMetaType>
#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace morvane {

// Times and quotes are 0 where they are not known.
struct CandlePayload {
    EpochSeconds time = 0;           // open time, UTC
    EpochSeconds broker_open_ts = 0; // open time on the broker's clock
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
    double volume = 0.0;
    std::optional<bool> confirmed; // absent until someone has labelled the bar
    QString source;

    EpochSeconds open_time_utc = 0; // a second opinion on `time`, from senders that have one
    EpochSeconds close_time_utc = 0;
    std::optional<int> broker_offset_minutes; // broker clock minus UTC

    // The sender's clocks when it sent the bar.
    EpochMillis utc_time_msc = 0;
    EpochMillis broker_time_msc = 0;

    // The latest quote of a forming bar.
    EpochMillis time_msc = 0;
    double bid = 0.0;
    double ask = 0.0;
    double last = 0.0;

    // Two bars with the same identity are the same bar. A bar has none unless this is positive.
    EpochSeconds identity() const { return broker_open_ts > 0 ? broker_open_ts : time; }
    bool is_confirmed() const { return confirmed.value_or(true); }
    bool has_finite_prices() const;

    friend bool operator==(const CandlePayload&, const CandlePayload&) = default;
};

using Bars = std::vector<CandlePayload>;
using BarSpan = std::span<const CandlePayload>;

// A stretch of history, oldest first.
struct BarPage {
    Bars bars;
    bool has_more = false; // older bars exist
};

// Ascending by identity. Of two bars with one identity the later wins; bars without are dropped.
Bars sorted_unique_bars(Bars bars);
// Whether each bar has an identity greater than the one before, so that `sorted_unique_bars` would
// leave them as they are.
bool is_sorted_unique(BarSpan bars);

// The last `count` bars, in the order that they have.
Bars newest_bars(BarSpan series, std::size_t count);

} // namespace morvane

Q_DECLARE_METATYPE(morvane::CandlePayload)
