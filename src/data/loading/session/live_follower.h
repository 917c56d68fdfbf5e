// Takes a pair's live tails into its series and onto its panels, and opens and shuts their stream.
#pragma once

#include "data/loading/session/live_gap_watch.h"
#include "data/market/pair_key.h"

#include <functional>

namespace morvane {

class ChartDiagnostics;
class ChartFeed;
class LoadingEvents;
class SessionPanels;
class SessionSeries;

class LiveFollower {
public:
    LiveFollower(PairKey pair, SessionSeries& series, SessionPanels& panels, ChartFeed& feed,
                 LoadingEvents& events, ChartDiagnostics& diagnostics);

    // Whether live tails are taken.
    bool is_ready() const { return _is_ready; }
    void promote_live_ready();
    void withdraw();

    void mark_stream_pending();
    void sync_stream_binding();

    // The bars have passed the guard and are labelled. Whether the feed's tail was full is asked
    // apart, since the guard may have dropped some of its bars.
    void take_tail(const Bars& bars, bool is_full_tail);
    // Hands the panels one batch: the series from that bar on.
    void apply_from(EpochSeconds identity);

    LiveGapWatch& gaps() { return _gaps; }

private:
    void _apply(const Bars& bars);

    PairKey _pair;
    SessionSeries& _series;
    SessionPanels& _panels;
    ChartFeed& _feed;
    LoadingEvents& _events;
    ChartDiagnostics& _diagnostics;
    bool _is_ready = false;
    Bars _last_applied_window;
    std::optional<CandlePayload> _last_pushed_quote;
    LiveGapWatch _gaps;
};

// Marks each bar as confirmed or still forming, and names its origin unless it has one.
Bars label_live_bars(Bars bars, const std::function<bool(const CandlePayload&)>& is_mature);

} // namespace morvane
