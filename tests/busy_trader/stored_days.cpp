/*
 * Tells which days of history are stored whole. On construction it loads the file of each day that
 * the database marks complete and reports it as found, complete or damaged; later calls of
 * report_new_ones go by the database alone and report as saved the days that are not yet in
 * _reported.
 */
#include "busy_trader/stored_days.h"

#include "base/platform/data_folder.h"
#include "busy_trader/report.h"
#include "data/storage/candle_store.h"
#include "data/storage/database.h"
#include "data/storage/history_file_store.h"

namespace morvane::test {
namespace {

struct Day {
    PairKey pair;
    EpochSeconds start;

    QString key() const {
        return QString("day/%1/%2/%3").arg(pair.symbol, pair.timeframe).arg(start);
    }
};

std::vector<Day> complete_days(CandleStore& store) {
    const auto read_days = [](Sql& sql) {
        return sql.rows(
            "SELECT symbol, tf, day_start FROM history_day_status WHERE status = 'complete'",
            [](const SqlRow& row) { return Day{{row.text(0), row.text(1)}, row.int64(2)}; });
    };
    return store.database().read(read_days).value();
}

} // namespace

StoredDays::StoredDays(CandleStore& store) : _store(store) {
    const auto files = HistoryFileStore::open(store.db_path(), data_path("cache/hist")).value();
    for (const Day& day : complete_days(store)) {
        // A day that is marked complete but loads as empty contradicts its mark.
        const bool loads = !files->load_day_if_complete(day.pair, day.start).value().empty();
        report({"found", day.key(), loads ? "complete" : "damaged"});
        _reported << day.key();
    }
}

void StoredDays::report_new_ones() {
    for (const Day& day : complete_days(_store)) {
        // Damaged days were noted at the start as well, so they are not announced as saved here.
        if (!_reported.contains(day.key()))
            report({"saved", day.key(), "complete"});
        _reported << day.key();
    }
}

} // namespace morvane::test
