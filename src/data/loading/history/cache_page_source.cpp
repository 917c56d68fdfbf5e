/*
 * Serves older bars from the cache when the cached page joins the chart, and asks the server
 * otherwise or for what the cache lacks. A page that does not join travels inside the request as
 * fallback_bars, and on_page() uses it to decide how the server's answer is shown.
 */
#include "data/loading/history/cache_page_source.h"

#include "data/loading/history/chart_cache_history.h"
#include "data/loading/session/session_series.h"

namespace morvane {

CachePageSource::CachePageSource(ChartCacheHistory& cache, const SessionSeries& series,
                                 int timeframe_seconds, std::function<int(int)> page_count)
    : _cache(cache),
      _series(series),
      _timeframe_seconds(timeframe_seconds),
      _page_count(std::move(page_count)) {}

PagingStep CachePageSource::begin(LazyRequest request) {
    request.count = _page_count(request.count);
    BarPage page = _cache.page_before(request.before_t, request.count, _series.base_snapshot());
    if (!local_page_attaches_before(page.bars, request.before_t, request.cursor,
                                    _timeframe_seconds)) {
        request.fallback_bars = std::move(page.bars);
        return {.ask_server = std::move(request)};
    }

    PagingStep step{.is_quiet = true};
    // If 500 bars are wanted and the cache ends after 200, those are shown now and the server is
    // asked for 300 before the oldest of them. Reading front() relies on an attached page having
    // at least one bar.
    request.count -= static_cast<int>(page.bars.size());
    if (!page.has_more && request.count > 0) {
        request.before_t = page.bars.front().time;
        request.cursor = page.bars.front().broker_open_ts;
        step.ask_server = std::move(request);
    }
    // Reports more bars even when the cache has run out, because the server may still have older
    // ones.
    step.show = BarPage{std::move(page.bars), true};
    return step;
}

PagingStep CachePageSource::on_page(const LazyRequest& request, const HistoryPageResponse& answer) {
    const Bars& fallback = request.fallback_bars;
    // Stored in the cache even if the choice below shows none of them.
    if (!answer.bars.empty())
        _cache.store(answer.bars);

    if (fallback.empty())
        return {.show = BarPage{answer.bars, answer.has_more}};
    // An empty answer also ends up here, so the cached bars are then shown on their own.
    if (answer.bars.empty() ||
        remote_page_reaches_fallback(answer.bars, fallback, _timeframe_seconds))
        return {.show = BarPage{merge_series(fallback, answer.bars), true}};
    // A page that neither joins the cached one nor covers it would leave a hole.
    const bool covers = remote_has_bars_after_fallback(answer.bars, fallback);
    return {.show = BarPage{covers ? answer.bars : Bars{}, answer.has_more}};
}

} // namespace morvane
