// Chart loading's own connection to the stored candles, and its verdict on whether they can seed a
// chart.
#pragma once

#include "base/core/result.h"
#include "data/market/candle_payload.h"
#include "data/market/pair_key.h"

#include <memory>

namespace morvane {

class Database;

struct CacheHealth {
    bool usable = false;
    QString reason; // "ok", "empty", "missing_broker_ts", "shallow_cache" or "fragmented_tail"
    int bar_count = 0;
    int contiguous_tail_bars = 0;
    EpochSeconds latest_time = 0;
    EpochSeconds latest_broker_open_ts = 0;

    friend bool operator==(const CacheHealth&, const CacheHealth&) = default;
};

class ChartCacheStoreV2 {
public:
    static Result<std::unique_ptr<ChartCacheStoreV2>> open(const QString& db_path);
    explicit ChartCacheStoreV2(std::unique_ptr<Database> database);
    ~ChartCacheStoreV2();

    void close();

    Result<CacheHealth> assess_pair_health(const PairKey& pair, int bar_seconds,
                                           int seed_limit = 300, int min_usable_bars = 60);

    // Oldest first. The current bar is labelled unconfirmed.
    Result<Bars> get_recent_bars_with_current(const PairKey& pair, int limit);
    Result<BarPage> get_bars_before_page(const PairKey& pair, EpochSeconds before, int limit);

    // Replaces all that is stored of the pair. The newest unconfirmed bar becomes its current bar.
    Result<> replace_bars(const PairKey& pair, const Bars& bars);
    Result<> upsert_bars(const PairKey& pair, const Bars& bars);

private:
    std::unique_ptr<Database> _database;
};

} // namespace morvane
