// What the busy trader says on its standard output, a line at a time:
//   found KEY VALUE    at the start, for all that it can read back
//   ready              when it has said all that
//   saving KEY VALUE   before a save
//   saved KEY VALUE    once the save is complete
// A key is a kind, such as "drawing", and for most kinds a slash and a name.
#pragma once

#include <QStringList>
#include <cstdio>

namespace morvane::test {

inline void report(const QStringList& words) {
    std::puts(qPrintable(words.join(' ')));
    std::fflush(stdout);
}

} // namespace morvane::test
