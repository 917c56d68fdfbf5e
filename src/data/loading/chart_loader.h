// One of the two ways to fill panels with bars: through the coordinator, or directly.
#pragma once

#include "base/core/result.h"
#include "data/feeds/history_answers.h"
#include "data/loading/load_request.h"
#include "data/market/pair_key.h"

#include <functional>
#include <memory>

namespace morvane {

struct HistoryCacheCounts;
class HistoryFileStore;
class LoadablePanel;
class TradingWeekends;

struct LoaderTraits {
    bool reload_button_asks_first; // whether the chart may change, as every other reload does
    bool guards_symbol_changes;
};

class ChartLoader {
public:
    virtual ~ChartLoader() = default;

    virtual LoaderTraits traits() const = 0;

    // The panel has its chart body.
    virtual void load_panel(int slot, LoadablePanel& panel, const LoadRequest& request) = 0;
    // Shows the panel what its pair holds now, as a panel that joins the pair is shown, after the
    // panel has ignored its pair for a while. Without shared pairs this reloads in place.
    virtual void serve_panel_again(int slot, LoadablePanel& panel) {
        load_panel(slot, panel, {.reason = LoadReason::Reload});
    }
    virtual void handle_lazy_request(int slot, LoadablePanel& panel, const OlderBarsAsk& ask) = 0;

    // What the feed reports.
    virtual void handle_history_batch(const PairKey& pair, const HistoryBatchResponse& answer) = 0;
    virtual void handle_bars_snapshot(const PairKey& pair, const Bars& bars) = 0;
    virtual void handle_snapshot_failed(const PairKey& pair, const QString& message) = 0;
    virtual void handle_history_before(const PairKey& pair, const HistoryPageResponse& answer) = 0;
    virtual void handle_history_reset_required(const PairKey& pair) = 0;
    virtual void handle_live_tail(const PairKey& pair, const Bars& bars) = 0;
    virtual void handle_last_bar(const PairKey&, const CandlePayload&) {}

    virtual void on_window_ready() {}

    // Ends all work and unbinds all panels without touching them. Late answers are dropped.
    virtual void forget_panels() = 0;
    // Whether stored bars that a chart asked for are still being read elsewhere.
    virtual bool is_reading() const { return false; }
    // The same, and then empties the day files: `done` has their counts from before, on any
    // thread, once nothing that was loaded before will reach a store.
    virtual void clear_history_file_cache(std::function<void(Result<HistoryCacheCounts>)> done) = 0;

    // Null without day files.
    virtual std::shared_ptr<HistoryFileStore> history_store() { return nullptr; }
    // What the day files have taught of the symbols' weekends; null without day files.
    virtual TradingWeekends* weekends() { return nullptr; }
    // Ends all work and asks the stores' writers to finish what is queued, without waiting.
    virtual void begin_close() {}
    // Whether the writers are done with what they were asked to finish, or out of their time.
    virtual bool is_written() { return true; }
    // Begins closing unless that is done, waits for the writers and closes the stores.
    virtual void close() {}
};

} // namespace morvane
