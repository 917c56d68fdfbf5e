/*
 * Checks how the program prepares its data folder: closing it to other users, copying packaged
 * assets into it, finding icons and keeping the version file. Each test builds a data and a
 * packaged folder inside a temporary directory, calls one of these functions and looks at the
 * files and the return value.
 */
#include "base/core/files.h"
#include "base/platform/app_info.h"
#include "base/platform/assets.h"
#include "base/platform/data_folder.h"
#include "base/platform/installed_version.h"
#include "support/disk_syncs.h"
#include "support/testing.h"

#include <QDir>
#include <QTemporaryDir>

namespace morvane {
namespace {

using testing::IsEmpty;
using testing::UnorderedElementsAre;

class DataFolder : public testing::Test {
protected:
    QString path(const QString& name) const { return scratch.filePath(name); }
    void put(const QString& name, const QByteArray& content) const {
        ASSERT_TRUE(succeeded(write_file(path(name), content)));
    }

    QTemporaryDir scratch;
    // Its initializer calls path(), which uses scratch, so scratch must stay declared before it.
    AssetFolders folders{.data = path("data"), .packaged = path("packaged")};
};

TEST_F(DataFolder, AnExistingFolderIsClosedToOtherUsers) {
    put("data/settings.json", "{}");
    // Each hex digit of a Qt permission is one class of user. The last two, 5 and 5, let the group
    // and all others read and enter the folder; the mask 0x77 below picks out exactly these two.
    ASSERT_TRUE(QFile::setPermissions(folders.data, QFile::Permissions(0x7755)));

    ASSERT_TRUE(succeeded(ensure_data_dir(folders.data)));
    EXPECT_EQ(QFile::permissions(folders.data).toInt() & 0x77, 0);
    // A regular file where the folder should be is reported as a failure.
    EXPECT_FALSE(ensure_data_dir(path("data/settings.json")));
}

TEST_F(DataFolder, AssetsAreCopiedWhereMissingOrChanged) {
    put("packaged/icons/new.svg", "new");
    put("packaged/icons/same.svg", "same");
    put("data/icons/same.svg", "same");
    put("packaged/sounds/changed.wav", "version 2");
    put("data/sounds/changed.wav", "version 1");
    put("packaged/other/unlisted.txt", "unlisted");
    put("packaged/icons/blocked.svg", "blocked");
    // Writing a file below it turns blocked.svg into a folder, so this asset cannot be copied. It
    // must be left out of the returned list without stopping the others.
    put("data/icons/blocked.svg/a folder is in the way", "");

    const int syncs = disk_syncs_on_this_thread();
    EXPECT_THAT(ensure_runtime_assets(RUNTIME_ASSET_SUBFOLDERS, folders),
                UnorderedElementsAre(path("data/icons/new.svg"), path("data/sounds/changed.wav")));
    EXPECT_EQ(read_file(path("data/sounds/changed.wav")), QByteArray("version 2"));
    EXPECT_EQ(disk_syncs_on_this_thread(), syncs) << "the first start waited for the disk";
    // A second run finds everything up to date and copies nothing.
    EXPECT_THAT(ensure_runtime_assets(RUNTIME_ASSET_SUBFOLDERS, folders), IsEmpty());
}

TEST_F(DataFolder, AnyIconInTheDataFolderBeatsThePackagedOnes) {
    put("packaged/icons/first.svg", "x");
    put("packaged/icons/empty.svg", "x");
    put("data/icons/second.svg", "x");
    put("data/icons/empty.svg", "");

    // All names are tried in the data folder before any in the packaged one, so second.svg wins
    // though first.svg is named earlier.
    EXPECT_EQ(resolve_icon_asset({"first.svg", "second.svg"}, folders),
              path("data/icons/second.svg"));
    // An empty name is skipped, and so is the empty file in the data folder. Among the packaged
    // icons the order of the names counts again.
    EXPECT_EQ(resolve_icon_asset({"", "empty.svg", "first.svg"}, folders),
              path("packaged/icons/empty.svg"));
    EXPECT_EQ(resolve_icon_asset({"", "missing.svg"}, folders), std::nullopt);
    EXPECT_TRUE(resolve_icon_asset({"close.svg"})) << "the real assets lie beside the executable";
}

TEST_F(DataFolder, TheVersionFileFollowsTheRunningProgram) {
    const QString file = path("data/installed_version.txt");
    ASSERT_TRUE(succeeded(set_installed_version(" 9.9.9\n", file)));
    // A blank version counts as a success but leaves the stored one alone.
    ASSERT_TRUE(succeeded(set_installed_version("  ", file)));
    EXPECT_EQ(read_file(file), QByteArray("9.9.9"));

    // The file says 9.9.9, but the running program's version is returned and written over it.
    EXPECT_EQ(get_current_version(file), APP_VERSION);
    EXPECT_EQ(read_file(file), APP_VERSION.toUtf8());

    // Nothing can be created below a regular file, so writing fails here, while reading the
    // version must still give an answer.
    const QString unwritable = file + "/below a file";
    EXPECT_FALSE(set_installed_version("1.0", unwritable));
    EXPECT_EQ(get_current_version(unwritable), APP_VERSION);
}

} // namespace
} // namespace morvane
