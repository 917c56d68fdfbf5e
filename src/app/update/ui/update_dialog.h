// The "Update" dialog: shows the running and the newest version, downloads and proves a newer one
// on request, and starts the swap. It has an update manager of its own.
#pragma once

#include "app/update/update_manager.h"

#include <QDialog>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace morvane {

class UserPrompts;
class Workers;

struct UpdateDialogSetup {
    QString site_base;
    QString token;
    QString data_folder;
};

class UpdateDialog : public QDialog {
    Q_OBJECT

public:
    // Starts a check at once. The prompts show the dialog's own message boxes.
    UpdateDialog(const UpdateDialogSetup& setup, UserPrompts& prompts, Workers& workers,
                 QWidget* parent = nullptr);

    UpdateManager& manager() { return _manager; }
    void done(int result) override;

Q_SIGNALS:
    // The swap runs and waits for the program to quit.
    void swap_started();

private:
    void _check();
    void _update();
    void _show_details();
    void _lock(bool busy);
    void _on_progress(qint64 received, qint64 total);
    void _on_checked(const UpdateInfo& info);
    void _on_failed(const QString& text);
    void _on_staged(const QString& stage, const QString& version);
    void _reset_progress();

    UserPrompts& _prompts;
    Workers& _workers;
    QString _token;
    QUrl _manifest_url;
    UpdateManager _manager;
    std::optional<UpdateInfo> _info;
    bool _fetching_history = false;

    QLabel* _current;
    QLabel* _latest;
    QLabel* _notes;
    QScrollArea* _notes_area;
    QLabel* _status;
    QProgressBar* _progress;
    QPushButton* _check_button;
    QPushButton* _detail_button;
    QPushButton* _update_button;
    QPushButton* _close_button;
};

} // namespace morvane
