// One pair's chart cache: the history of charts that have no day files.
#pragma once

#include "base/core/result.h"
#include "data/loading/rules/maturity_policy.h"
#include "data/loading/session/bootstrap_plan.h"
#include "data/storage/chart_cache_store.h"

#include <optional>

namespace morvane {

class BarGuard;
class ChartCacheWriterV2;
class Clock;

// What a load has to fetch once the cached bars are on screen.
struct CacheCatchUp {
    SessionState state;
    BootstrapPlan plan;
};

class ChartCacheHistory {
public:
    ChartCacheHistory(PairKey pair, ChartCacheStoreV2& cache, ChartCacheWriterV2& writer,
                      const BarGuard& guard, const Clock& clock);

    // Judges the cache and gives the bars that are fit to be shown first, which may be none.
    Result<Bars> load_local_seed(int count, int min_usable_bars);
    // Nothing when those bars are up to date.
    std::optional<CacheCatchUp> plan_catch_up(int count) const;
    // The oldest of the cached bars that the seed left out to be repaired; given out once.
    std::optional<CandlePayload> take_first_to_repair();
    // The seed could not be shown, so the next preload takes its place.
    void discard_on_preload() { _replace_on_preload = true; }

    void store_preload(const Bars& bars);
    void store(const Bars& bars);

    // The cached page before a UTC time, else that part of `base`. Empty if a stale live bar is in
    // it.
    BarPage page_before(EpochSeconds before_t, int count, const Bars& base);

    // Also by the newest bar that the cache held when it was last judged.
    bool is_mature(const CandlePayload& bar) const;

private:
    MaturitySplit _split(const Bars& bars) const;

    PairKey _pair;
    int _timeframe_seconds;
    ChartCacheStoreV2& _cache;
    ChartCacheWriterV2& _writer;
    const BarGuard& _guard;
    const Clock& _clock;
    CacheHealth _health;
    Bars _to_repair;
    bool _replace_on_preload = false;
};

} // namespace morvane
