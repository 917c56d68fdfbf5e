// The "reset cache" command: deletes the day files and the stored candles, and reloads every chart.
#pragma once

#include "base/core/result.h"

#include <QObject>

#include <cstdint>
#include <memory>

namespace morvane {

class CandleRepository;
class ChartLifecycleController;
class ChartLoader;
class PanelSlots;
class UserPrompts;
struct HistoryCacheCounts;

// "1,023 B", "1.5 KB", and so on up to GB.
QString format_cache_bytes(std::int64_t bytes);

class StorageCacheReset {
public:
    StorageCacheReset(CandleRepository& candles, ChartLoader& loader,
                      ChartLifecycleController& lifecycle, PanelSlots& slots);
    StorageCacheReset(const StorageCacheReset&) = delete;
    StorageCacheReset& operator=(const StorageCacheReset&) = delete;
    ~StorageCacheReset();

    // The day files are counted before the question, and deleted after it with the stored candles,
    // on the history store's thread, and the rest follows here when each is done: `prompts` must
    // outlive that. A run asked for while one is still counting is dropped.
    void run(UserPrompts& prompts);
    // Drops the answer of a deletion still running.
    void close();

private:
    struct Counts;
    struct Answers;

    Counts _count_storage_cache_records(const HistoryCacheCounts& days);
    // After the day files, whose count answered `days`.
    void _ask(UserPrompts& prompts, const Result<HistoryCacheCounts>& days);
    // After the day files, whose deletion answered `days`, on whichever thread answered it.
    static Result<Counts> _reset_storage_cache_records(CandleRepository& repository,
                                                       const Result<HistoryCacheCounts>& days);
    void _finish(UserPrompts& prompts, const Result<Counts>& deleted);
    void _reload_charts_after_storage_reset();

    CandleRepository& _candles;
    ChartLoader& _loader;
    ChartLifecycleController& _lifecycle;
    PanelSlots& _slots;
    QObject _receiver; // of the store thread's answers, which die with it
    std::shared_ptr<Answers> _answers;
    bool _is_counting = false;
};

} // namespace morvane
