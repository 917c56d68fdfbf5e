// What the load coordinator lends to each of its pair sessions.
#pragma once

#include <memory>

namespace morvane {

class BarGuard;
class ChartCacheStoreV2;
class ChartCacheWriterV2;
class ChartDiagnostics;
class ChartFeed;
class Clock;
class HistoryFileStore;
class LoadingEvents;
class PanelRenderer;
class Scheduler;
class Settings;
class TradingWeekends;
class WorkLine;
class Workers;
struct LoadingSettings;

struct SessionServices {
    ChartFeed& feed;
    WorkLine& bootstrap_line;
    WorkLine& lazy_line;

    ChartCacheStoreV2& cache;
    ChartCacheWriterV2& writer;
    // Null when day files are off; shared with the reads of its days elsewhere.
    std::shared_ptr<HistoryFileStore> history_store;
    TradingWeekends& weekends;
    Workers& readers;

    const BarGuard& guard;
    PanelRenderer& renderer;
    LoadingEvents& events;
    ChartDiagnostics& diagnostics;

    const LoadingSettings& limits;
    const Settings& settings;
    const Clock& clock;
    Scheduler& scheduler;
};

} // namespace morvane
