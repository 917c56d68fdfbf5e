// Kills the busy trader at random moments and hears what it finds at its next start. A run has
// KILL_ROUNDS rounds in one home (two by default), each a kill while it starts or recovers from
// the last kill and one at work; for a thousand kills, 500 of them at work:
//   KILL_ROUNDS=50 build/dev/bin/journeys_tests --gtest_filter='Killed.*' --gtest_repeat=10
// After each run a "[kills]" line counts the kills of the process so far by the moment they hit.
#include "journeys/child_process.h"
#include "standin/standin.h"
#include "support/sandbox.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

namespace morvane::test {
namespace {

constexpr int LONGEST_WORK_MS = 500;
constexpr int DEFAULT_ROUNDS = 2;
// Stops are sent as the chart has them and kept as the symbol's digits round them.
constexpr double STOP_TOLERANCE = 0.015;
// What each round favours, so that a kill is likely to hit a save of it.
const QStringList FAVOURITE_KINDS{"drawing",  "setting", "file",    "theme", "alert", "day",
                                  "position", "order",   "pending", "mm",    "trace"};
// What a round saves before its kill at work: trade history comes with the trades.
const QStringList KINDS = FAVOURITE_KINDS + QStringList{"deal"};

int kill_rounds() {
    bool ok = false;
    const int rounds = qEnvironmentVariableIntValue("KILL_ROUNDS", &ok);
    return ok && rounds > 0 ? rounds : DEFAULT_ROUNDS;
}

// A value that a stored record may have moved on to by itself: a position closes at its level, a
// pending order fills, and the money management of a closed position is dropped.
bool is_same_or_later(const QString& value, const QString& found) {
    static const QMap<QString, QString> NEXT{
        {"open", "closed"}, {"placed", "filled"}, {"kept", "gone"}, {"cancelled", "gone"}};
    return found == value || NEXT.value(value) == found;
}

// Market orders and pending orders: each is a new ticket in the book, and only one that was sent.
bool is_order(const QString& key) {
    const QString kind = key.section('/', 0, 0);
    return kind == "order" || kind == "pending";
}

// Every kill of all the runs of this process, by the moment that it hit.
struct Kills {
    int starting = 0;
    int starting_with_store = 0;
    int recovering = 0;
    int recovering_with_store = 0;
    int at_work = 0;
    int at_work_saving = 0;
    int at_work_order_in_flight = 0;
    int confirmations = 0;
    // The starts heard to the end, each checked against all that came before it.
    int checks = 0;
    int failed_checks = 0;
    // What those starts were checked to have kept, by kind.
    QMap<QString, int> saves_checked;

    void print() const {
        std::printf("[kills] %d: %d while starting (%d with the store open), %d while recovering "
                    "(%d with the store open), %d at work (%d in a save, %d with an order in "
                    "flight); %d confirmations heard; %d starts checked, %d failed\n",
                    starting + recovering + at_work, starting, starting_with_store, recovering,
                    recovering_with_store, at_work, at_work_saving, at_work_order_in_flight,
                    confirmations, checks, failed_checks);
        QStringList kinds;
        for (const auto& [kind, count] : saves_checked.asKeyValueRange())
            kinds << QString("%1 %2").arg(kind).arg(count);
        std::printf("[kills] saves checked: %s\n", qPrintable(kinds.join(", ")));
        std::fflush(stdout);
    }
};
Kills kills;

// The lines of all runs so far; `busy_trader/report.h` explains them.
class Ledger {
public:
    void begin_run() {
        _found.clear();
        _kinds_saved.clear();
        _is_ready = false;
        _has_heard = false;
    }

    void hear(const QString& line) {
        _lines << line;
        if (qEnvironmentVariableIsSet("KILL_ECHO"))
            std::fprintf(stderr, "%s\n", qPrintable(line));
        _has_heard = true;
        const QString verb = line.section(' ', 0, 0);
        const QString key = line.section(' ', 1, 1);
        const QString value = line.section(' ', 2);
        if (verb == "found") {
            _found[key] = value;
            if (key == "integrity")
                EXPECT_EQ(value, "ok");
        } else if (verb == "ready") {
            _check_found();
        } else if (verb == "saving") {
            _saving[key] = value;
            _under_way << key;
        } else if (verb == "saved") {
            _under_way.remove(key);
            if (is_order(key) && !_orders.contains(key)) {
                _orders << key;
                EXPECT_LE(_new_orders().size(), _sent)
                    << key.toStdString() << " is one more than was sent";
            }
            _saving.remove(key);
            _saved[key] = value;
            _kinds_saved << key.section('/', 0, 0);
        } else if (verb == "confirmed") {
            _confirmed[key] = value;
            if (is_order(key) && (value == "market" || value == "placed"))
                _confirmed_orders << key;
            ++_confirmations;
        } else if (verb == "sent") {
            ++_sent;
            _sent_stops << value.toDouble();
        } else if (verb == "origin") {
            _origins[key] = value.toDouble();
        } else if (verb == "refused") {
            ++_refused;
        } else {
            ADD_FAILURE() << line.toStdString();
        }
    }

    bool is_ready() const { return _is_ready; }
    // Whether the program has said anything in this run: then it had opened and checked its store.
    bool has_heard() const { return _has_heard; }
    // A save that had begun and not been seen to end: of a drawing, a setting, a file, the theme
    // or an alert, which each ends before the next of its kind begins, or a close or cancel that
    // the store did not show yet.
    bool is_saving() const { return !_under_way.isEmpty(); }
    // Orders sent that no answer has come for yet.
    int orders_in_flight() const {
        return std::max(0, _sent - _refused - static_cast<int>(_confirmed_orders.size()));
    }
    int confirmations() const { return _confirmations; }
    // Everything heard in this home, and what the programs wrote to their standard error.
    QStringList& lines() { return _lines; }
    bool has_saved_every_kind() const { return unsaved_kinds().isEmpty(); }
    QStringList unsaved_kinds() const {
        QStringList kinds = KINDS;
        kinds.removeIf([&](const QString& kind) { return _kinds_saved.contains(kind); });
        return kinds;
    }

private:
    // A save that was under way may have taken effect or not, but nothing else may have changed;
    // what the program had told the trader it had done counts as saved, whether or not the
    // trader had yet read it from the store.
    void _check_found() {
        const int failures_before = failure_count();
        _check_found_against_saves();
        ++kills.checks;
        kills.failed_checks += failure_count() > failures_before ? 1 : 0;
    }

    static int failure_count() {
        return testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    }

    void _check_found_against_saves() {
        EXPECT_EQ(_found.take("integrity"), "ok");
        const auto expect_kept = [&](const QString& key, const QString& value, const char* how) {
            ++kills.saves_checked[key.section('/', 0, 0)];
            const QString found = _found.value(key, "gone");
            EXPECT_TRUE(is_same_or_later(value, found) ||
                        is_same_or_later(_saving.value(key, value), found))
                << key.toStdString() << " was " << how << " " << value.toStdString() << ", found "
                << found.toStdString();
        };
        for (const auto& [key, value] : _saved.asKeyValueRange()) {
            expect_kept(key, value, "saved");
            if (key.startsWith("mm/") && _found.value(key, "gone") == "gone")
                EXPECT_EQ(_found.value("position/" + key.section('/', 1)), "closed")
                    << key.toStdString() << " dropped while its position is open";
        }
        for (const auto& [key, value] : _confirmed.asKeyValueRange())
            expect_kept(key, value, "confirmed");
        for (const auto& [key, value] : _found.asKeyValueRange())
            if ((key.startsWith("drawing/") || key.startsWith("alert/")) && !_saved.contains(key) &&
                !_saving.contains(key))
                ADD_FAILURE() << key.toStdString() << " was never saved";
        EXPECT_THAT(_found.keys("damaged"), testing::IsEmpty());
        _check_orders();
        for (auto it = _found.begin(); it != _found.end();)
            it = it.value() == "gone" ? _found.erase(it) : std::next(it);
        _saved = _found;
        _saving.clear();
        _under_way.clear();
        _confirmed.clear();
        _is_ready = true;
    }

    // What the engine holds now that it did not at the last start, against what was sent since:
    // each order that nobody was told of is one that was in flight at a kill.
    void _check_orders() {
        for (const QString& key : _found.keys())
            if (is_order(key))
                _orders << key;
        const QSet<QString> fresh = _new_orders();
        EXPECT_LE(fresh.size(), _sent) << "orders since the last start: "
                                       << QStringList(fresh.values()).join(' ').toStdString();
        const QSet<QString> untold = fresh - _confirmed_orders;
        EXPECT_LE(untold.size(), orders_in_flight())
            << "orders that nobody was told of: "
            << QStringList(untold.values()).join(' ').toStdString() << "; " << _sent << " sent, "
            << _refused << " refused, " << _confirmed_orders.size() << " confirmed";
        // Each of those is one of the sends that no answer came for, with that send's stop.
        QList<double> unanswered = _sent_stops;
        const auto take = [&](const QString& key) {
            const auto stop = _origins.find(key);
            const auto sent = std::ranges::find_if(unanswered, [&](double sent_stop) {
                return stop != _origins.end() && std::abs(*stop - sent_stop) < STOP_TOLERANCE;
            });
            return sent != unanswered.end() && (unanswered.erase(sent), true);
        };
        for (const QString& key : _confirmed_orders)
            std::ignore = take(key);
        for (const QString& key : untold)
            EXPECT_TRUE(take(key)) << key.toStdString() << " with stop " << _origins.value(key)
                                   << " is none of the orders sent since the last start";
        _known_orders = _orders;
        _sent_stops.clear();
        _sent = 0;
        _refused = 0;
        _confirmed_orders.clear();
    }

    QSet<QString> _new_orders() const { return _orders - _known_orders; }

    QMap<QString, QString> _found;
    QMap<QString, QString> _saving;
    QSet<QString> _under_way;
    QMap<QString, QString> _saved;
    QMap<QString, QString> _confirmed;
    QSet<QString> _kinds_saved;
    // Order keys: every one heard, and those that the last start found.
    QSet<QString> _orders;
    QSet<QString> _known_orders;
    QMap<QString, double> _origins; // The stop that each order was placed with.
    // Since the last start that was heard to the end.
    int _sent = 0;
    QList<double> _sent_stops;
    int _refused = 0;
    QSet<QString> _confirmed_orders;
    int _confirmations = 0;
    bool _is_ready = false;
    bool _has_heard = false;
    QStringList _lines;
};

class Killed : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(succeeded(server.start())); }

    void start(const QString& favourite_kind = {}) {
        ledger.begin_run();
        trader.emplace(built_program("morvane-busy-trader"),
                       QStringList{server.base_url(), server.token(), favourite_kind});
    }

    void listen() {
        while (trader->canReadLine())
            ledger.hear(trader->readLine().trimmed());
    }

    testing::AssertionResult runs_until(bool (Ledger::*condition)() const) {
        std::ignore = wait_until(
            [&] {
                listen();
                return (ledger.*condition)() || trader->has_ended();
            },
            PATIENCE);
        return testing::AssertionResult((ledger.*condition)())
               << "unsaved: " << ledger.unsaved_kinds().join(' ').toStdString() << "\n"
               << trader->readAllStandardError().toStdString();
    }

    void kill_within(qint64 milliseconds) {
        QTest::qWait(static_cast<int>(QRandomGenerator::global()->bounded(milliseconds + 1)));
        listen();
        _count_kill();
        trader->kill();
        ASSERT_TRUE(trader->ends());
        EXPECT_EQ(trader->exitCode(), SIGKILL);
        listen();
        ledger.lines() << "killed; its standard error:" << trader->readAllStandardError();
    }

    void _count_kill() {
        const bool with_store = ledger.has_heard();
        if (ledger.is_ready()) {
            ++kills.at_work;
            kills.at_work_saving += ledger.is_saving() ? 1 : 0;
            kills.at_work_order_in_flight += ledger.orders_in_flight() > 0 ? 1 : 0;
        } else if (!std::exchange(_has_started, true)) {
            ++kills.starting;
            kills.starting_with_store += with_store ? 1 : 0;
        } else {
            ++kills.recovering;
            kills.recovering_with_store += with_store ? 1 : 0;
        }
    }

    // A failed run keeps its home, with all that was heard in it, for a look afterwards.
    void TearDown() override {
        kills.confirmations += ledger.confirmations();
        kills.print();
        if (!HasFailure())
            return;
        home.setAutoRemove(false);
        QFile file(home.filePath("heard.txt"));
        if (file.open(QIODevice::WriteOnly))
            file.write(ledger.lines().join('\n').toUtf8());
        std::printf("[kills] the failed run's home is kept: %s\n", qPrintable(home.path()));
    }

    bool _has_started = false;
    QTemporaryDir home;
    ScopedEnvironment home_variable{"HOME", home.path().toUtf8()};
    standin::StandIn server;
    Ledger ledger;
    std::optional<ChildProcess> trader;
};

TEST_F(Killed, EveryCompletedSaveIsThereAtTheNextStart) {
    qint64 time_to_start = LONGEST_WORK_MS;
    const int first = QRandomGenerator::global()->bounded(FAVOURITE_KINDS.size());
    for (int round = 0; round < kill_rounds(); ++round) {
        const QString kind = FAVOURITE_KINDS.at((first + round) % FAVOURITE_KINDS.size());
        SCOPED_TRACE(QString("round %1, %2").arg(round).arg(kind).toStdString());
        // First a kill while it creates the store, or recovers it from the last kill.
        start();
        kill_within(time_to_start);

        QElapsedTimer since_start;
        since_start.start();
        start(kind);
        ASSERT_TRUE(runs_until(&Ledger::is_ready));
        time_to_start = since_start.elapsed();
        ASSERT_TRUE(runs_until(&Ledger::has_saved_every_kind));
        kill_within(LONGEST_WORK_MS);
    }
    start();
    EXPECT_TRUE(runs_until(&Ledger::is_ready));
    EXPECT_GT(ledger.confirmations(), 0) << "the program told the trader of nothing it did";
}

} // namespace
} // namespace morvane::test
