// Notices holes in a pair's live bars, and remembers each until the server has filled it.
#pragma once

#include "data/market/candle_payload.h"

#include <optional>

namespace morvane {

struct LiveGap {
    CandlePayload last_known; // the recovery starts with this bar, which may be half-formed
    EpochSeconds next_incoming = 0;
    int count = 1; // one more than the bars that are missing
};

// The first place after the newest known bar at which the ascending batch skips a bar. Whether the
// tail was full is the feed's: the guard may have left fewer of its bars in the batch.
std::optional<LiveGap> find_live_gap(const CandlePayload& newest_known, const Bars& batch,
                                     int timeframe_seconds, bool is_full_tail);

class LiveGapWatch {
public:
    static constexpr Millis REPEAT_GUARD = 10s;

    // Of several gaps the oldest counts, since its recovery covers the rest.
    void note(const LiveGap& gap);

    // The gap to recover now, if any. The same one is not asked for twice within the guard.
    std::optional<LiveGap> take_due(Millis now);
    void on_recovered() { _in_recovery.reset(); }
    void on_recovery_failed();
    void clear();

private:
    std::optional<LiveGap> _open;
    std::optional<LiveGap> _in_recovery;
    EpochSeconds _last_asked_from = 0;
    Millis _last_asked_at{0};
};

} // namespace morvane
