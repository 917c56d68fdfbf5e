/*
 * Runs storage writes in a child that is killed partway, then opens the same files again and
 * checks what survived. The fixture closes its own store before any fork and from then on uses it
 * only for its paths and secrets, so child and parent open connections of their own. The checks
 * thus read what is on disk, not what a process still had in memory.
 */
#include "data/storage/history_file_store.h"
#include "storage_fixture.h"
#include "support/kill_during.h"

#include <QFileInfo>

#include <unistd.h>

namespace morvane {
namespace {

class CrashTest : public StorageTest {
protected:
    // A connection must not be carried across a fork.
    CrashTest() { store->close(); }

    std::shared_ptr<CandleStore> reopen() {
        return CandleStore::open(store->db_path(), clock, store.secrets()).value();
    }
    std::unique_ptr<HistoryFileStore> open_history() {
        return HistoryFileStore::open(store->db_path(), store.file_path("hist")).value();
    }

    void expect_intact_database() {
        const auto verdict = reopen()->database().read(
            [](Sql& sql) { return sql.row("PRAGMA integrity_check", text_column); });
        EXPECT_EQ(verdict.value(), "ok");
    }
};

TEST_F(CrashTest, AKilledTransactionLeavesOnlyWhatWasCommitted) {
    kill_during(1, [&](const Announce& announce) {
        const auto child_store = reopen();
        child_store->candles().upsert_bars(pair, make_bars(DAY, 100)).value();
        std::ignore = child_store->database().write([&](Sql& sql) {
            sql.run_script("PRAGMA cache_size = 10"); // so that uncommitted pages reach the disk
            child_store->candles().upsert_bars(pair, make_bars(DAY, 10'000, 60, 1.75)).value();
            announce();
            pause();
        });
    });
    // Uncommitted pages must have reached the log before the kill; with a short log the test would
    // pass without any recovery at work.
    ASSERT_GT(QFileInfo(store->db_path() + "-wal").size(), 200'000);

    expect_intact_database();
    const Bars bars = reopen()->candles().get_bars(pair).value();
    EXPECT_EQ(bars.size(), 100u);
    // The committed bars close at 1.5 and the killed ones at 1.75, so a single leaked or
    // overwritten bar shows.
    EXPECT_THAT(bars, Each(testing::Field(&CandlePayload::close, 1.5)));
}

TEST_F(CrashTest, AWriterKilledAtAnyMomentLeavesWholeDaysAndWholeBatches) {
    constexpr int BARS = 1440;
    const auto is_one_whole_round = [](const Bars& bars) {
        return bars.size() == BARS && std::ranges::all_of(bars, [&](const CandlePayload& bar) {
                   return bar.close == bars[0].close;
               });
    };
    // Each round announces twice, before the upsert and before the day's write. Two announcements
    // thus mean that the first upsert has returned, so the table must hold a whole round, while
    // the day may still be absent; seven reach into the fourth round.
    for (int announcements = 2; announcements <= 7; ++announcements) {
        kill_during(announcements, [&](const Announce& announce) {
            const auto child_store = reopen();
            const auto history = open_history();
            for (int round = 0; round < 1000; ++round) {
                const Bars bars = make_bars(DAY - BROKER_OFFSET, BARS, 60, 1.0 + round / 1000.0);
                announce();
                child_store->candles().upsert_bars(pair, bars).value();
                announce();
                history->write_complete_day(pair, DAY, bars).value();
            }
        });

        expect_intact_database();
        EXPECT_TRUE(is_one_whole_round(reopen()->candles().get_bars(pair).value()));
        const Bars day = open_history()->load_day_if_complete(pair, DAY).value();
        EXPECT_TRUE(day.empty() || is_one_whole_round(day));
    }
}

} // namespace
} // namespace morvane
