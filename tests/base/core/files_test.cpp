/*
 * Checks the two ways of writing a whole file, with and without waiting for the disk, against the
 * same demands: missing folders are made, the content is replaced entirely, and a failed write
 * leaves the old file as it was.
 */
#include "base/core/files.h"
#include "support/disk_syncs.h"
#include "support/testing.h"

#include <QDir>
#include <QTemporaryDir>

namespace morvane {
namespace {

TEST(Files, AWholeFileReplacesTheOldAndOnlyTheSyncedWriteWaitsForTheDisk) {
    const QTemporaryDir folder;
    const QString path = folder.filePath("deep/er/file.json");
    const QByteArray longer(100'000, 'o');
    const QByteArray shorter = "{\"new\": true}";
    const std::tuple<const char*, Result<> (*)(const QString&, const QByteArray&), bool> cases[] = {
        {"synced", &write_file, true},
        {"unsynced", &write_file_unsynced, false},
    };
    for (const auto& [name, write, waits] : cases) {
        ASSERT_TRUE(succeeded(write(path, longer))) << name;
        // Counted after the long content is stored, so that only the replacement is measured.
        const int before = disk_syncs_on_this_thread();
        ASSERT_TRUE(succeeded(write(path, shorter))) << name;
        EXPECT_EQ(disk_syncs_on_this_thread() > before, waits) << name;
        // Were the file overwritten in place without being cut, the tail of the longer content
        // would still follow.
        EXPECT_EQ(read_file(path), shorter) << name;
        EXPECT_EQ(QDir(folder.filePath("deep/er")).entryList(QDir::Files), QStringList{"file.json"})
            << name;
        // The second case must also start without a file.
        QFile::remove(path);
    }
}

TEST(Files, AnUnsyncedWriteThatCannotBeMadeFailsAndKeepsTheOldFile) {
    const QTemporaryDir folder;
    const QString path = folder.filePath("kept.json");
    ASSERT_TRUE(succeeded(write_file(path, "old")));
    // The file beside it, through which the write goes, cannot be made.
    ASSERT_TRUE(QDir(folder.path()).mkdir("kept.json.tmp"));
    const Result<> written = write_file_unsynced(path, "new");
    ASSERT_FALSE(written);
    EXPECT_THAT(written.error().message.toStdString(), testing::HasSubstr("kept.json"));
    EXPECT_EQ(read_file(path), "old");
}

} // namespace
} // namespace morvane
