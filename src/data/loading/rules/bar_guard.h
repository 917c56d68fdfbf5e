// Repairs or drops what cannot be right in a series before a chart shows it or a store keeps it.
#pragma once

#include "data/market/candle_payload.h"

#include <optional>

namespace morvane {

class Clock;
class ControlReports;

// The source of bars that were taken back from a chart view. Their times are UTC beyond doubt.
inline const QString VISIBLE_RELOAD_SOURCE = "visible-reload";

// What sanitising reads of the control channel, taken at one moment, so that a series can be
// sanitised on another thread.
struct BarGuardMoment {
    std::optional<int> storage_offset_minutes;
    EpochSeconds now = 0;
};

Bars sanitize_bar_series(const QString& timeframe, Bars bars, const BarGuardMoment& moment);

class BarGuard {
public:
    BarGuard(const ControlReports& control, const Clock& clock);

    BarGuardMoment moment() const;

    // Moves broker-stamped times to UTC, drops bars without a time, from the future or with a price
    // that is not finite, and cuts absurd wicks. The result is ascending and unique by identity.
    Bars sanitize_bar_series_for_chart(const QString& timeframe, Bars bars) const;

    // UTC by the control channel's clock, else by the wall clock.
    EpochSeconds trusted_now_seconds() const;
    // The same, but a clock stamp that the bar carries comes first.
    EpochSeconds trusted_now_seconds(const CandlePayload& bar) const;

    // The broker's clock in the latest control report; 0 when none has come.
    EpochSeconds broker_time_seconds() const;
    std::optional<int> storage_broker_offset_minutes() const;

private:
    const ControlReports& _control;
    const Clock& _clock;
};

// How far ahead of the trusted clock a bar may open.
EpochSeconds future_grace_seconds(int timeframe_seconds);

} // namespace morvane
