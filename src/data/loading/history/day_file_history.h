// One pair's day files: the first picture, the days that answers complete, and pages of older bars.
#pragma once

#include "base/core/result.h"
#include "data/market/candle_payload.h"
#include "data/market/pair_key.h"

#include <cstdint>
#include <map>
#include <optional>

namespace morvane {

class BarGuard;
class HistoryFileStore;
class TradingWeekends;
struct StoredDay;

// Whether a timeframe, M1 to H4, keeps its history in day files.
bool has_day_files(const QString& timeframe);

// Whether an answer holds all that the server has of a day.
enum class DayCoverage { Whole, Cut };

// Days of one pair as the store answered them at one revision, read ahead of a chart's need.
struct StoredDays {
    std::uint64_t revision = 0;
    EpochSeconds newest = 0;           // the newest complete day, 0 for none
    std::map<EpochSeconds, Bars> days; // empty for a day that had no bars
};

// Stored days are only ever joined to each other, or to an answer, where no trading day is missing
// between them: a hole in the middle of a chart would never be asked for. Times are the broker's.
class DayFileHistory {
public:
    DayFileHistory(PairKey pair, HistoryFileStore& store, const BarGuard& guard,
                   TradingWeekends& weekends, int max_bars);

    // The bars of a preload, of the first picture and of a stored page.
    int bootstrap_count() const;
    int bars_per_day() const;

    // The stored days that the first picture reads, read on any thread, as `load_local_seed`
    // would read them back from the newest complete day.
    static Result<StoredDays> read_seed_days(HistoryFileStore& store, const PairKey& pair,
                                             int count);
    int seed_count() const;

    // The first picture. Days `read` ahead are taken as they are while the store still stands
    // where they were read, and are kept for the answer that follows; other days are read here.
    Bars load_local_seed(std::optional<StoredDays> read = std::nullopt);
    Bars page_before(EpochSeconds cursor);

    // Stores the past days that a preload or recovery holds whole, and gives its bars together with
    // the stored bars of its days. `asked_at` is the broker's time when it was asked for, or 0.
    Bars persist_historical_bars(const Bars& answer, EpochSeconds asked_at);

    // Stores a preload and gives the picture to show. That reaches back to `shown_from`, the first
    // bar on screen (0 for none), as far as the stored days allow.
    Bars prepare_initial_snapshot(const Bars& answer, EpochSeconds asked_at,
                                  EpochSeconds shown_from);

    // Gives the day's bars over those of its file, and stores them when the day is whole.
    Bars keep_day(EpochSeconds day_start, BarSpan bars, DayCoverage coverage);

    bool has_complete_day_before(EpochSeconds day_start);

private:
    Bars _load_day(EpochSeconds day_start);
    // The day as read ahead, unless the store has moved since.
    std::optional<Bars> _read_ahead(EpochSeconds day_start);
    // At least `count` bars and back to `reach`, unless a day is missing first. A day that was
    // `read` just before is taken as it is.
    Bars _stored_run_before(EpochSeconds cursor, std::size_t count, EpochSeconds reach,
                            StoredDay* read = nullptr);

    PairKey _pair;
    HistoryFileStore& _store;
    const BarGuard& _guard;
    TradingWeekends& _weekends;
    int _max_bars;
    std::optional<StoredDays> _read;
};

} // namespace morvane
