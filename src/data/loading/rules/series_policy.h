// The rules by which series of bars from different places are compared, combined and labelled.
#pragma once

#include "data/market/candle_payload.h"

#include <optional>

namespace morvane {

// Unique by identity and ascending. The right series wins every tie.
Bars merge_series(BarSpan left, BarSpan right);

// As many of an ascending series' newest bars as a live tail holds.
Bars tail_window(BarSpan series);

std::optional<CandlePayload> latest_bar(BarSpan series);

// The bars whose identity lies in [start, end).
Bars bars_between(BarSpan series, EpochSeconds start, EpochSeconds end);
// The bars that open before a UTC time.
Bars bars_before(BarSpan series, EpochSeconds before_t);

// Whether a server page overlaps a local page's newest bar or continues it without a gap.
bool remote_page_reaches_fallback(BarSpan page, BarSpan fallback, int timeframe_seconds);
bool remote_has_bars_after_fallback(BarSpan page, BarSpan fallback);

// A bar that already names its origin keeps it.
Bars history_confirmed_bars(Bars series, const QString& source);

// Whether two live windows would look the same on a chart.
bool same_live_window(BarSpan a, BarSpan b);
// Whether two bars carry the same quote for the demo engine.
bool same_trade_quote(const CandlePayload& a, const CandlePayload& b);

// The run at the end of the series in which each bar follows the one before without a gap.
Bars latest_contiguous_tail(BarSpan series, int timeframe_seconds);

// The broker open time of the bar at a UTC time, else of the nearest bar before it, else of the
// first one after it; 0 when the series cannot tell.
EpochSeconds lookup_broker_before(BarSpan series, EpochSeconds time);

// Whether the page's last bar lies exactly one timeframe before the chart's first.
bool local_page_attaches_before(BarSpan page, EpochSeconds before_t, EpochSeconds broker_cursor,
                                int timeframe_seconds);

} // namespace morvane
