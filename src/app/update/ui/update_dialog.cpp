#include "app/update/ui/update_dialog.h"

#include "app/update/ui/slim_scroll.h"
#include "app/update/update_history.h"
#include "base/core/workers.h"
#include "base/platform/installed_version.h"
#include "base/theming/ui/form_widgets.h"
#include "data/loading/loading_host.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace morvane {
namespace {

constexpr Millis SHUTDOWN_WAIT = 6500ms;

QLabel* plain_label(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void show_history(QWidget* parent, const QString& text) {
    QDialog dialog(parent);
    dialog.setWindowTitle("Update Details");
    dialog.resize(720, 520);
    dialog.setMaximumHeight(screen_height_share(0.9, QWIDGETSIZE_MAX));
    auto* label = new QLabel(text);
    QScrollArea* scroll = make_text_scroll(*label);
    // The label sits in a frame of its own, for the margins around the text.
    auto* body = new QWidget;
    auto* body_layout = new QVBoxLayout(body);
    body_layout->setContentsMargins(8, 8, 8, 8);
    body_layout->addWidget(scroll->takeWidget());
    scroll->setWidget(body);
    scroll->setMaximumHeight(screen_height_share(0.7, 520));
    auto* close = make_button("Close");
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    QVBoxLayout* column = make_column(dialog);
    column->addWidget(scroll, 1);
    column->addLayout(make_row({nullptr, close}));
    dialog.exec();
}

} // namespace

UpdateDialog::UpdateDialog(const UpdateDialogSetup& setup, UserPrompts& prompts, Workers& workers,
                           QWidget* parent)
    : QDialog(parent),
      _prompts(prompts),
      _workers(workers),
      _token(setup.token.trimmed()),
      _manifest_url(update_manifest_url(setup.site_base)),
      _manager(_manifest_url.toString(), setup.data_folder),
      _current(plain_label("Current version: " +
                           get_current_version(setup.data_folder + "/installed_version.txt"))),
      _latest(plain_label("Latest version: -")),
      _notes(new QLabel),
      _notes_area(make_text_scroll(*_notes)),
      _status(plain_label("Status: idle")),
      _progress(new QProgressBar),
      _check_button(make_button("Check")),
      _detail_button(make_button("Update Detail")),
      _update_button(make_main_button("Update")),
      _close_button(make_button("Close")) {
    setWindowTitle("Update");
    setModal(true);
    resize(560, 280);

    connect(&_manager, &UpdateManager::status, this,
            [this](const QString& text) { _status->setText("Status: " + text); });
    connect(&_manager, &UpdateManager::progress, this, &UpdateDialog::_on_progress);
    connect(&_manager, &UpdateManager::checked, this, &UpdateDialog::_on_checked);
    connect(&_manager, &UpdateManager::failed, this, &UpdateDialog::_on_failed);
    connect(&_manager, &UpdateManager::staged, this, &UpdateDialog::_on_staged);
    if (!_manifest_url.isEmpty())
        _manager.set_manifest_url(_manifest_url.toString());
    _manager.set_user_token(_token);

    _notes_area->setMaximumHeight(std::clamp(screen_height_share(0.28, 200), 140, 260));
    _notes_area->hide();
    _status->setWordWrap(true);
    _progress->setRange(0, 100);
    _progress->setValue(0);
    _detail_button->setEnabled(false);
    _update_button->setEnabled(false);

    QVBoxLayout* column = make_column(*this, DIALOG_MARGIN, 10);
    column->addWidget(_current);
    column->addWidget(_latest);
    column->addWidget(_notes_area);
    column->addWidget(_status);
    column->addWidget(_progress);
    column->addStretch(1);
    column->addLayout(
        make_row({_check_button, _detail_button, _update_button, nullptr, _close_button}));

    connect(_check_button, &QPushButton::clicked, this, &UpdateDialog::_check);
    connect(_detail_button, &QPushButton::clicked, this, &UpdateDialog::_show_details);
    connect(_update_button, &QPushButton::clicked, this, &UpdateDialog::_update);
    connect(_close_button, &QPushButton::clicked, this, &QDialog::reject);
    _check();
}

void UpdateDialog::done(int result) {
    _manager.shutdown(SHUTDOWN_WAIT);
    QDialog::done(result);
}

void UpdateDialog::_check() {
    _lock(true);
    _reset_progress();
    _manager.check();
}

void UpdateDialog::_update() {
    if (!_info || !_info->available)
        return;
    _lock(true);
    _manager.download_and_stage(*_info);
}

void UpdateDialog::_lock(bool busy) {
    const bool history = _info && !_info->history_url.isEmpty();
    _check_button->setEnabled(!busy);
    _close_button->setEnabled(!busy);
    _update_button->setEnabled(!busy && _info && _info->available);
    _detail_button->setEnabled(!busy && history && !_fetching_history);
    if (busy)
        _progress->setRange(0, 0);
}

void UpdateDialog::_reset_progress() {
    _progress->setRange(0, 100);
    _progress->setValue(0);
}

void UpdateDialog::_on_progress(qint64 received, qint64 total) {
    if (total <= 0) {
        _progress->setRange(0, 0);
        return;
    }
    _progress->setRange(0, 100);
    _progress->setValue(static_cast<int>(std::clamp<qint64>(received * 100 / total, 0, 100)));
}

void UpdateDialog::_on_checked(const UpdateInfo& info) {
    _info = info;
    _lock(false);
    if (_progress->maximum() == 0)
        _reset_progress();
    _current->setText("Current version: " + info.current_version);
    _latest->setText("Latest version: " + info.latest_version);
    if (!info.notes.isEmpty()) {
        _notes->setText("Notes:\n" + info.notes);
        _notes_area->show();
    } else {
        _notes->clear();
        _notes_area->hide();
    }
    _status->setText(info.available ? "Status: new update available (" + info.kind + ")"
                                    : "Status: up to date");
}

void UpdateDialog::_on_failed(const QString& text) {
    _lock(false);
    _reset_progress();
    _prompts.warn("Update", text);
}

void UpdateDialog::_on_staged(const QString& stage, const QString&) {
    _lock(false);
    _progress->setRange(0, 100);
    _progress->setValue(100);
    _prompts.inform("Update",
                    "Update downloaded. The app will close now and restart after a moment.");
    const auto started = _manager.apply_update_and_restart(stage, _info.value_or(UpdateInfo{}));
    if (!started) {
        _prompts.warn("Update", started.error().message);
        return;
    }
    if (!*started) {
        _prompts.warn(
            "Update",
            "Could not start the updater process. Please check permissions and try again.");
        return;
    }
    Q_EMIT swap_started();
}

void UpdateDialog::_show_details() {
    if (!_info || _info->history_url.isEmpty() || _fetching_history)
        return;
    _fetching_history = true;
    _detail_button->setEnabled(false);
    const QUrl history(_info->history_url);
    _workers.run(
        this,
        [history, manifest = _manifest_url, token = _token](const std::stop_token& stop) {
            return fetch_update_history(history, manifest, token, stop);
        },
        [this](const Result<QString>& text) {
            _fetching_history = false;
            _lock(!_check_button->isEnabled());
            if (!text) {
                _prompts.warn("Update Detail", text.error().message);
                return;
            }
            show_history(this, *text);
        });
}

} // namespace morvane
