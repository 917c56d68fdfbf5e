// A store in a temporary folder, and made-up bars to put in it.
#pragma once

#include "support/bar_times.h"
#include "support/fake_time.h"
#include "support/temporary_store.h"
#include "support/testing.h"

namespace morvane {

// A Monday, some days before the fake clock's time.
inline constexpr EpochSeconds DAY = 1'767'571'200;
inline constexpr EpochSeconds BROKER_OFFSET = 2 * SECONDS_PER_HOUR;

// Consecutive bars from a UTC time.
inline Bars make_bars(EpochSeconds first, int count, EpochSeconds step = 60, double close = 1.5) {
    Bars bars;
    for (int i = 0; i < count; ++i) {
        const EpochSeconds time = first + i * step;
        bars.push_back({time, time + BROKER_OFFSET, 1.25, 2.0, 1.0, close, 10.0});
    }
    return bars;
}

template <class T>
QString error_code(const Result<T>& result) {
    return result ? QString("no error") : result.error().code;
}

class StorageTest : public testing::Test {
protected:
    void run_sql(const char* script) {
        ASSERT_TRUE(succeeded(store->database().write([&](Sql& sql) { sql.run_script(script); })));
    }

    FakeClock clock;
    TemporaryStore store{clock};
    const PairKey pair{":EURUSD", "M1"};
};

} // namespace morvane
