// Where a pair's older bars come from: what is stored first, then the server's pages.
#pragma once

#include "data/feeds/history_answers.h"

#include <optional>

namespace morvane {

// One step of a view's request. Cursors and days are on the broker's clock, 0 for none.
struct LazyRequest {
    int slot = 0;
    QString request_id;        // the view's, which every step keeps
    EpochSeconds before_t = 0; // UTC; only bars that open before it are shown
    int count = 0;
    EpochSeconds cursor = 0; // the server's page holds the bars before it

    // Day pages.
    EpochSeconds target_day_start = 0;
    EpochSeconds target_day_end = 0;
    EpochSeconds validation_day_start = 0; // set when walking back from a day already shown
    int duplicate_day_hops = 0;

    // A cached page that does not join the chart, held back until the server's page comes.
    Bars fallback_bars;
};

struct PagingStep {
    std::optional<BarPage> show;
    bool is_quiet = false; // shown without the overlay
    std::optional<LazyRequest> ask_server;
};

class OlderBarsSource {
public:
    virtual ~OlderBarsSource() = default;

    virtual PagingStep begin(LazyRequest request) = 0;
    // The answer's bars have passed the guard.
    virtual PagingStep on_page(const LazyRequest& request, const HistoryPageResponse& answer) = 0;
};

} // namespace morvane
