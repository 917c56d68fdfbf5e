// A chart feed that writes down what it is asked, and answers only when a test says so.
#pragma once

#include "data/feeds/chart_feed.h"

#include <set>

namespace morvane {

// The request methods end in _take(), which records the call and returns its id. Nothing is
// removed from the list by an answer, so a test can answer an old request after a newer one, or
// answer it twice.
class ScriptedFeed final : public ChartFeed {
public:
    enum class Kind { Preload, Recover, Page };
    struct Request {
        Kind kind;
        PairKey pair;
        EpochSeconds cursor; // UTC for the requests that take a UTC time
        int count;
        QString id;
    };

    QString send_chart_handshake(const PairKey& pair, int count) override {
        return _take({Kind::Preload, pair, 0, count, {}});
    }
    QString request_chart_sync_broker(const PairKey& pair, EpochSeconds cursor,
                                      const ChartSyncOptions& options) override {
        return _take({Kind::Recover, pair, cursor, options.limit, {}});
    }
    QString request_chart_sync(const PairKey& pair, EpochSeconds from_t, EpochSeconds baseline_t,
                               const ChartSyncOptions& options) override {
        // A positive baseline wins: from_t 100 with baseline 200 is recorded as 200, and with
        // baseline 0 as 100.
        return request_chart_sync_broker(pair, baseline_t > 0 ? baseline_t : from_t, options);
    }
    QString request_history_before_broker(const PairKey& pair, EpochSeconds cursor,
                                          const HistoryPageOptions& options) override {
        return _take({Kind::Page, pair, cursor, options.count, options.request_id});
    }
    QString request_history_before(const PairKey& pair, EpochSeconds before_t,
                                   const HistoryPageOptions& options) override {
        // The time is stored unconverted, so this cursor must not be compared with a broker time.
        return request_history_before_broker(pair, before_t, options);
    }
    QString request_history_before_utc(const PairKey& pair, EpochSeconds before_t,
                                       const HistoryPageOptions& options) override {
        return request_history_before_broker(pair, before_t, options);
    }

    void set_live_chart_targets(const LiveChartTargets& wanted) override { targets = wanted; }
    void mark_stream_pending(const PairKey& pair) override { ready.erase(pair); }
    // Finds the pair through targets, so set_live_chart_targets() has to name the chart first.
    void mark_stream_pending(int chart_id) override { ready.erase(targets[chart_id]); }
    void mark_stream_ready(const PairKey& pair) override { ready.insert(pair); }
    void mark_stream_ready(int chart_id) override { ready.insert(targets[chart_id]); }
    // Keeps only the latest seeding and drops its pair.
    void seed_chart_tail(const PairKey&, const Bars& bars) override { seeded = bars; }
    FeedStats get_stats() const override { return {.connected = true}; }

    // These take a copy, since answering may add requests.
    void answer(Request request, const Bars& bars) {
        // A Page request would go out as Recover here; answer_page() is the one for it.
        const auto mode =
            request.kind == Kind::Preload ? HistoryMode::Preload : HistoryMode::Recover;
        // The batch carries the request's id. The snapshot, sent second and only for a Preload,
        // carries just the pair.
        Q_EMIT history_batch(request.pair, {.request_id = request.id, .mode = mode, .bars = bars});
        if (mode == HistoryMode::Preload)
            Q_EMIT bars_snapshot(request.pair, bars);
    }
    void answer_page(Request request, HistoryPageResponse page) {
        // Overwrites the caller's id and validity; an empty page counts as an invalid server day.
        page.request_id = request.id;
        page.server_day_valid = !page.bars.empty();
        Q_EMIT history_before(request.pair, page);
    }
    void fail(Request request, const QString& reason) {
        // No id is sent, so failing an old request looks the same as failing the newest one of its
        // pair.
        Q_EMIT snapshot_failed(request.pair, reason);
    }
    // With no requests the index wraps round and at() throws, which ends the test clearly.
    const Request& last() const { return requests.at(requests.size() - 1); }

    std::vector<Request> requests;
    LiveChartTargets targets;
    std::set<PairKey> ready;
    Bars seeded;
    bool takes_requests = true;

private:
    QString _take(Request request) {
        // A refused request is not recorded, and the empty id tells the caller.
        if (!takes_requests)
            return {};
        // Numbered by position, from request-0. Clearing the list starts the numbers again, so ids
        // can then repeat.
        if (request.id.isEmpty())
            request.id = QString("request-%1").arg(requests.size());
        return requests.emplace_back(std::move(request)).id;
    }
};

} // namespace morvane
