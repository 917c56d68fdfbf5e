/*
 * Turns QtKeychain's asynchronous jobs into calls that wait. `make_job` prepares a job for one
 * entry, and `run_to_end` starts it and runs a local event loop until it finishes or the time is
 * up. `write` fills the job before that, `read` takes the text out after it. Who frees the job
 * depends on how the wait ended.
 */
#include "base/platform/desktop_keyring.h"

#include "base/platform/app_info.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <chrono>
#include <memory>

namespace morvane {
namespace {

// Long enough to type a password into the keyring's own prompt.
constexpr std::chrono::minutes ANSWER_TIMEOUT{2};

template <typename Job>
std::unique_ptr<Job> make_job(const QString& entry) {
    auto job = std::make_unique<Job>(APP_NAME);
    // The error and the text are read after the job has finished, so it must not delete itself
    // then; the unique_ptr frees it.
    job->setAutoDelete(false);
    job->setKey(entry);
    return job;
}

template <typename Job>
Result<> run_to_end(std::unique_ptr<Job>& job) {
    // `quit` leaves the loop with 0, so another code marks a wait that ended without an answer.
    constexpr int timed_out = 1;
    QEventLoop loop;
    QObject::connect(job.get(), &Job::finished, &loop, &QEventLoop::quit);
    // With the loop as its context, the timer cannot fire into a loop that is already gone.
    QTimer::singleShot(ANSWER_TIMEOUT, &loop, [&loop] { loop.exit(timed_out); });
    job->start();
    if (loop.exec() != 0) {
        // The keyring still holds a pointer to the job, which now deletes itself when answered.
        job.release()->setAutoDelete(true);
        return fail("The desktop keyring did not answer.");
    }
    // Tested before the general check, which would catch this error too, with a less helpful
    // message.
    if (job->error() == QKeychain::EntryNotFound)
        return fail(
            "The desktop keyring is locked, or no longer holds the key to your saved secrets.");
    if (job->error() != QKeychain::NoError)
        return fail("The desktop keyring refused: " + job->errorString());
    return {};
}

} // namespace

bool DesktopKeyring::exists() {
    // QtKeychain only tells whether a client library is installed, not whether anything answers it.
    const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return false;
    // The bus starts activatable services on demand, so a keyring that is not running yet counts
    // as well.
    const QStringList services =
        bus->registeredServiceNames().value() + bus->activatableServiceNames().value();
    const bool on_kde = qEnvironmentVariable("XDG_CURRENT_DESKTOP") == "KDE";
    return services.contains("org.freedesktop.secrets") ||
           (on_kde && services.contains("org.kde.kwalletd5"));
}

Result<QByteArray> DesktopKeyring::read(const QString& entry) {
    auto job = make_job<QKeychain::ReadPasswordJob>(entry);
    if (const Result<> done = run_to_end(job); !done)
        return fail(done.error());
    // After a time-out `job` is null, so it may be touched only once `run_to_end` has succeeded.
    return job->textData().toUtf8();
}

Result<> DesktopKeyring::write(const QString& entry, const QByteArray& value) {
    auto job = make_job<QKeychain::WritePasswordJob>(entry);
    // The value travels as text, so it must be valid UTF-8 to come back unchanged, as base64 is.
    job->setTextData(QString::fromUtf8(value));
    return run_to_end(job);
}

} // namespace morvane
