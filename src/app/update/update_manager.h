// Checks the site for a newer version, downloads and proves it, and hands it to the swap. Each
// manager runs one worker at a time; its signals arrive on the thread that made the manager.
#pragma once

#include "app/update/update_info.h"
#include "base/core/time_units.h"

#include <QObject>
#include <memory>

namespace morvane {

// The program that is replaced, and the folder that it is installed in.
struct UpdateTarget {
    QString install_folder;
    QString program;
    // The process whose exit the swap waits for: this one.
    qint64 waits_for = 0;

    static UpdateTarget running_program();
};

class UpdateManager : public QObject {
    Q_OBJECT

public:
    // With no manifest URL, a check asks the site's. The data folder holds `updates`.
    UpdateManager(QString site_manifest_url, QString data_folder, QObject* parent = nullptr);
    ~UpdateManager() override;

    void set_manifest_url(const QString& url);
    void set_user_token(const QString& token);
    void set_target(UpdateTarget target) { _target = std::move(target); }
    void set_timeouts(Millis manifest, Millis package);

    // Each does nothing while a worker runs.
    void check();
    void download_and_stage(const UpdateInfo& info);
    bool is_busy() const { return _job != nullptr; }

    // Interrupts the worker, ending the request it waits for, and waits at most the time-out for
    // it to end; a worker that has not ended by then is kept, and reports as it ends.
    void shutdown(Millis timeout = 6000ms);

    // True when the swap was started, false when it could not be; a failure when the update cannot
    // be applied here.
    Result<bool> apply_update_and_restart(const QString& stage, const UpdateInfo& info);
    bool launch_updater_process(const QString& stage, const QString& version = {});

Q_SIGNALS:
    void status(const QString& text);
    void progress(qint64 received, qint64 total);
    void checked(const morvane::UpdateInfo& info);
    void failed(const QString& text);
    void staged(const QString& stage, const QString& version);

private:
    struct Job;
    enum class Mode { Check, Download };

    void _start(Mode mode, const UpdateInfo& info);
    QUrl _manifest_url() const;

    QString _site_manifest_url;
    QString _data_folder;
    QString _manifest_url_text;
    QString _token;
    Millis _manifest_timeout = 5s;
    Millis _package_timeout = 30s;
    UpdateTarget _target = UpdateTarget::running_program();
    std::shared_ptr<Job> _job;
};

} // namespace morvane
