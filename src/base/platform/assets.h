// Finds the icons, sounds and defaults that ship with the program, and copies them to the data
// folder.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace morvane {

struct AssetFolders {
    QString data;     // the user's copies, which are looked at first
    QString packaged; // what ships with the program
};

// The data folder, and `assets` beside the executable. Needs no application object.
AssetFolders asset_folders();

inline const QStringList RUNTIME_ASSET_SUBFOLDERS = {"icons", "sounds", "default-chart-panel"};

// Copies every packaged file of the subfolders whose copy is missing or differs, so that an update
// reaches the data folder. Returns the copies made; a file that fails is skipped.
QStringList ensure_runtime_assets(const QStringList& subfolders = RUNTIME_ASSET_SUBFOLDERS,
                                  const AssetFolders& folders = asset_folders());

// The first of the file names that is a non-empty file in an `icons` folder. Every name is tried
// in the data folder before any is tried among the packaged ones.
std::optional<QString> resolve_icon_asset(const QStringList& names,
                                          const AssetFolders& folders = asset_folders());

} // namespace morvane
