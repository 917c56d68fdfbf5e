// The day files that chart loading has recorded as complete.
#pragma once

#include <QSet>
#include <QString>

namespace morvane {
class CandleStore;
}

namespace morvane::test {

class StoredDays {
public:
    // Reads and reports each of them, so it must come before a chart can fetch a lost one again.
    explicit StoredDays(CandleStore& store);

    void report_new_ones();

private:
    CandleStore& _store;
    QSet<QString> _reported;
};

} // namespace morvane::test
