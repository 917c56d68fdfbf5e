// Keeps one session for each pair that a panel shows, and rations their requests to the server.
#pragma once

#include "base/core/job_thread.h"
#include "base/core/workers.h"
#include "data/loading/chart_loader.h"
#include "data/loading/history/trading_weekends.h"
#include "data/loading/loader_tools.h"
#include "data/loading/loading_settings.h"
#include "data/loading/session/work_line.h"
#include "data/storage/chart_cache_writer.h"

#include <QDeadlineTimer>
#include <map>
#include <memory>
#include <optional>

namespace morvane {

class CandleStore;
class ChartCacheStoreV2;
class PairSession;

class DpLoadCoordinator final : public ChartLoader {
public:
    // Fails when the chart cache or the day files cannot be opened.
    static Result<std::unique_ptr<DpLoadCoordinator>>
    open(const LoaderTools& tools, CandleStore& store, const LoadingSettings& limits);

    DpLoadCoordinator(const LoaderTools& tools, CandleStore& store, LoadingSettings limits,
                      std::unique_ptr<ChartCacheStoreV2> cache,
                      std::unique_ptr<HistoryFileStore> history_store);
    ~DpLoadCoordinator() override;

    LoaderTraits traits() const override;

    void load_panel(int slot, LoadablePanel& panel, const LoadRequest& request) override;
    void serve_panel_again(int slot, LoadablePanel& panel) override;
    void handle_lazy_request(int slot, LoadablePanel& panel, const OlderBarsAsk& ask) override;

    void handle_history_batch(const PairKey& pair, const HistoryBatchResponse& answer) override;
    void handle_bars_snapshot(const PairKey& pair, const Bars& bars) override;
    void handle_snapshot_failed(const PairKey& pair, const QString& message) override;
    void handle_history_before(const PairKey& pair, const HistoryPageResponse& answer) override;
    void handle_history_reset_required(const PairKey& pair) override;
    void handle_live_tail(const PairKey& pair, const Bars& bars) override;

    void forget_panels() override;
    bool is_reading() const override { return !_readers.is_idle(); }
    void clear_history_file_cache(std::function<void(Result<HistoryCacheCounts>)> done) override;
    std::shared_ptr<HistoryFileStore> history_store() override { return _history_store; }
    TradingWeekends* weekends() override { return &_weekends; }
    void begin_close() override;
    bool is_written() override;
    void close() override;

private:
    // Shared, so that a session outlives a call into it during which it is dropped.
    using SessionPtr = std::shared_ptr<PairSession>;

    void _prepare_panel(LoadablePanel& panel, const LoadRequest& request, bool clears) const;
    SessionPtr _move_slot_to(int slot, const PairKey& pair);
    SessionPtr _find_session(const PairKey& pair) const;
    SessionPtr _session_for(const PairKey& pair);
    void _drop_session(const PairKey& pair);
    void _start_bootstrap(const PairKey& pair, int position);
    void _start_lazy(const PairKey& pair);

    LoaderTools _tools;
    LoadingSettings _limits;
    std::unique_ptr<ChartCacheStoreV2> _cache;
    ChartCacheWriterV2 _writer;
    // Until when closing waits for the writer; none until closing begins.
    std::optional<QDeadlineTimer> _writer_deadline;
    // Shared with the replay's work elsewhere, which may outlive this.
    std::shared_ptr<HistoryFileStore> _history_store;
    TradingWeekends _weekends;
    WorkLine _bootstrap_line;
    WorkLine _lazy_line;
    std::vector<SessionPtr> _sessions; // oldest first
    std::map<int, PairKey> _panel_pairs;
    // The stored days that charts read first, one chart after another in the order asked, so that
    // their answers come in that order too. Last, so that none arrives once the rest is gone.
    JobThreadOnDemand _read_thread{"chart days"};
    Workers _readers{[this](std::function<void()> read) { return _read_thread.start(read); }};
};

} // namespace morvane
