#include "app/update/detached_process.h"

#include <QFile>
#include <QProcessEnvironment>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace morvane {
namespace {

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

Result<> start_in_own_session(const DetachedStart& start) {
    // All is prepared before the fork: the child may only make calls that are safe there.
    std::vector<std::string> arguments{QFile::encodeName(start.program).toStdString()};
    for (const QString& argument : start.arguments)
        arguments.push_back(argument.toStdString());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : start.environment)
        environment.insert(name, value);
    std::vector<std::string> variables;
    for (const QString& entry : environment.toStringList())
        variables.push_back(entry.toStdString());
    const std::string folder = QFile::encodeName(start.working_folder).toStdString();
    std::vector<char*> argv = pointers_to(arguments);
    std::vector<char*> envp = pointers_to(variables);

    // The grandchild reports a failed exec through the pipe; it closes unread on success.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return fail(QString("Cannot start %1: %2").arg(start.program, std::strerror(errno)));
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return fail(QString("Cannot start %1: %2").arg(start.program, std::strerror(errno)));
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0)
            ::_exit(grandchild < 0 ? 1 : 0);
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
            const int error = errno;
            [[maybe_unused]] const auto written = ::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        ::execve(argv[0], argv.data(), envp.data());
        const int error = errno;
        [[maybe_unused]] const auto written = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got > 0)
        return fail(QString("Cannot start %1: %2").arg(start.program, std::strerror(error)));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return fail(QString("Cannot start %1").arg(start.program));
    return {};
}

} // namespace morvane
