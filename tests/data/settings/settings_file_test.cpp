#include "base/core/files.h"
#include "data/settings/settings_file.h"
#include "support/full_disk.h"
#include "support/testing.h"

#include <QDir>
#include <QTemporaryDir>

namespace morvane {
namespace {

class SettingsFileTest : public testing::Test {
protected:
    QTemporaryDir scratch;
    QString path = scratch.filePath("data/settings.json");
    SettingsFile file{path};
};

TEST_F(SettingsFileTest, AMissingOrBrokenFileReadsAsDefaultsAndIsMendedByAWrite) {
    EXPECT_EQ(file.get_theme_mode(), ThemeMode::Dark);
    ASSERT_TRUE(succeeded(file.set_theme_mode(ThemeMode::Light)));

    for (const char* content : {"", R"({"theme": "lig)", R"(["light"])", R"({"theme": {}})"}) {
        ASSERT_TRUE(succeeded(write_file(path, content)));
        EXPECT_EQ(file.get_theme_mode(), ThemeMode::Dark) << content;
        EXPECT_EQ(file.get_last_notified_update_version(), "") << content;
        ASSERT_TRUE(succeeded(file.set_theme_mode(ThemeMode::Light)));
        EXPECT_EQ(SettingsFile(path).get_theme_mode(), ThemeMode::Light) << content;
    }
}

TEST_F(SettingsFileTest, AWriteKeepsTheOtherKeysInTheirOrder) {
    ASSERT_TRUE(succeeded(write_file(path, R"({"zoom": 1.0, "theme": " Light "})")));
    ASSERT_TRUE(succeeded(file.set_last_notified_update_version(" 1.2.0 ")));

    EXPECT_EQ(file.get_theme_mode(), ThemeMode::Light);
    EXPECT_EQ(file.get_last_notified_update_version(), "1.2.0");
    EXPECT_EQ(read_file(path).value(), R"({
  "zoom": 1.0,
  "theme": " Light ",
  "last_notified_update_version": "1.2.0"
})");
}

TEST_F(SettingsFileTest, AFailedWriteIsReported) {
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_FALSE(file.set_theme_mode(ThemeMode::Light));
    EXPECT_EQ(file.get_theme_mode(), ThemeMode::Dark);
}

TEST_F(SettingsFileTest, AFullDiskLeavesTheOldFileWhole) {
    const QByteArray before = R"({"theme": "light", "window": ")" + QByteArray(5000, 'x') + R"("})";
    ASSERT_TRUE(succeeded(write_file(path, before)));
    {
        const FullDisk full(100);
        EXPECT_FALSE(file.set_last_notified_update_version("1.2.0"));
    }
    EXPECT_EQ(read_file(path).value(), before);
    EXPECT_EQ(QDir(scratch.filePath("data")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"settings.json"});
}

} // namespace
} // namespace morvane
