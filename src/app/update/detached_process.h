// Starts a program that outlives this one: in a session of its own, and no child of ours.
#pragma once

#include "base/core/result.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace morvane {

// Names the process that the swap waits for before it touches the install folder.
inline constexpr char WAITS_FOR_VARIABLE[] = "MORVANE_UPDATE_WAITS_FOR";

struct DetachedStart {
    QString program;
    QStringList arguments;
    QString working_folder;
    // Added to this process's environment.
    std::vector<std::pair<QString, QString>> environment;
};

// Fails when the program could not be run.
Result<> start_in_own_session(const DetachedStart& start);

} // namespace morvane
