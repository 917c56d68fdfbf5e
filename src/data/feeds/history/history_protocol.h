// The data proxy's two history endpoints: how a query is asked, and how its answer is read.
#pragma once

#include "base/core/result.h"
#include "base/net/http_message.h"
#include "data/feeds/history_answers.h"
#include "data/market/pair_key.h"

#include <optional>

namespace morvane {

class ProxyAccess;

struct HistoryQuery {
    enum class Kind { Preload, Recover, Older };

    Kind kind = Kind::Preload;
    PairKey pair;
    QString request_id;
    int count = 0;                  // of a preload or an older page
    EpochSeconds broker_cursor = 0; // where a recovery starts, or an older page ends
};

struct BootstrapAnswer {
    HistoryBatchResponse batch;
    // The newest one-minute bar as it stood when the answer was made: live data continues here.
    std::optional<CandlePayload> latest_minute;
};

HttpRequest history_request(const ProxyAccess& access, const HistoryQuery& query);

// A failure's message is the reason that the charts show.
Result<BootstrapAnswer> read_bootstrap_answer(const HistoryQuery& query, const HttpResult& result);

// Whatever goes wrong, the result is a page: an empty one with a reason.
HistoryPageResponse read_day_answer(const HistoryQuery& query, const HttpResult& result);
HistoryPageResponse failed_page(const HistoryQuery& query, const QString& reason = "request-error");

} // namespace morvane
