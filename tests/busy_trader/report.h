// What the busy trader says on its standard output, a line at a time:
//   found KEY VALUE    at the start, for all that it can read back
//   ready              when it has said all that
//   saving KEY VALUE   before a save
//   saved KEY VALUE    once the save is complete, as the store shows it
//   sent order STOP    before an order goes to order entry, with the stop that it carries
//   origin KEY STOP    once for each order in the book, with the stop that it was sent with
//   confirmed KEY VALUE  when the program tells the trader that an order, close or cancel is done
//   refused order      when it tells the trader that an order was not carried out
//   damaged KEY WHY    for a record that contradicts another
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
