// The swap, run by a second copy of the program started with "--apply-update STAGE INSTALL
// VERSION" once the first has been asked to quit. It waits for that one to exit, puts the staged
// tree in place of the installed one as a whole or not at all, and starts the program again.
#pragma once

#include "base/core/result.h"
#include "base/core/time_units.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace morvane {

struct RunnerSetup {
    QString data_folder;
    // The process that must have exited before anything is touched.
    std::optional<qint64> waits_for;
    Millis wait_limit = 120s;
    int attempts = 80;
    Millis pause = 250ms;
    // The file name, in the install folder, of the program to start afterwards.
    QString program_name;

    // The data folder, the process named by the launcher and this executable's name.
    static RunnerSetup from_environment();
};

// 0 after a complete swap, 1 when it failed or the program did not exit, 2 for bad arguments.
int run_from_cli(const QStringList& arguments,
                 const RunnerSetup& setup = RunnerSetup::from_environment());

// One attempt. The stage's layouts: `exe_folder` goes to the install folder and `data_folder` to
// the data folder, its files among those already there; any other stage goes whole over the
// install folder. A lone top folder is looked into. On failure every destination is as it was.
Result<> apply_update(const QString& stage, const QString& install_folder,
                      const QString& data_folder);

} // namespace morvane
