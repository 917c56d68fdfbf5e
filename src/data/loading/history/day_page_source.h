// Older bars for M1 to H4: stored days while they last, then the server's days, which are stored.
#pragma once

#include "data/loading/history/older_bars_source.h"

namespace morvane {

class DayFileHistory;

class DayPageSource final : public OlderBarsSource {
public:
    explicit DayPageSource(DayFileHistory& days) : _days(days) {}

    PagingStep begin(LazyRequest request) override;
    PagingStep on_page(const LazyRequest& request, const HistoryPageResponse& answer) override;

private:
    PagingStep _on_single_day(const LazyRequest& request, const HistoryPageResponse& answer);
    PagingStep _on_unnamed_days(const LazyRequest& request, const HistoryPageResponse& answer);
    PagingStep _on_several_days(const LazyRequest& request, const HistoryPageResponse& answer,
                                const std::vector<ServerDay>& days);
    // Stores one day of the answer, and gives those of its bars that the chart lacks.
    Bars _take_day(const LazyRequest& request, const HistoryPageResponse& answer, ServerDay day);

    DayFileHistory& _days;
};

} // namespace morvane
