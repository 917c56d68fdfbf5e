// A stand-in data server on a clock that the test moves, and ways to compare bars with its own.
#pragma once

#include "data/market/candle_payload.h"
#include "standin/market_paths.h"
#include "standin/standin.h"
#include "support/fake_time.h"
#include "support/temporary_store.h"
#include "support/testing.h"

#include <tuple>
#include <vector>

namespace morvane {

using BarValues = std::tuple<EpochSeconds, EpochSeconds, double, double, double, double, double>;

// What history and live data must agree on.
inline std::vector<BarValues> values_of(const Bars& bars) {
    std::vector<BarValues> values;
    for (const CandlePayload& bar : bars) {
        values.emplace_back(bar.time, bar.broker_open_ts, bar.open, bar.high, bar.low, bar.close,
                            bar.volume);
    }
    return values;
}

class ProxyTest : public testing::Test {
protected:
    // Not a whole number of hours, so that bars cut on UTC cannot pass for the broker's.
    static constexpr int OFFSET_MINUTES = 210;
    static constexpr EpochSeconds OFFSET = OFFSET_MINUTES * SECONDS_PER_MINUTE;

    void SetUp() override { ASSERT_TRUE(succeeded(server.start())); }

    static QString api_base_of(const standin::StandIn& standin) {
        return standin.base_url() + "/backend/api";
    }
    EpochSeconds broker_now() const { return clock.now() + OFFSET; }

    // Runs the event loop and the tasks that are due; the clock stands still.
    template <class Condition>
    [[nodiscard]] bool eventually(Condition condition) {
        return wait_until([&] {
            scheduler.run_due();
            return condition();
        });
    }

    FakeClock clock;
    FakeScheduler scheduler{clock};
    TemporaryStore store{clock};
    standin::StandIn server{{.market = {.broker_offset_minutes = OFFSET_MINUTES}}, &clock};
    QString token = server.token();
};

} // namespace morvane
