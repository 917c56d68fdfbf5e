// Older bars without day files: a cached page that joins the chart, and the server for the rest.
#pragma once

#include "data/loading/history/older_bars_source.h"

#include <functional>

namespace morvane {

class ChartCacheHistory;
class SessionSeries;

class CachePageSource final : public OlderBarsSource {
public:
    // `page_count` turns the count that a view asks for into the size of a page.
    CachePageSource(ChartCacheHistory& cache, const SessionSeries& series, int timeframe_seconds,
                    std::function<int(int)> page_count);

    PagingStep begin(LazyRequest request) override;
    PagingStep on_page(const LazyRequest& request, const HistoryPageResponse& answer) override;

private:
    ChartCacheHistory& _cache;
    const SessionSeries& _series;
    int _timeframe_seconds;
    std::function<int(int)> _page_count;
};

} // namespace morvane
