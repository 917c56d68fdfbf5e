// The one door to chart loading: it fills the open panels with bars and keeps them live.
#pragma once

#include "data/loading/load_request.h"
#include "data/loading/loading_settings.h"
#include "data/market/pair_key.h"

#include <functional>
#include <memory>
#include <optional>

namespace morvane {

class BarGuard;
class CandleStore;
class ChartDiagnostics;
class ChartFeed;
class Clock;
class ControlReports;
class HistoryFileStore;
class LoadablePanel;
class LoadingEvents;
class LoadingHost;
class Scheduler;
class Settings;
class SymbolPrecision;
class TradingWeekends;
class UserPrompts;

// Listens to the feed by itself. Everything that it is given must outlive it.
class ChartLoading {
public:
    ChartLoading(LoadingHost& host, ChartFeed& feed, const ControlReports& control,
                 CandleStore& store, const Settings& settings, const Clock& clock,
                 Scheduler& scheduler, const LoadingSettings& limits = {});
    ~ChartLoading();

    // Call it whenever the window is shown. Nothing loads before; shortly after the first call,
    // every open panel does.
    void arm_startup_chart_init();
    // Until then a workspace need not load its panels.
    bool is_ready_for_charts() const;

    // Both ask the host whether the chart may change, and give the panel its chart body if needed.
    void load_panel_data(int slot, LoadReason reason = LoadReason::Load);
    void reload_chart_data(int slot, const LoadRequest& request = {});
    // These two load one chart a turn of the event loop, in slot order; a chart that waits for its
    // turn takes the newest request, and by its turn one loaded otherwise or in a replay is passed
    // over. This one asks once for all of them, and does nothing before the first load, which is
    // still to come then.
    void reload_all_charts(const LoadRequest& request);
    // For a reload that nobody asked for, which ends no replay: the caller leaves out the charts in
    // one. Null: every panel.
    void reload_charts_without_asking(const LoadRequest& request,
                                      const std::function<bool(LoadablePanel& panel)>& is_wanted);
    // The panel's Reload Data button.
    void on_load_data(int slot);
    // After a replay let the panel's chart alone: it is shown its pair's bars again, as a panel
    // that opens on the pair would be, without asking.
    void serve_panel_again(int slot);
    // The view's `history_before_requested`. The answer may come before this returns.
    void on_lazy_load_requested(int slot, const OlderBarsAsk& ask);

    // Records the symbol and timeframe that the slot's panel shows now, to compare a later pick
    // with.
    void remember_panel_symbol_pair(int slot);
    std::optional<PairKey> remembered_panel_symbol_pair(int slot) const;
    // After a change of symbol: loads the panel once more if it then stays nearly empty.
    void schedule_symbol_change_reload_guard(int slot);
    // The panel's next render ignores its saved view state.
    void force_reset_view_once(int slot);

    // Call it before the open panels are destroyed or replaced.
    void forget_panels();
    // Whether stored bars that a chart asked for are still being read elsewhere: each chart gets
    // them in a later turn.
    bool is_reading() const;

    // The Storage menu's "reset cache" command, which ends after this returns: `prompts` must
    // outlive it.
    void on_reset_storage_cache(UserPrompts& prompts);

    // At shutdown, after the feed has stopped. Nothing loads afterwards, and what the stores have
    // queued is written before they close.
    void close();
    // The same in halves: nothing loads after the first, which does not wait; once `is_written`
    // says that the stores' writers are done, `close` is quick.
    void begin_close();
    bool is_written();

    LoadingEvents& events();
    ChartDiagnostics& diagnostics();
    const BarGuard& bar_guard() const;
    const SymbolPrecision& symbol_precision() const;
    // Null when charts load without day files.
    std::shared_ptr<HistoryFileStore> history_store();
    // Which symbols trade at weekends, as the charts have seen; null when charts load without
    // day files.
    TradingWeekends* weekends();

private:
    struct Parts;
    std::unique_ptr<Parts> _parts;
};

} // namespace morvane
