// The "reset cache" command: deletes the day files and the stored candles, and reloads every chart.
#pragma once

#include "base/core/result.h"

#include <cstdint>

namespace morvane {

class CandleRepository;
class ChartLifecycleController;
class ChartLoader;
class PanelSlots;
class UserPrompts;

// "1,023 B", "1.5 KB", and so on up to GB.
QString format_cache_bytes(std::int64_t bytes);

class StorageCacheReset {
public:
    StorageCacheReset(CandleRepository& candles, ChartLoader& loader,
                      ChartLifecycleController& lifecycle, PanelSlots& slots);

    void run(UserPrompts& prompts);

private:
    struct Counts;

    Counts _count_storage_cache_records();
    Result<Counts> _reset_storage_cache_records();
    void _reload_charts_after_storage_reset();

    CandleRepository& _candles;
    ChartLoader& _loader;
    ChartLifecycleController& _lifecycle;
    PanelSlots& _slots;
};

} // namespace morvane
