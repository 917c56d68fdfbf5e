// A chart feed connected to the stand-in, with all that it emits written down.
#pragma once

#include "data/feeds/dp_chart_feed.h"
#include "proxy_fixture.h"

#include <map>

namespace morvane {

inline const PairKey EURUSD_M1{":EURUSD", "M1"};
inline const PairKey EURUSD_H1{":EURUSD", "H1"};

// Copies what the feed emits into plain members for a test to read later. As a QObject it is the
// context of its own connections, so they end when it is destroyed and a feed that lives longer
// never calls into a dead log.
struct FeedLog : QObject {
    explicit FeedLog(ChartFeed& feed) {
        connect(&feed, &ChartFeed::history_batch, this, [this](const PairKey&, const auto& batch) {
            order << "history_batch";
            batches.push_back(batch);
        });
        connect(&feed, &ChartFeed::bars_snapshot, this, [this](const PairKey&, const Bars& bars) {
            order << "bars_snapshot";
            snapshot = bars;
        });
        connect(&feed, &ChartFeed::history_synced, this, [this] { order << "history_synced"; });
        connect(&feed, &ChartFeed::snapshot_failed, this,
                [this](const PairKey&, const QString& reason) { failures << reason; });
        connect(&feed, &ChartFeed::history_before, this,
                [this](const PairKey&, const auto& page) { pages.push_back(page); });
        connect(&feed, &ChartFeed::live_tail_batch, this,
                [this](const PairKey& pair, const Bars& bars) { tails[pair] = bars; });
        connect(&feed, &ChartFeed::provider_state_changed, this,
                [this](const ProviderState& state) { provider_states.push_back(state); });
    }

    // Only the three signals of a preload or recovery write here, so failures and pages do not
    // disturb a check of the order.
    QStringList order;
    std::vector<HistoryBatchResponse> batches;
    Bars snapshot;
    QStringList failures;
    std::vector<HistoryPageResponse> pages;
    std::map<PairKey, Bars> tails; // the latest of each pair
    std::vector<ProviderState> provider_states;
};

class FeedTest : public ProxyTest {
protected:
    void SetUp() override {
        ProxyTest::SetUp();
        feed.set_api_base_url(api_base_of(server));
    }

    // Waits for a list of the log to hold an entry, and takes it out.
    template <class List>
    typename List::value_type next(List& list) {
        EXPECT_TRUE(eventually([&] { return !list.empty(); }));
        // Empties the whole list and returns its last entry; if two are waiting, the older is
        // lost. The expectation above does not leave the function, so an entry that never came
        // gives a default value here.
        return list.empty() ? typename List::value_type{} : std::exchange(list, {}).back();
    }

    Bars served(const PairKey& pair, int count) {
        return server.market().newest_bars(pair.symbol, pair.timeframe, count);
    }

    // The log follows the feed because it connects to it when built. The token is passed as a
    // function, so a test can change it between requests.
    DpChartFeed feed{store->candles(), [this] { return token; }, clock, scheduler};
    FeedLog log{feed};
};

} // namespace morvane
