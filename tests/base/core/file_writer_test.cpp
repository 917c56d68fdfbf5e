/*
 * Exercises the queue of file jobs behind FileWriter: writes, changes and plain jobs run in turn
 * on a thread of its own, and each outcome comes back to a receiver on the receiver's thread. The
 * tests first block that thread with a latch, queue several requests behind it, and then release
 * it, so that what is merged or replaced does not depend on how fast the disk is. Reports are
 * gathered in a list and awaited with wait_until before anything is checked.
 */
#include "base/core/file_writer.h"
#include "base/core/files.h"
#include "support/disk_syncs.h"
#include "support/testing.h"

#include <QDir>
#include <QTemporaryDir>

#include <latch>
#include <memory>
#include <optional>

namespace morvane {
namespace {

// Holds the writer's thread until released, as a disk that takes its time would. The held job
// shares the latch, which it may still be reading as it wakes when the holder is gone.
class HeldWriter {
public:
    explicit HeldWriter(FileWriter& writer) {
        // Jobs run in the order asked, so whatever is queued after this one stays pending until
        // the release.
        writer.run([release = _release] { release->wait(); });
    }
    ~HeldWriter() { release(); }
    void release() {
        // The latch counts from one and must not go below zero, yet a test may release by hand and
        // the destructor then does so again.
        if (!_released) {
            _released = true;
            _release->count_down();
        }
    }

private:
    std::shared_ptr<std::latch> _release = std::make_shared<std::latch>(1);
    bool _released = false;
};

TEST(FileWriter, ASaveDoesNotWaitAndTheLastOfQuickChangesIsTheOneStored) {
    const QTemporaryDir folder;
    const QString path = folder.filePath("deep/settings.json");
    const QString other = folder.filePath("other.json");
    QObject receiver;
    QStringList reports;
    const auto report = [&](const char* name) {
        return [&reports, name](const Result<>& written) {
            reports << QString("%1 %2").arg(name, written ? "saved" : "failed");
        };
    };
    {
        FileWriter writer;
        HeldWriter held(writer);
        // All three are asked for while the thread is held, so "second" and "third" each take the
        // place of a write that has not begun.
        for (const char* content : {"first", "second", "third"})
            writer.write(path, content, &receiver, report(content));
        writer.write(other, "other", &receiver, report("other"));
        EXPECT_FALSE(QFile::exists(path)) << "nothing waited for the disk";

        held.release();
        ASSERT_TRUE(wait_until([&] { return reports.size() == 2; }));
        // A replaced write is never reported: four requests give two reports, and the file asked
        // for first is still written first.
        EXPECT_EQ(reports, (QStringList{"third saved", "other saved"}));
        EXPECT_EQ(read_file(path), "third");
        // The listing also shows that no temporary file is left beside the stored one.
        EXPECT_EQ(QDir(folder.filePath("deep")).entryList(QDir::Files),
                  QStringList{"settings.json"});

        // One written while another runs is written after it.
        HeldWriter held_again(writer);
        // The holder is declared after the writer and so is destroyed before it. That frees the
        // thread in time for the writer's destructor, which finishes what is queued; the other way
        // round it would wait for ever.
        writer.write(path, "fourth", &receiver, report("fourth"));
        writer.run([&] { EXPECT_EQ(read_file(path), "fourth"); });
    }
    EXPECT_EQ(read_file(path), "fourth") << "the end waited for the last write";
}

// A change is made on what the file holds when its turn comes, not when it was asked for.
TEST(FileWriter, ChangesOfAFileAreMadeTogetherOnWhatItHoldsInTheOrderAsked) {
    const QTemporaryDir folder;
    const QString path = folder.filePath("settings.json");
    QObject receiver;
    QStringList reports;
    const auto report = [&](const char* name) {
        return [&reports, name](const Result<>& written) {
            reports << QString("%1 %2").arg(name, written ? "saved" : "failed");
        };
    };
    const auto append = [](const char* text) {
        return [text](const QByteArray& content) { return content + text; };
    };
    FileWriter writer;
    {
        HeldWriter held(writer);
        // The write of "b" makes this change pointless, so neither its text nor its report
        // appears. The next two build on "b" in turn: "b", "bc", "bcd".
        writer.change(path, append("a"), &receiver, report("a"));
        writer.write(path, "b", &receiver, report("b"));
        writer.change(path, append("c"), &receiver, report("c"));
        writer.change(path, append("d"), &receiver, report("d"));
    }
    ASSERT_TRUE(wait_until([&] { return reports.size() == 3; }));
    EXPECT_EQ(reports, (QStringList{"b saved", "c saved", "d saved"})) << "a write replaces";
    EXPECT_EQ(read_file(path), "bcd");

    reports.clear();
    int syncs_before = 0;
    int syncs_after = 0;
    // Syncs are counted per thread, so both readings are taken by jobs on the writer's own thread,
    // one on either side of the change.
    writer.run([&] { syncs_before = disk_syncs_on_this_thread(); });
    writer.change(
        path, [](const QByteArray& content) { return content; }, &receiver, report("same"));
    writer.run([&] { syncs_after = disk_syncs_on_this_thread(); });
    writer.wait();
    EXPECT_EQ(syncs_after, syncs_before) << "what comes out as it was is not written again";
    // The end of the wait means only that the jobs are done; the report still has to come through
    // this thread's event loop.
    ASSERT_TRUE(wait_until([&] { return reports.size() == 1; }));
    EXPECT_EQ(reports.takeFirst(), "same saved");

    // A file that cannot be read is not written over.
    const QString taken = folder.filePath("taken");
    // A folder standing at the path makes the read fail, whatever rights the user has.
    ASSERT_TRUE(QDir().mkpath(taken));
    bool changed = false;
    // The comma first records that the function was called and then returns new content, so a call
    // would show in the flag.
    writer.change(
        taken, [&](const QByteArray&) { return changed = true, QByteArray("x"); }, &receiver,
        report("taken"));
    ASSERT_TRUE(wait_until([&] { return reports.size() == 1; }));
    EXPECT_EQ(reports.takeFirst(), "taken failed");
    EXPECT_FALSE(changed);
}

TEST(FileWriter, AFailureReachesTheReceiverOnItsThreadUnlessItIsGone) {
    const QTemporaryDir folder;
    const QString path = folder.filePath("taken");
    ASSERT_TRUE(QDir(folder.path()).mkpath("taken/by/a/folder"));
    FileWriter writer;
    std::optional<Result<>> reported;
    QObject receiver;
    writer.write(path, "content", &receiver, [&](const Result<>& written) {
        // The callback touches locals of the test without a lock, which holds only because it runs
        // on this thread.
        EXPECT_EQ(QThread::currentThread(), receiver.thread());
        reported = written;
    });
    ASSERT_TRUE(wait_until([&] { return reported.has_value(); }));
    ASSERT_FALSE(*reported);
    EXPECT_THAT(reported->error().message.toStdString(), testing::HasSubstr("taken"));

    bool heard = false;
    {
        QObject gone;
        writer.write(path, "content", &gone, [&](const Result<>&) { heard = true; });
        // By now the write has failed and its answer may already be queued for the receiver. The
        // receiver then dies before events are processed, and the answer must die with it.
        writer.wait();
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(heard);
}

} // namespace
} // namespace morvane
