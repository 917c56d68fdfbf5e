/*
 * Supplies a session with its cached bars and decides what the server must add. load_local_seed()
 * has to run first: it records the cache's health and the bars to repair, from which
 * plan_catch_up() picks a repair, a recovery, a fresh load or nothing. Reads go directly to the
 * store, while writes are queued with the writer.
 */
#include "data/loading/history/chart_cache_history.h"

#include "base/core/clock.h"
#include "base/core/text.h"
#include "data/loading/rules/bar_guard.h"
#include "data/loading/rules/series_policy.h"
#include "data/storage/chart_cache_writer.h"

#include <algorithm>

namespace morvane {
namespace {

// How many bars the cache is behind the broker's clock; nothing when either is not known.
std::optional<std::int64_t> control_gap(EpochSeconds broker_now, EpochSeconds newest_open,
                                        int timeframe_seconds) {
    if (broker_now <= 0 || newest_open <= 0)
        return std::nullopt;
    // With one-minute bars, a broker time of 6130 gives a current open of 6120; a newest cached
    // open of 5940 is then 3 bars behind. A cache ahead of the clock counts as 0.
    const EpochSeconds current_open = broker_now - broker_now % timeframe_seconds;
    return std::max<EpochSeconds>(current_open - newest_open, 0) / timeframe_seconds;
}

CacheCatchUp recovery(QString message, EpochSeconds from_t, EpochSeconds from_broker) {
    return {SessionState::RecoverNeeded,
            {HistoryMode::Recover, std::move(message), from_t, from_broker}};
}

} // namespace

ChartCacheHistory::ChartCacheHistory(PairKey pair, ChartCacheStoreV2& cache,
                                     ChartCacheWriterV2& writer, const BarGuard& guard,
                                     const Clock& clock)
    : _pair(std::move(pair)),
      _timeframe_seconds(timeframe_seconds(_pair.timeframe)),
      _cache(cache),
      _writer(writer),
      _guard(guard),
      _clock(clock) {}

Result<Bars> ChartCacheHistory::load_local_seed(int count, int min_usable_bars) {
    // Cleared before anything can fail, so an early return leaves no repairs from a previous seed.
    _to_repair.clear();
    const auto health =
        _cache.assess_pair_health(_pair, _timeframe_seconds, count, min_usable_bars);
    if (!health)
        return fail(health.error());
    // Must be set before _split(), since is_mature() reads the newest broker open from it.
    _health = *health;
    // A partial cache is added to rather than replaced.
    _replace_on_preload = _health.bar_count == 0;
    // An unusable cache is not an error: the seed is just empty, and the recorded health still
    // serves plan_catch_up().
    if (!_health.usable)
        return Bars{};

    const auto cached = _cache.get_recent_bars_with_current(_pair, count);
    if (!cached)
        return fail(cached.error());
    MaturitySplit split = _split(_guard.sanitize_bar_series_for_chart(_pair.timeframe, *cached));
    _to_repair = std::move(split.dirty);
    // While bars await repair, the clean ones are returned with any holes instead of being cut to
    // the latest contiguous run.
    return _to_repair.empty() ? latest_contiguous_tail(split.clean, _timeframe_seconds)
                              : split.clean;
}

std::optional<CacheCatchUp> ChartCacheHistory::plan_catch_up(int count) const {
    // Repairs take precedence over the gap, so even a cache that is up to date is recovered from
    // two bars before the first unconfirmed one.
    if (!_to_repair.empty()) {
        const CandlePayload& first = _to_repair.front();
        return recovery(
            format_text("Repairing {} unconfirmed local candle(s)...", _to_repair.size()),
            std::max<EpochSeconds>(first.time - 2 * _timeframe_seconds, 0), first.broker_open_ts);
    }
    const auto gap = control_gap(_guard.broker_time_seconds(), _health.latest_broker_open_ts,
                                 _timeframe_seconds);
    // An unknown gap is an empty optional, which neither equals 0 nor exceeds count, so it falls
    // through to the recovery with the general message.
    if (gap == 0)
        return std::nullopt;
    // With a count of 500, a gap of 500 is still recovered, while 501 leads to a fresh load.
    if (gap > count) {
        const QString message =
            format_text("Local gap is {} bars. Loading fresh {} bars...", *gap, count);
        return CacheCatchUp{SessionState::StaleLocal, {HistoryMode::Preload, message}};
    }
    return recovery(gap ? format_text("Recovering {} bars from server...", *gap)
                        : "Recovering recent bars from server...",
                    _health.latest_time, _health.latest_broker_open_ts);
}

std::optional<CandlePayload> ChartCacheHistory::take_first_to_repair() {
    if (_to_repair.empty())
        return std::nullopt;
    const CandlePayload first = _to_repair.front();
    // Drops the whole list, not just the first bar: a second call returns nothing, and
    // plan_catch_up() then goes by the gap alone.
    _to_repair.clear();
    return first;
}

void ChartCacheHistory::store_preload(const Bars& bars) {
    // The exchange lets only the first preload after an empty cache replace it; later ones are
    // merged, or they would wipe out what was stored since.
    if (std::exchange(_replace_on_preload, false))
        _writer.enqueue_replace(_pair, bars);
    else
        store(bars);
}

void ChartCacheHistory::store(const Bars& bars) {
    _writer.enqueue_upsert(_pair, bars);
}

BarPage ChartCacheHistory::page_before(EpochSeconds before_t, int count, const Bars& base) {
    BarPage page = _cache.get_bars_before_page(_pair, before_t, count).value_or(BarPage{});
    page.bars = _guard.sanitize_bar_series_for_chart(_pair.timeframe, std::move(page.bars));
    // A failed read, an empty cache and a page the guard rejects entirely all fall back to the
    // given base series. If it has 120 older bars and count is 100, the newest 100 are returned
    // and has_more is true.
    if (page.bars.empty()) {
        const Bars older = bars_before(base, before_t);
        page = {newest_bars(older, static_cast<std::size_t>(count)), std::ssize(older) > count};
    }
    // One unconfirmed bar empties the page and clears has_more, whichever source the page came
    // from.
    return _split(page.bars).dirty.empty() ? page : BarPage{};
}

bool ChartCacheHistory::is_mature(const CandlePayload& bar) const {
    return bar_is_mature(
        bar, _timeframe_seconds,
        {_health.latest_broker_open_ts, _guard.broker_time_seconds(), _clock.now()});
}

MaturitySplit ChartCacheHistory::_split(const Bars& bars) const {
    return split_mature_unconfirmed(bars, [this](const auto& bar) { return is_mature(bar); });
}

} // namespace morvane
