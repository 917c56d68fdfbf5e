#include "app/update/update_manager.h"

#include "app/update/detached_process.h"
#include "app/update/update_steps.h"
#include "base/core/guarded_call.h"
#include "base/core/text.h"
#include "base/platform/installed_version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <stop_token>
#include <thread>
#include <unistd.h>

namespace morvane {
namespace {

constexpr char WRITE_PROBE[] = "__update_write_test.tmp";

Result<> probe_writable(const QString& folder) {
    QFile probe(folder + '/' + WRITE_PROBE);
    const bool written = probe.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                         probe.write("1") == 1 && probe.flush();
    probe.close();
    probe.remove();
    if (!written)
        return fail(format_text("Cannot write to install folder: {}. Run the app as Administrator "
                                "or reinstall to a per-user folder.",
                                QDir::toNativeSeparators(folder)));
    return {};
}

} // namespace

UpdateTarget UpdateTarget::running_program() {
    return {QCoreApplication::applicationDirPath(), QCoreApplication::applicationFilePath(),
            ::getpid()};
}

// What the worker and the manager share. The worker may outlive the manager, so it reaches the
// manager only through `owner`, under the lock.
struct UpdateManager::Job {
    std::mutex mutex;
    std::condition_variable ended_signal;
    std::stop_source stop;
    UpdateManager* owner = nullptr;
    bool ended = false;

    template <class Call>
    void post(Call call) {
        const std::lock_guard lock(mutex);
        if (owner)
            QMetaObject::invokeMethod(
                owner, [m = owner, call = std::move(call)] { call(m); }, Qt::QueuedConnection);
    }
};

UpdateManager::UpdateManager(QString site_manifest_url, QString data_folder, QObject* parent)
    : QObject(parent),
      _site_manifest_url(std::move(site_manifest_url)),
      _data_folder(std::move(data_folder)) {
    qRegisterMetaType<UpdateInfo>();
}

UpdateManager::~UpdateManager() {
    if (_job) {
        const std::lock_guard lock(_job->mutex);
        _job->owner = nullptr;
    }
}

void UpdateManager::set_manifest_url(const QString& url) {
    _manifest_url_text = url.trimmed();
}

void UpdateManager::set_user_token(const QString& token) {
    _token = token.trimmed();
}

QUrl UpdateManager::_manifest_url() const {
    return QUrl(_manifest_url_text.isEmpty() ? _site_manifest_url : _manifest_url_text);
}

void UpdateManager::set_timeouts(Millis manifest, Millis package) {
    _manifest_timeout = manifest;
    _package_timeout = package;
}

void UpdateManager::check() {
    _start(Mode::Check, {});
}

void UpdateManager::download_and_stage(const UpdateInfo& info) {
    _start(Mode::Download, info);
}

void UpdateManager::_start(Mode mode, const UpdateInfo& info) {
    if (_job)
        return;
    auto job = std::make_shared<Job>();
    job->owner = this;
    _job = job;

    const UpdateRequest request{.manifest_url = _manifest_url(),
                                .token = _token,
                                .data_folder = _data_folder,
                                .current_version =
                                    get_current_version(_data_folder + "/installed_version.txt"),
                                .manifest_timeout = _manifest_timeout,
                                .package_timeout = _package_timeout,
                                .stop = job->stop.get_token()};
    const auto body = [job, mode, request, info] {
        const QByteArray name = mode == Mode::Check ? "UpdateThread-ch" : "UpdateThread-do";
        pthread_setname_np(pthread_self(), name.constData());
        const UpdateReport report{.status =
                                      [&job](const QString& text) {
                                          job->post(
                                              [text](UpdateManager* m) { Q_EMIT m->status(text); });
                                      },
                                  .progress =
                                      [&job](qint64 received, qint64 total) {
                                          job->post([received, total](UpdateManager* m) {
                                              Q_EMIT m->progress(received, total);
                                          });
                                      }};

        std::function<void(UpdateManager*)> ending;
        const auto ran = guarded_call("update worker", [&] {
            if (mode == Mode::Check) {
                const auto checked = check_for_update(request, report);
                ending = checked
                             ? std::function<void(UpdateManager*)>(
                                   [info = *checked](UpdateManager* m) { Q_EMIT m->checked(info); })
                             : [text = checked.error().message](UpdateManager* m) {
                                   Q_EMIT m->failed(text);
                               };
            } else {
                const auto stage = download_and_stage_package(request, info, report);
                ending = stage ? std::function<void(UpdateManager*)>(
                                     [stage = *stage, version = info.latest_version](
                                         UpdateManager* m) { Q_EMIT m->staged(stage, version); })
                               : [text = stage.error().message](UpdateManager* m) {
                                     Q_EMIT m->failed(text);
                                 };
            }
        });
        if (!ran)
            ending = [text = ran.error().message](UpdateManager* m) { Q_EMIT m->failed(text); };

        const std::lock_guard lock(job->mutex);
        job->ended = true;
        job->ended_signal.notify_all();
        if (job->owner) {
            QMetaObject::invokeMethod(
                job->owner,
                [owner = job->owner, job, ending = std::move(ending)] {
                    // A manager that has let go of the worker hears nothing more of it.
                    if (owner->_job != job)
                        return;
                    owner->_job = nullptr;
                    ending(owner);
                },
                Qt::QueuedConnection);
        }
    };
    std::thread(body).detach();
}

void UpdateManager::shutdown(Millis timeout) {
    if (!_job)
        return;
    std::unique_lock lock(_job->mutex);
    // Under the lock, so that a worker that has not ended yet cannot end unseen before the wait.
    _job->stop.request_stop();
    const bool ended =
        timeout <= 0ms ? _job->ended
                       : _job->ended_signal.wait_for(lock, timeout, [this] { return _job->ended; });
    if (!ended)
        return;
    _job->owner = nullptr; // Its last answer is dropped with it.
    lock.unlock();
    _job = nullptr;
}

Result<bool> UpdateManager::apply_update_and_restart(const QString& stage, const UpdateInfo& info) {
    if (package_kind(info) == "exe")
        return fail("EXE update is only supported on Windows");
    if (!is_plain_version_name(info.latest_version))
        return fail("Invalid update version");
    if (auto writable = probe_writable(_target.install_folder); !writable)
        return fail(writable.error());
    return launch_updater_process(stage, info.latest_version);
}

bool UpdateManager::launch_updater_process(const QString& stage, const QString& version) {
    // The runner looks into a lone top folder itself, and removes the whole stage afterwards.
    QStringList arguments{"--apply-update", QFileInfo(stage).absoluteFilePath(),
                          QFileInfo(_target.install_folder).absoluteFilePath()};
    if (!version.trimmed().isEmpty())
        arguments.append(version.trimmed());
    const DetachedStart start{
        .program = _target.program,
        .arguments = arguments,
        .working_folder = _target.install_folder,
        .environment = {{WAITS_FOR_VARIABLE, QString::number(_target.waits_for)}}};
    return start_in_own_session(start).has_value();
}

} // namespace morvane
