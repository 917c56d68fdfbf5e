// A program that a test starts. It ends with the test, however that ends.
#pragma once

#include "journeys/patience.h"
#include "support/testing.h"

#include <QCoreApplication>
#include <QProcess>
#include <csignal>
#include <sys/prctl.h>

namespace morvane::test {

inline QString built_program(const QString& name) {
    return QCoreApplication::applicationDirPath() + '/' + name;
}

// It inherits the test's environment. Waiting runs the event loop, on which the stand-in serves.
class ChildProcess : public QProcess {
public:
    ChildProcess(const QString& program, const QStringList& arguments = {}) {
        setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        start(program, arguments);
        EXPECT_TRUE(waitForStarted(-1)) << "cannot start " << program.toStdString();
    }

    ~ChildProcess() override {
        terminate();
        waitForFinished(-1);
    }

    bool has_ended() const { return state() == NotRunning; }
    [[nodiscard]] bool ends() {
        return wait_until([this] { return has_ended(); }, PATIENCE);
    }

    // Empty when the program ends without another one.
    QString next_line() {
        std::ignore = wait_until([this] { return canReadLine() || has_ended(); }, PATIENCE);
        return canReadLine() ? QString(readLine().trimmed()) : QString();
    }
};

} // namespace morvane::test
