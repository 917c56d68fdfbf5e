/*
 * Checks the on-disk history of whole days of bars: which days are accepted, what happens to days
 * that are shorter, damaged or refused, and how queued writes and clearings look to readers. The
 * store keeps a database record per day and a file per complete day under one folder. Many tests
 * hold the database's write lock so that queued work cannot finish, read meanwhile, then let go
 * and compare with what was stored. Closing the store writes out its queue, so a reopened one
 * answers from disk alone.
 */
#include "base/core/files.h"
#include "data/market/history_container.h"
#include "data/storage/day_file.h"
#include "data/storage/history_file_store.h"
#include "storage_fixture.h"
#include "support/full_disk.h"
#include "support/held_write_lock.h"
#include "support/recorded_bars.h"

#include <QCryptographicHash>
#include <QDir>

#include <future>

namespace morvane {
namespace {

constexpr EpochSeconds HOUR = SECONDS_PER_HOUR;
constexpr EpochSeconds SATURDAY = DAY - 2 * SECONDS_PER_DAY;

// Hourly bars from a time on the broker's clock.
Bars hours_from(EpochSeconds broker_time, int count = 24) {
    // make_bars takes times without the broker's offset, so hours_from(DAY) begins at the broker's
    // midnight and its 24th bar opens at 23:00.
    return make_bars(broker_time - BROKER_OFFSET, count, HOUR);
}

// Offers an hourly pair and a history store of its own, which shares the database file with the
// fixture's store; a lock taken on that path therefore holds up history writes as well.
class HistoryFilesTest : public StorageTest {
protected:
    std::size_t loaded_bars(EpochSeconds day = DAY) {
        return history->load_day_if_complete(hourly, day).value().size();
    }
    HistoryDayStatus status() { return history->day_status(hourly, DAY).value().value(); }

    const PairKey hourly{":EURUSD", "H1"};
    const QString root = store.file_path("cache/hist");
    std::unique_ptr<HistoryFileStore> history =
        HistoryFileStore::open(store->db_path(), root).value();
};

TEST(HistoryDays, MidnightBelongsToTheDayThatItStarts) {
    // The bound is exclusive: midnight asks for the day before it, one second later for the day it
    // starts.
    EXPECT_EQ(history_days::target_day_before(DAY), DAY - SECONDS_PER_DAY);
    EXPECT_EQ(history_days::target_day_before(DAY + 1), DAY);
    EXPECT_EQ(history_days::previous_day_start(DAY + 5), DAY - SECONDS_PER_DAY);
    EXPECT_EQ(history_days::previous_day_start(0), 0);
    EXPECT_EQ(history_days::latest_day_start(hours_from(DAY, 1)), DAY);
    EXPECT_EQ(history_days::latest_day_start(hours_from(DAY, 1), DAY - 1), DAY - SECONDS_PER_DAY);
    // An M5 day has 86,400 / 300 = 288 bars and the target covers five days; five days hold less
    // than one weekly bar, and the target stays at 1.
    EXPECT_EQ(history_days::lazy_page_bar_target("m5"), 288 * 5);
    EXPECT_EQ(history_days::lazy_page_bar_target("W1"), 1);
}

TEST_F(HistoryFilesTest, AnIncompleteDayIsRefusedWithItsReason) {
    Bars crossed = hours_from(DAY);
    crossed[5].high = 1.1;
    Bars timeless = hours_from(DAY);
    timeless[5].time = 0;
    // Some cases break several rules, so they also fix the order of the checks: 25 hours run into
    // the next day yet are reported as too many, and the bar without a time lies outside the day
    // as well.
    const std::pair<Bars, QString> cases[] = {
        {{}, "empty"},
        {hours_from(DAY, 25), "too_many_bars"},
        {timeless, "missing_time"},
        {hours_from(DAY + HOUR), "outside_day"},
        {crossed, "bad_ohlc"},
        {hours_from(DAY + 3 * HOUR, 21), "partial_day_start"},
        {hours_from(DAY, 21), "partial_day_end"},
    };
    for (const auto& [bars, reason] : cases) {
        // A refusal is a successful call that answers false, not an error, and it leaves a record
        // with the reason.
        EXPECT_EQ(history->write_complete_day(hourly, DAY, bars), false);
        EXPECT_EQ(status().status, "invalid");
        EXPECT_EQ(status().reason, reason);
    }
    EXPECT_EQ(loaded_bars(), 0u);

    // Bars from 02:00 to 21:00 pass, whereas a start at 03:00 or an end at 20:00 was refused
    // above. The repeated first bar is dropped: 21 go in and 20 load.
    Bars just_enough = hours_from(DAY + 2 * HOUR, 20);
    just_enough.push_back(just_enough.front());
    EXPECT_EQ(history->write_complete_day(hourly, DAY, just_enough), true);
    EXPECT_EQ(loaded_bars(), 20u);
}

TEST_F(HistoryFilesTest, QueuedDaysAreWrittenInTheOrderAskedAndWaitedForByReads) {
    Bars newer = hours_from(DAY);
    for (CandlePayload& bar : newer)
        bar.close = 1.75;
    // Holding the lock keeps all four days unwritten in the queue while the Saturday is asked for.
    HeldWriteLock lock(store->db_path(), 60s);
    history->queue_complete_day(hourly, DAY, hours_from(DAY));
    history->queue_complete_day(hourly, DAY, newer);
    history->queue_complete_day(hourly, DAY + SECONDS_PER_DAY, hours_from(DAY + SECONDS_PER_DAY));
    // A whole Saturday waiting to be written is as good as one written.
    history->queue_complete_day(hourly, SATURDAY, hours_from(SATURDAY));
    EXPECT_EQ(history->has_complete_saturday(hourly.symbol), true);
    EXPECT_FALSE(lock.was_let_go());
    lock.let_go();

    // This read waits for the queue. Both versions of the day have 24 bars, so the one asked for
    // last wins.
    const Bars loaded = history->load_day_if_complete(hourly, DAY).value();
    ASSERT_EQ(loaded.size(), 24u);
    EXPECT_EQ(loaded.back().close, 1.75);
    EXPECT_EQ(history->latest_complete_day_before(hourly, DAY + 2 * SECONDS_PER_DAY),
              DAY + SECONDS_PER_DAY);
}

// While another writer holds the lock, the answer comes at once (a read that waited for the queued
// days would wait for the lock to be let go by itself), and it is the one given once they are
// written.
TEST_F(HistoryFilesTest, TheNewestDayIsAnsweredAtOnceAsTheQueuedDaysWillStand) {
    const EpochSeconds next_day = DAY + SECONDS_PER_DAY;
    const EpochSeconds after = DAY + 2 * SECONDS_PER_DAY;
    const auto newest = [&] {
        const StoredDay day = history->newest_complete_day_before(hourly, after).value();
        return std::tuple(day.day_start, times_of(day.bars),
                          day.bars.empty() ? 0 : day.bars[0].close);
    };
    const auto day_of = [](EpochSeconds day_start, int count, double close = 1.5) {
        return std::tuple(day_start, times_of(hours_from(day_start, count)), close);
    };
    const auto queue = [&](EpochSeconds day_start, int count, double close = 1.5) {
        history->queue_complete_day(hourly, day_start,
                                    make_bars(day_start - BROKER_OFFSET, count, HOUR, close));
    };
    const auto clear = [&] {
        history->queue_clear_history_cache([](const Result<HistoryCacheCounts>&) {});
    };
    struct Case {
        const char* name;
        int stored_bars; // of the first day, before the lock is taken
        std::function<void()> queue;
        std::tuple<EpochSeconds, std::vector<EpochSeconds>, double> answer;
    };
    const Case cases[] = {
        {"a shorter or refused day keeps a longer one", 24,
         [&] {
             // 23 hours are enough for a complete day, yet fewer than the 24 stored; 5 hours are
             // refused, so the later day never counts.
             queue(DAY, 23);
             queue(next_day, 5);
         },
         day_of(DAY, 24)},
        {"a longer day takes a shorter one's place", 23,
         [&] {
             queue(DAY, 22);
             queue(DAY, 24);
         },
         day_of(DAY, 24)},
        {"the later of two days as long", 24,
         [&] {
             // An equal length replaces and a shorter one does not: 1.5 is stored, then comes
             // 1.25, then 1.75, and the 23 bars at the end change nothing.
             queue(DAY, 24, 1.25);
             queue(DAY, 24, 1.75);
             queue(DAY, 23, 1.25);
         },
         day_of(DAY, 24, 1.75)},
        {"the newest day before the time", 0,
         [&] {
             queue(DAY, 24);
             queue(next_day, 24);
             // Starts exactly at the bound, which is exclusive, so it is passed over.
             queue(after, 24);
         },
         day_of(next_day, 24)},
        {"only the days queued after a clearing", 24,
         [&] {
             queue(next_day, 24);
             clear();
             // The 24 stored bars would outrank these 23, but the clearing queued before them
             // takes those away first.
             queue(DAY, 23);
         },
         day_of(DAY, 23)},
        {"nothing after a clearing",
         24,
         [&] {
             clear();
             history->queue_complete_day({":GBPUSD", "H1"}, DAY, hours_from(DAY));
         },
         {0, {}, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(succeeded(history->clear_history_cache()));
        if (c.stored_bars > 0)
            ASSERT_TRUE(history->write_complete_day(hourly, DAY, hours_from(DAY, c.stored_bars)));
        {
            // If a read waited for the queue, the lock would run out after 2 seconds and
            // was_let_go would tell. Otherwise the end of the block releases it.
            HeldWriteLock lock(store->db_path(), 2s);
            c.queue();
            EXPECT_EQ(newest(), c.answer);
            EXPECT_EQ(history->latest_complete_day_before(hourly, after), std::get<0>(c.answer));
            EXPECT_FALSE(lock.was_let_go());
        }
        // Closing writes the queued days, and the new store has no queue to answer from, so the
        // same question now tests what was stored.
        history->close();
        history = HistoryFileStore::open(store->db_path(), root).value();
        EXPECT_EQ(newest(), c.answer);
    }
}

// The same for the day, its record and a page of the days before a time, which a chart's load
// reads: answered at once, with the bars and the record that the written days give.
TEST_F(HistoryFilesTest, DaysRecordsAndPagesAreAnsweredAtOnceAsTheQueuedDaysWillStand) {
    const EpochSeconds next_day = DAY + SECONDS_PER_DAY;
    const EpochSeconds after = DAY + 2 * SECONDS_PER_DAY;
    // The day, its record and the page are taken as one value, including the hash, so the record
    // given for a queued day must already match the file that is written later.
    const auto reads = [&] {
        const std::optional<HistoryDayStatus> status = history->day_status(hourly, DAY).value();
        const BarPage page = history->get_bars_before_page(hourly, after, 30).value();
        return std::tuple(history->load_day_if_complete(hourly, DAY).value(),
                          status ? std::tuple(status->status, status->reason, status->bar_count,
                                              status->sha256, status->rules_version)
                                 : std::tuple(QString("none"), QString(), 0, QString(), 0),
                          page.bars, page.has_more);
    };
    const auto queue = [&](EpochSeconds day_start, int count, double close = 1.5) {
        Bars bars = make_bars(day_start - BROKER_OFFSET, count, HOUR, close);
        for (CandlePayload& bar : bars)
            bar.source = "stream"; // as an answer labels them, which the file does not keep
        history->queue_complete_day(hourly, day_start, bars);
    };
    const auto clear = [&] {
        history->queue_clear_history_cache([](const Result<HistoryCacheCounts>&) {});
    };
    struct Case {
        const char* name;
        int stored_bars; // of the first day, before the lock is taken
        std::function<void()> queue;
        QString status; // of the first day, as the reads give it
    };
    const Case cases[] = {
        {"a shorter or refused day keeps a longer one", 24,
         [&] {
             queue(DAY, 23);
             // A refused attempt does not replace the record of a day that loads; with nothing
             // stored, as in a case below, it leaves "invalid".
             queue(DAY, 5);
             queue(next_day, 24);
         },
         "complete"},
        {"a longer day takes a shorter one's place", 23,
         [&] {
             queue(DAY, 22);
             queue(DAY, 24, 1.75);
         },
         "complete"},
        {"the later of two days as long", 24,
         [&] {
             queue(DAY, 24, 1.25);
             queue(DAY, 24, 1.75);
             queue(DAY, 23, 1.25);
         },
         "complete"},
        {"a refused day is recorded where none loads", 0, [&] { queue(DAY, 5); }, "invalid"},
        {"a refused day leaves a day that loads", 24, [&] { queue(DAY, 5); }, "complete"},
        {"only the days queued after a clearing", 24,
         [&] {
             queue(next_day, 24);
             clear();
             queue(DAY, 23);
         },
         "complete"},
        {"nothing after a clearing", 24, clear, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(succeeded(history->clear_history_cache()));
        if (c.stored_bars > 0)
            ASSERT_TRUE(history->write_complete_day(hourly, DAY, hours_from(DAY, c.stored_bars)));
        std::optional<HeldWriteLock> lock(std::in_place, store->db_path(), 60s);
        c.queue();
        const auto held = reads();
        EXPECT_FALSE(lock->was_let_go());
        EXPECT_EQ(std::get<0>(std::get<1>(held)), c.status);
        // Let go before closing, as close waits for queued writes that cannot go on under the
        // lock.
        lock.reset();
        history->close();
        history = HistoryFileStore::open(store->db_path(), root).value();
        EXPECT_EQ(held, reads());
    }
}

// The one answer that the written store can differ from: a queued day whose write then fails.
TEST_F(HistoryFilesTest, AQueuedDayThatFailsToBeWrittenIsAnsweredOnlyUntilItFails) {
    const EpochSeconds next_day = DAY + SECONDS_PER_DAY;
    ASSERT_TRUE(history->write_complete_day(hourly, DAY, hours_from(DAY)).value());
    HeldWriteLock lock(store->db_path(), 60s);
    history->queue_complete_day(hourly, next_day, hours_from(next_day));
    EXPECT_EQ(history->latest_complete_day_before(hourly, next_day + 1), next_day);
    EXPECT_EQ(loaded_bars(next_day), 24u);
    EXPECT_EQ(history->day_status(hourly, next_day).value()->status, "complete");
    EXPECT_EQ(history->get_bars_before_page(hourly, next_day + SECONDS_PER_DAY, 100)->bars.size(),
              48u);
    {
        // The disk fills before the lock is let go, so the queued write cannot succeed first; the
        // read below then waits for it to fail while the disk is still full.
        const FullDisk full(64);
        lock.let_go();
        // The newest bars wait for the queued days of the pair.
        EXPECT_EQ(history->get_recent_bars_with_current(hourly, 100)->size(), 24u);
    }
    EXPECT_EQ(history->latest_complete_day_before(hourly, next_day + 1), DAY);
    EXPECT_EQ(loaded_bars(next_day), 0u);
    // Unlike a refused day, one whose write failed leaves no record.
    EXPECT_FALSE(history->day_status(hourly, next_day).value());
    EXPECT_EQ(history->get_bars_before_page(hourly, next_day + SECONDS_PER_DAY, 100)->bars.size(),
              24u);
}

TEST_F(HistoryFilesTest, ClosingWritesTheQueuedDaysFirst) {
    {
        // The lock goes at the end of the block, right after the queueing, so the day may still be
        // unwritten when close is called.
        HeldWriteLock lock(store->db_path(), 60s);
        history->queue_complete_day(hourly, DAY, hours_from(DAY));
    }
    history->close();
    history = HistoryFileStore::open(store->db_path(), root).value();
    EXPECT_EQ(loaded_bars(), 24u);
}

TEST_F(HistoryFilesTest, APartialAnswerNeverDisplacesADayThatLoads) {
    ASSERT_EQ(history->write_complete_day(hourly, DAY, hours_from(DAY)), true);
    EXPECT_EQ(history->write_complete_day(hourly, DAY, hours_from(DAY, 5)), false);
    // True says that the bars make a complete day, not that they were stored: the 24 bars remain.
    EXPECT_EQ(history->write_complete_day(hourly, DAY, hours_from(DAY, 23)), true);
    EXPECT_EQ(loaded_bars(), 24u);

    // The record remains but the day no longer loads, so it has nothing left to protect and the
    // shorter one takes its place.
    QFile::remove(day_file::path_of(root, hourly, DAY));
    EXPECT_EQ(history->write_complete_day(hourly, DAY, hours_from(DAY, 23)), true);
    EXPECT_EQ(loaded_bars(), 23u);
}

TEST_F(HistoryFilesTest, ADamagedDayReadsAsAbsentWithItsReason) {
    const QString path = day_file::path_of(root, hourly, DAY);
    // Writes a well-formed container and records its hash, so the load gets past the hash check
    // and stumbles over the contents instead. The update touches every row, which suits a store
    // with a single day.
    const auto forge = [&](const Json& body) {
        const QByteArray bytes = encode_container(ContainerKind::day, body);
        const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        ASSERT_TRUE(write_file(path, bytes));
        run_sql(QByteArray("UPDATE history_day_status SET sha256 = '" + hash + "'").constData());
    };
    const std::pair<QString, std::function<void()>> cases[] = {
        {"missing_file", [&] { QFile::remove(path); }},
        {"hash_mismatch", [&] { QFile::resize(path, 40); }},
        {"read_error", [&] { QFile::resize(path, 50'000'000); }},
        {"rules_version_mismatch",
         [&] { run_sql("UPDATE history_day_status SET rules_version = 0"); }},
        {"payload_rules_mismatch", [&] { forge({{"rules_version", 0}}); }},
        {"decode_error", [&] { forge({{"padding", std::string(2'000'000, ' ')}}); }},
    };
    for (const auto& [reason, damage] : cases) {
        // Writing the same day again replaces the damaged one, so each case starts from a day that
        // loads.
        ASSERT_EQ(history->write_complete_day(hourly, DAY, hours_from(DAY)), true);
        damage();
        EXPECT_EQ(loaded_bars(), 0u);
        EXPECT_EQ(status().status, "unreadable");
        EXPECT_EQ(status().reason, reason);
    }
}

TEST_F(HistoryFilesTest, SymbolsCannotLeaveOrCollideInTheFolder) {
    // These would meet under a simple encoding: A/B clashes with A_B or A%2FB if the slash is
    // replaced by _ or %2F and those are left as they are, and the dots name the folder itself or
    // its parent.
    const QStringList symbols{"..", "../X", "A/B", "A_B", "A%2FB", "/", "."};
    for (const QString& symbol : symbols)
        ASSERT_EQ(history->write_complete_day({symbol, "H1"}, DAY, hours_from(DAY)), true);
    EXPECT_EQ(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), symbols.size());
    EXPECT_EQ(history->count_history_cache_records()->history_files, symbols.size());
}

TEST_F(HistoryFilesTest, PagesRunBackOverThePageDaysAndKnowOfOlderOnes) {
    const EpochSeconds long_ago = DAY - 100 * SECONDS_PER_DAY;
    const EpochSeconds today = DAY + 2 * SECONDS_PER_DAY;
    // 72 hours make three days, but the one starting at today is left out, hence 2.
    ASSERT_EQ(history->write_historical_days(hourly, hours_from(DAY, 72), today), 2);
    const auto page = [&](EpochSeconds cursor, int limit) {
        const BarPage found = history->get_bars_before_page(hourly, cursor, limit).value();
        return std::pair(times_of(found.bars), found.has_more);
    };
    // The cursor is exclusive: 02:00 on the second day ends the page at 01:00, and 24 + 2 = 26
    // bars reach back to the first. Nothing older is stored, so has_more is false.
    EXPECT_EQ(page(DAY + 26 * HOUR, 26), std::pair(times_of(hours_from(DAY, 26)), false));
    EXPECT_EQ(page(DAY + 26 * HOUR, 2), std::pair(times_of(hours_from(DAY + 24 * HOUR, 2)), true));

    ASSERT_EQ(history->write_historical_days(hourly, hours_from(long_ago), 0), 1);
    // The page has room for 99 bars but does not reach 100 days back; has_more still tells of the
    // older day.
    EXPECT_EQ(page(DAY + 26 * HOUR, 99), std::pair(times_of(hours_from(DAY, 26)), true));
    EXPECT_EQ(times_of(history->get_recent_bars_with_current(hourly, 0).value()),
              times_of(hours_from(today - HOUR, 1)));

    // The record in the database outlives the file, so the search has to pass over a day that is
    // recorded but cannot be loaded.
    QFile::remove(day_file::path_of(root, hourly, DAY));
    EXPECT_EQ(history->latest_complete_day_before(hourly, DAY + SECONDS_PER_DAY), long_ago);
    const StoredDay newest = history->newest_complete_day_before(hourly, DAY).value();
    EXPECT_EQ(newest.day_start, long_ago);
    EXPECT_EQ(newest.bars, history->load_day_if_complete(hourly, long_ago).value());
    EXPECT_EQ(newest.bars.size(), 24u);
}

TEST_F(HistoryFilesTest, AFullDiskFailsTheDayAndLeavesNoPartOfItBehind) {
    ASSERT_EQ(history->write_complete_day(hourly, DAY, hours_from(DAY)), true);
    const HistoryCacheCounts before = history->count_history_cache_records().value();
    const Bars next_day = hours_from(DAY + SECONDS_PER_DAY);
    {
        const FullDisk full(64); // room for the first bytes of a day only
        // As long as the stored day, so it would replace it if written; after the failure the old
        // close of 1.5 must still load.
        EXPECT_FALSE(history->write_complete_day(hourly, DAY,
                                                 make_bars(DAY - BROKER_OFFSET, 24, HOUR, 1.75)));
        EXPECT_FALSE(history->write_complete_day(hourly, DAY + SECONDS_PER_DAY, next_day));
    }
    EXPECT_EQ(history->count_history_cache_records()->history_cache_files,
              before.history_cache_files);
    EXPECT_EQ(history->load_day_if_complete(hourly, DAY).value().front().close, 1.5);
    EXPECT_FALSE(history->day_status(hourly, DAY + SECONDS_PER_DAY).value());
}

TEST_F(HistoryFilesTest, ClearingEmptiesTheFolderWithoutFollowingLinks) {
    // 30 hours make one whole day and 6 hours of the next, which is refused: two records, one
    // complete, one day file.
    ASSERT_EQ(history->write_historical_days(hourly, hours_from(DAY, 30), 0), 1);
    const QString outside = store.file_path("outside/keep.txt");
    ASSERT_TRUE(write_file(outside, "keep"));
    ASSERT_TRUE(write_file(root + "/stray.txt", "12345"));
    ASSERT_TRUE(QFile::link(store.file_path("outside"), root + "/link"));

    const HistoryCacheCounts before = history->clear_history_cache().value();
    EXPECT_EQ(before.history_days, 2);
    EXPECT_EQ(before.history_complete_days, 1);
    EXPECT_EQ(before.history_files, 1);
    // The day file and the stray text; the link is not counted, and the stray's 5 bytes are the
    // whole difference between the bytes found and those in the records.
    EXPECT_EQ(before.history_cache_files, 2);
    EXPECT_EQ(before.history_bytes, before.history_indexed_bytes + 5);
    EXPECT_TRUE(QDir(root).isEmpty());
    EXPECT_EQ(history->count_history_cache_records()->history_days, 0);
    EXPECT_TRUE(QFile::exists(outside));
}

// While the clearing waits for another writer, the store reads as empty at once; days queued
// before it are gone after it, and a day queued after it is kept.
TEST_F(HistoryFilesTest, AQueuedClearingReadsAsDoneAndKeepsOnlyTheDaysQueuedAfterIt) {
    const EpochSeconds next_day = DAY + SECONDS_PER_DAY;
    ASSERT_EQ(history->write_complete_day(hourly, DAY, hours_from(DAY)), true);
    std::promise<Result<HistoryCacheCounts>> cleared;
    {
        HeldWriteLock lock(store->db_path(), 60s);
        // Queued before the clearing, so it is written first and then removed, which makes 2 files
        // in the clearing's counts.
        history->queue_complete_day(hourly, SATURDAY, hours_from(SATURDAY));
        history->queue_clear_history_cache(
            [&](Result<HistoryCacheCounts> counts) { cleared.set_value(std::move(counts)); });
        EXPECT_EQ(loaded_bars(), 0u);
        EXPECT_FALSE(history->day_status(hourly, DAY).value());
        EXPECT_EQ(history->latest_complete_day_before(hourly, next_day), 0);
        EXPECT_FALSE(history->has_complete_saturday(hourly.symbol).value());
        EXPECT_THAT(history->get_recent_bars_with_current(hourly, 10).value(), testing::IsEmpty());
        EXPECT_THAT(history->get_bars_before_page(hourly, next_day, 10)->bars, testing::IsEmpty());
        EXPECT_EQ(history->count_history_cache_records()->history_files, 0);
        history->queue_complete_day(hourly, next_day, hours_from(next_day));
        EXPECT_FALSE(lock.was_let_go());
    }
    // The day queued after the clearing is waited for, and so is the clearing.
    EXPECT_EQ(loaded_bars(next_day), 24u);
    const Result<HistoryCacheCounts> counts = cleared.get_future().get();
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->history_files, 2);
    EXPECT_EQ(loaded_bars(), 0u);
    EXPECT_FALSE(history->has_complete_saturday(hourly.symbol).value());
    EXPECT_EQ(history->count_history_cache_records()->history_files, 1);

    history->close();
    bool is_refused = false;
    // On a closed store the callback gets its failure before the call returns, which is why a
    // local flag suffices.
    history->queue_clear_history_cache(
        [&](const Result<HistoryCacheCounts>& answer) { is_refused = !answer; });
    EXPECT_TRUE(is_refused);
}

TEST_F(HistoryFilesTest, RecordedMinutesComeBackExactly) {
    Bars bars;
    for (const RecordedBar& bar : read_recorded_bars("EURUSD_M1.csv")) {
        const EpochSeconds time = bar.broker_time - BROKER_OFFSET;
        if (bars.size() < 10'000) {
            // Built as the store returns them, source label included, so that the days can be
            // compared directly.
            bars.push_back({time, bar.broker_time, bar.open, bar.high, bar.low, bar.close,
                            bar.volume, true, "history-file-cache", time});
        }
    }
    if (bars.empty())
        GTEST_SKIP() << "no recorded bars";

    ASSERT_TRUE(succeeded(history->write_historical_days(pair, bars, 0)));
    auto days = history_days::split_by_day(bars);
    // The first and the last day are cut.
    days.erase(days.begin());
    days.erase(std::prev(days.end()));
    // 10,000 minutes are nearly seven days of 1,440, so at least five whole ones must remain
    // without the ends.
    ASSERT_GE(days.size(), 5u);
    for (const auto& [day_start, day] : days)
        EXPECT_TRUE(history->load_day_if_complete(pair, day_start) == day) << day_start;
}

} // namespace
} // namespace morvane
