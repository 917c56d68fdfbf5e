// Proving a downloaded package and laying it out in its stage folder.
#pragma once

#include "base/core/result.h"

#include <QString>

namespace morvane {

// Lower-case hexadecimal, read in pieces of 1 MiB.
Result<QString> sha256_of_file(const QString& path);

// Writes every member below `stage`, which must exist: plain files and folders only, whatever the
// archive claims. A member's drive, root and ".." steps are dropped; a link becomes a file holding
// its target; a file keeps its rwx bits, never setuid, setgid or sticky.
Result<> extract_zip(const QString& package, const QString& stage);

// Deletes the folder with everything in it, ignoring failures.
void remove_tree(const QString& folder);

} // namespace morvane
