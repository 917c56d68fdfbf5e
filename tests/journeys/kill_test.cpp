// Kills the busy trader at random moments and hears what it finds at its next start. A run has
// KILL_ROUNDS rounds in one home (two by default), each a kill while it starts and one at work;
// for a thousand kills at work:
//   KILL_ROUNDS=50 build/dev/bin/journeys_tests --gtest_filter='Killed.*' --gtest_repeat=20
#include "journeys/child_process.h"
#include "standin/standin.h"
#include "support/sandbox.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

namespace morvane::test {
namespace {

constexpr int LONGEST_WORK_MS = 500;
constexpr int DEFAULT_ROUNDS = 2;
const QStringList KINDS{"drawing", "setting", "file", "day",  "position",
                        "order",   "pending", "mm",   "trace"};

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

// The lines of all runs so far; `busy_trader/report.h` explains them.
class Ledger {
public:
    void begin_run() {
        _found.clear();
        _kinds_saved.clear();
        _is_ready = false;
        _sent_this_run = 0;
    }

    void hear(const QString& line) {
        if (qEnvironmentVariableIsSet("KILL_ECHO"))
            std::fprintf(stderr, "%s\n", qPrintable(line));
        const QString verb = line.section(' ', 0, 0);
        const QString key = line.section(' ', 1, 1);
        const QString value = line.section(' ', 2);
        if (verb == "found") {
            _found[key] = value;
            _count_order(key);
        } else if (verb == "ready") {
            _check_found();
        } else if (verb == "saving") {
            _saving[key] = value;
        } else if (verb == "saved") {
            // Only an order sent in this run may add one; nothing is sent again at the start.
            if (is_order(key) && !_saved.contains(key))
                EXPECT_GT(_sent_this_run, 0) << key.toStdString() << " before anything was sent";
            _count_order(key);
            _saving.remove(key);
            _saved[key] = value;
            _kinds_saved << key.section('/', 0, 0);
        } else if (verb == "sent") {
            ++_sent;
            ++_sent_this_run;
        } else {
            ADD_FAILURE() << line.toStdString();
        }
    }

    bool is_ready() const { return _is_ready; }
    bool has_saved_every_kind() const { return unsaved_kinds().isEmpty(); }
    QStringList unsaved_kinds() const {
        QStringList kinds = KINDS;
        kinds.removeIf([&](const QString& kind) { return _kinds_saved.contains(kind); });
        return kinds;
    }

private:
    // A save that was under way may have taken effect or not, but nothing else may have changed.
    void _check_found() {
        EXPECT_EQ(_found.take("integrity"), "ok");
        for (const auto& [key, value] : _saved.asKeyValueRange()) {
            const QString found = _found.value(key, "gone");
            EXPECT_TRUE(is_same_or_later(value, found) ||
                        is_same_or_later(_saving.value(key, value), found))
                << key.toStdString() << " was " << value.toStdString() << ", found "
                << found.toStdString();
            if (key.startsWith("mm/") && found == "gone")
                EXPECT_EQ(_found.value("position/" + key.section('/', 1)), "closed")
                    << key.toStdString() << " dropped while its position is open";
        }
        EXPECT_THAT(_found.keys("damaged"), testing::IsEmpty());
        for (auto it = _found.begin(); it != _found.end();)
            it = it.value() == "gone" ? _found.erase(it) : std::next(it);
        _saved = _found;
        _saving.clear();
        _is_ready = true;
    }

    // Every order key heard in any run, against every order sent.
    void _count_order(const QString& key) {
        if (!is_order(key))
            return;
        _orders << key;
        EXPECT_LE(_orders.size(), _sent) << key.toStdString() << " is one more than was sent";
    }

    QMap<QString, QString> _found;
    QMap<QString, QString> _saving;
    QMap<QString, QString> _saved;
    QSet<QString> _kinds_saved;
    QSet<QString> _orders;
    int _sent = 0;
    int _sent_this_run = 0;
    bool _is_ready = false;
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
        trader->kill();
        ASSERT_TRUE(trader->ends());
        EXPECT_EQ(trader->exitCode(), SIGKILL) << trader->readAllStandardError().toStdString();
        listen();
    }

    QTemporaryDir home;
    ScopedEnvironment home_variable{"HOME", home.path().toUtf8()};
    standin::StandIn server;
    Ledger ledger;
    std::optional<ChildProcess> trader;
};

TEST_F(Killed, EveryCompletedSaveIsThereAtTheNextStart) {
    qint64 time_to_start = LONGEST_WORK_MS;
    const int first = QRandomGenerator::global()->bounded(KINDS.size());
    for (int round = 0; round < kill_rounds(); ++round) {
        const QString kind = KINDS.at((first + round) % KINDS.size());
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
}

} // namespace
} // namespace morvane::test
