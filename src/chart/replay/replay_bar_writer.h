// Keeps the bars that a replay fetches, and every snapshot the feed sends: in the candle store,
// and as day files where an answer holds whole days.
#pragma once

#include "chart/replay/replay_bar_queue.h"
#include "data/feeds/history_answers.h"
#include "data/market/pair_key.h"

#include <memory>

namespace morvane {

class BarGuard;
class CandleRepository;
class HistoryFileStore;
class TradingWeekends;

// The candles and the day files are shared with the work that reads them elsewhere, which may go on
// past the close of the window and then finds them closed rather than gone.
struct ReplayStores {
    std::shared_ptr<CandleRepository> candles;
    const BarGuard* guard = nullptr;
    std::shared_ptr<HistoryFileStore> day_files; // null without day files
    TradingWeekends* weekends = nullptr;         // needed with day files
    // Where the candles are written, later and in order; null to write them at once. A replay
    // waits for it before it reads the candles.
    ReplayBarQueue* writes = nullptr;

    // For work elsewhere to wait with.
    ReplayBarQueue::Wait writes_waiter() const {
        return writes ? writes->waiter() : ReplayBarQueue::Wait();
    }
    void wait_for_writes() const { writes_waiter()(); }
};

// Drops bars without a time or without their four finite prices, sorts them and keeps one per
// time.
Bars clean_replay_bars(Bars bars);

class ReplayBarWriter {
public:
    explicit ReplayBarWriter(ReplayStores stores) : _stores(stores) {}

    const ReplayStores& stores() const { return _stores; }

    // Sanitises and stores the bars, or queues them to be, and answers what was stored.
    Bars store(const PairKey& pair, Bars bars);
    // The same for bars whose answer nobody waits for: where the candles are queued, the bars are
    // sanitised there too, and the weekends are told of them once they are written.
    void keep(const PairKey& pair, Bars bars);
    // The days that the page lists, or else its target day. A day that the page reaches into only
    // part of the way is merged with its file but not called whole.
    void keep_page_days(const PairKey& pair, const Bars& bars, const HistoryPageResponse& page,
                        int asked_count);
    // Bars without day information: the days before the current one are whole where they begin
    // on time.
    void keep_historical_days(const PairKey& pair, const Bars& bars,
                              EpochSeconds current_day_start);

private:
    ReplayStores _stores;
};

} // namespace morvane
