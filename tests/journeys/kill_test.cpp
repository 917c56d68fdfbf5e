// Kills the busy trader at random moments and hears what it finds at its next start. A run has five
// kills at work, in one home; for a hundred:
//   build/dev/bin/journeys_tests --gtest_filter='Killed.*' --gtest_repeat=20
#include "journeys/child_process.h"
#include "standin/standin.h"
#include "support/sandbox.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

namespace morvane::test {
namespace {

constexpr int LONGEST_WORK_MS = 500;
const QSet<QString> KINDS{"drawing", "setting", "file", "day", "position"};

// The lines of all runs so far; `busy_trader/report.h` explains them.
class Ledger {
public:
    void begin_run() {
        _found.clear();
        _kinds_saved.clear();
        _is_ready = false;
    }

    void hear(const QString& line) {
        const QString verb = line.section(' ', 0, 0);
        const QString key = line.section(' ', 1, 1);
        const QString value = line.section(' ', 2);
        if (verb == "found") {
            _found[key] = value;
        } else if (verb == "ready") {
            _check_found();
        } else if (verb == "saving") {
            _saving[key] = value;
        } else if (verb == "saved") {
            _saving.remove(key);
            _saved[key] = value;
            _kinds_saved << key.section('/', 0, 0);
        } else {
            ADD_FAILURE() << line.toStdString();
        }
    }

    bool is_ready() const { return _is_ready; }
    bool has_saved_every_kind() const { return _kinds_saved == KINDS; }

private:
    // A save that was under way may have taken effect or not, but nothing else may have changed.
    void _check_found() {
        EXPECT_EQ(_found.take("integrity"), "ok");
        for (const auto& [key, value] : _saved.asKeyValueRange()) {
            EXPECT_THAT(_found.value(key), testing::AnyOf(value, _saving.value(key, value)))
                << key.toStdString();
        }
        EXPECT_THAT(_found.keys("damaged"), testing::IsEmpty());
        _saved = _found;
        _saving.clear();
        _is_ready = true;
    }

    QMap<QString, QString> _found;
    QMap<QString, QString> _saving;
    QMap<QString, QString> _saved;
    QSet<QString> _kinds_saved;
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
    for (const QString& kind : KINDS) {
        SCOPED_TRACE(kind.toStdString());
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
