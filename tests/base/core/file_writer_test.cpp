#include "base/core/file_writer.h"
#include "base/core/files.h"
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
        writer.run([release = _release] { release->wait(); });
    }
    ~HeldWriter() { release(); }
    void release() {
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
        for (const char* content : {"first", "second", "third"})
            writer.write(path, content, &receiver, report(content));
        writer.write(other, "other", &receiver, report("other"));
        EXPECT_FALSE(QFile::exists(path)) << "nothing waited for the disk";

        held.release();
        ASSERT_TRUE(wait_until([&] { return reports.size() == 2; }));
        EXPECT_EQ(reports, (QStringList{"third saved", "other saved"}));
        EXPECT_EQ(read_file(path), "third");
        EXPECT_EQ(QDir(folder.filePath("deep")).entryList(QDir::Files),
                  QStringList{"settings.json"});

        // One written while another runs is written after it.
        HeldWriter held_again(writer);
        writer.write(path, "fourth", &receiver, report("fourth"));
        writer.run([&] { EXPECT_EQ(read_file(path), "fourth"); });
    }
    EXPECT_EQ(read_file(path), "fourth") << "the end waited for the last write";
}

TEST(FileWriter, AFailureReachesTheReceiverOnItsThreadUnlessItIsGone) {
    const QTemporaryDir folder;
    const QString path = folder.filePath("taken");
    ASSERT_TRUE(QDir(folder.path()).mkpath("taken/by/a/folder"));
    FileWriter writer;
    std::optional<Result<>> reported;
    QObject receiver;
    writer.write(path, "content", &receiver, [&](const Result<>& written) {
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
        writer.wait();
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(heard);
}

} // namespace
} // namespace morvane
