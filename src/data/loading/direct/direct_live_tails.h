// Live tails without the coordinator: to the store, the panels, the demo engine and the alerts.
#pragma once

#include "data/loading/loader_tools.h"
#include "data/market/candle_payload.h"
#include "data/market/pair_key.h"

#include <map>

namespace morvane {

class LoadablePanel;
class StoredCandles;

class DirectLiveTails {
public:
    DirectLiveTails(const LoaderTools& tools, StoredCandles& stored);

    void apply_live_tail_bars(const PairKey& pair, Bars bars);

    void forget(const PairKey& pair) {
        _newest_live_time.erase(pair);
        _last_quote.erase(pair);
    }
    void clear() {
        _newest_live_time.clear();
        _last_quote.clear();
    }

private:
    void _drop_stale_bars(const PairKey& pair, Bars& bars, EpochSeconds future_cutoff);
    void _repair_future_candle(const PairKey& pair, LoadablePanel& panel, const Bars& live,
                               EpochSeconds future_cutoff);
    void _announce(const PairKey& pair, const CandlePayload& latest);

    LoaderTools _tools;
    StoredCandles& _stored;
    std::map<PairKey, EpochSeconds> _newest_live_time;
    // The demo engine counts pushes before it trades a symbol, so a bar it already has is not
    // sent again.
    std::map<PairKey, CandlePayload> _last_quote;
};

} // namespace morvane
