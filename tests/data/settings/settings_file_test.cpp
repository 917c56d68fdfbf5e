/*
 * Checks a JSON settings file whose reads answer at once while its writes run on the thread of a
 * FileWriter. A set changes what the next read returns, queues the change of the file and reports
 * the outcome to a callback. The tests compare the file's exact text, and also cover broken
 * content, a held disk and writes that fail.
 */
#include "base/core/files.h"
#include "base/core/json.h"
#include "data/settings/settings_file.h"
#include "support/disk_syncs.h"
#include "support/full_disk.h"
#include "support/testing.h"

#include <QDir>
#include <QTemporaryDir>

#include <latch>
#include <memory>
#include <optional>

namespace morvane {
namespace {

class SettingsFileTest : public testing::Test {
protected:
    // Sets through `set`, and returns how the save went once it has been heard.
    template <class Set>
    Result<> saved(Set set) {
        // Empty until the callback has run, which tells a save that is still under way from one
        // that was heard and failed.
        std::optional<Result<>> heard;
        set(&receiver, [&](const Result<>& result) { heard = result; });
        if (!wait_until([&] { return heard.has_value(); }))
            return fail("the save was never heard");
        return *heard;
    }
    Result<> saved_theme(ThemeMode mode) {
        return saved([&](QObject* to, FileWriter::Done done) {
            file.set_theme_mode(mode, to, std::move(done));
        });
    }
    Result<> saved_version(const QString& version) {
        return saved([&](QObject* to, FileWriter::Done done) {
            file.set_last_notified_update_version(version, to, std::move(done));
        });
    }

    QTemporaryDir scratch;
    // The data folder does not exist at first, so the first save has to create it.
    QString path = scratch.filePath("data/settings.json");
    QObject receiver;
    FileWriter writer;
    // Takes the writer and the path, so both have to be declared above it.
    SettingsFile file{writer, path};
};

TEST_F(SettingsFileTest, AMissingOrBrokenFileReadsAsDefaultsAndIsMendedByAWrite) {
    EXPECT_EQ(file.get_theme_mode(), ThemeMode::Dark);
    EXPECT_EQ(stored_theme_mode(path), ThemeMode::Dark);
    ASSERT_TRUE(succeeded(saved_theme(ThemeMode::Light)));

    // In turn: an empty file, JSON that is cut off, an array where an object is expected, and a
    // theme that is not text. Each one reads as the defaults, and the next save still succeeds.
    for (const char* content : {"", R"({"theme": "lig)", R"(["light"])", R"({"theme": {}})"}) {
        ASSERT_TRUE(succeeded(write_file(path, content)));
        EXPECT_EQ(file.get_theme_mode(), ThemeMode::Dark) << content;
        EXPECT_EQ(file.get_last_notified_update_version(), "") << content;
        ASSERT_TRUE(succeeded(saved_theme(ThemeMode::Light)));
        EXPECT_EQ(stored_theme_mode(path), ThemeMode::Light) << content;
    }
}

TEST_F(SettingsFileTest, AWriteKeepsTheOtherKeysInTheirOrder) {
    // Reading trims the theme and ignores its case, but saving another key leaves " Light " as it
    // was stored. The version is trimmed before it is written, a new key goes last, and 1.0 is not
    // shortened to 1.
    ASSERT_TRUE(succeeded(write_file(path, R"({"zoom": 1.0, "theme": " Light "})")));
    ASSERT_TRUE(succeeded(saved_version(" 1.2.0 ")));

    EXPECT_EQ(file.get_theme_mode(), ThemeMode::Light);
    EXPECT_EQ(file.get_last_notified_update_version(), "1.2.0");
    EXPECT_EQ(read_file(path).value(), R"({
  "zoom": 1.0,
  "theme": " Light ",
  "last_notified_update_version": "1.2.0"
})");
}

// The disk is slow: the writer's thread is held while the settings change, and while a second
// writer of the file adds a key of its own.
TEST_F(SettingsFileTest, ASetWaitsForNoDiskAndSetsOfTheFileNeverUndoEachOther) {
    ASSERT_TRUE(succeeded(write_file(path, R"({"zoom": 1.0})")));
    // Shared with the queued job, so that the latch lives for as long as the job that waits on it.
    const auto disk = std::make_shared<std::latch>(1);
    // Occupies the writer's thread, so the four changes below queue up behind it and the file
    // stays untouched until the count goes down.
    writer.run([disk] { disk->wait(); });
    const int syncs = disk_syncs_on_this_thread();

    QStringList heard;
    const auto hear = [&](const char* what) {
        return [&heard, what](const Result<>& result) {
            heard << QString("%1 %2").arg(what, result ? "saved" : "failed");
        };
    };
    file.set_theme_mode(ThemeMode::Light, &receiver, hear("theme"));
    file.set_last_notified_update_version("2.0.0", &receiver, hear("version"));
    // Gets the content as the changes queued before it left it, so it adds its key to that
    // content. This is why "window" ends up after the theme and the version.
    const auto add_window = [](const QByteArray& content) {
        Json values = parse_json(content).value();
        values["window"] = "max";
        return json_bytes(values, 2);
    };
    writer.change(path, add_window, &receiver, hear("other"));
    file.set_theme_mode(ThemeMode::Dark, &receiver, hear("theme again"));

    EXPECT_EQ(disk_syncs_on_this_thread(), syncs) << "no set waits for the disk";
    EXPECT_EQ(read_file(path).value(), R"({"zoom": 1.0})");
    EXPECT_EQ(file.get_theme_mode(), ThemeMode::Dark) << "a read sees what was set";
    EXPECT_EQ(file.get_last_notified_update_version(), "2.0.0");

    // Everything above had to be checked while the disk was held; from here on the queued changes
    // reach the file in the order they were made.
    disk->count_down();
    writer.wait();
    // What a start reads.
    EXPECT_EQ(stored_theme_mode(path), ThemeMode::Dark);
    EXPECT_EQ(SettingsFile(writer, path).get_last_notified_update_version(), "2.0.0");
    EXPECT_EQ(read_file(path).value(), R"({
  "zoom": 1.0,
  "theme": "dark",
  "last_notified_update_version": "2.0.0",
  "window": "max"
})");
    // The writer being done does not mean that the callbacks have run on this thread, so they are
    // waited for separately.
    ASSERT_TRUE(wait_until([&] { return heard.size() == 4; }));
    EXPECT_EQ(heard,
              (QStringList{"theme saved", "version saved", "other saved", "theme again saved"}));
}

TEST_F(SettingsFileTest, AFailedWriteIsReportedAndLeavesTheStoredValue) {
    // A folder stands where the file should be, so the write cannot succeed.
    ASSERT_TRUE(QDir().mkpath(path));
    const Result<> result = saved_theme(ThemeMode::Light);
    ASSERT_FALSE(result);
    EXPECT_THAT(result.error().message.toStdString(), testing::HasSubstr("settings.json"));
    // The light theme was readable while its save was queued; once that save has failed, the read
    // falls back to what the path yields, which is the default.
    EXPECT_EQ(file.get_theme_mode(), ThemeMode::Dark);
}

TEST_F(SettingsFileTest, AFullDiskLeavesTheOldFileWhole) {
    // The long filler makes a file that was written only in part easy to tell from the whole one.
    const QByteArray before = R"({"theme": "light", "window": ")" + QByteArray(5000, 'x') + R"("})";
    ASSERT_TRUE(succeeded(write_file(path, before)));
    {
        // Lasts to the end of the block, so the file is compared only after the disk has room
        // again.
        const FullDisk full(100);
        EXPECT_FALSE(saved_version("1.2.0"));
    }
    EXPECT_EQ(read_file(path).value(), before);
    // Hidden files are listed too, so a temporary file left behind by the failed save would show
    // up here.
    EXPECT_EQ(QDir(scratch.filePath("data")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"settings.json"});
}

} // namespace
} // namespace morvane
