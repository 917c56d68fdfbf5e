// morvane-update-host: the program that the updater's tests install, replace and restart. Started
// with "--apply-update" it runs the real swap; otherwise it notes in MORVANE_TEST_STARTS that it
// was started, and from where.
#include "app/update/detached_process.h"
#include "app/update/update_runner.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <csignal>

namespace {

std::chrono::milliseconds milliseconds_from(const char* variable,
                                            std::chrono::milliseconds fallback) {
    bool is_number = false;
    const int value = qEnvironmentVariableIntValue(variable, &is_number);
    return is_number ? std::chrono::milliseconds(value) : fallback;
}

// The program that the swap replaced, when it has not exited (an unreaped one has).
bool program_still_runs(qint64 pid) {
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0)
        return false;
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && line.mid(end + 2, 1) != "Z";
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (arguments.size() > 1 && arguments[1] == "--apply-update") {
        morvane::RunnerSetup setup = morvane::RunnerSetup::from_environment();
        setup.pause = milliseconds_from("MORVANE_TEST_PAUSE_MS", setup.pause);
        setup.wait_limit = milliseconds_from("MORVANE_TEST_WAIT_LIMIT_MS", setup.wait_limit);
        bool is_number = false;
        if (const int attempts = qEnvironmentVariableIntValue("MORVANE_TEST_ATTEMPTS", &is_number);
            is_number)
            setup.attempts = attempts;
        return morvane::run_from_cli(arguments.mid(1), setup);
    }
    QString line = QDir::currentPath() + ' ' + arguments.join(' ');
    if (program_still_runs(qEnvironmentVariableIntValue(morvane::WAITS_FOR_VARIABLE)))
        line += " (beside the old program)";
    QFile starts(qEnvironmentVariable("MORVANE_TEST_STARTS"));
    if (starts.open(QIODevice::Append))
        starts.write((line + '\n').toUtf8());
    return 0;
}
