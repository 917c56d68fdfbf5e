// The three dialogs of a replay: its data check, why it cannot start, and whether a change may end
// it. Each takes its colours from a light or a dark palette.
#pragma once

#include "base/theming/theme_mode.h"
#include "chart/replay/replay_records.h"

#include <QDialog>
#include <QMessageBox>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;

namespace morvane {

struct ReplayDialogPalette {
    const char* bg;
    const char* paper;
    const char* paper2;
    const char* text;
    const char* border;
    const char* title;
    const char* accent;
    const char* button_bg;
    const char* button_hover;
    const char* button_text;
};

const ReplayDialogPalette& replay_dialog_palette(ThemeMode theme);

inline const QString REPLAY_CHECKING_TITLE = "Checking data ...";

// The lines of the failure dialog. `time_text` writes a time; "-" for 0 or less.
QString replay_failure_message(const ReplayAvailabilityResult& result,
                               const std::function<QString(EpochSeconds)>& time_text);
// "-" for 0 or less, else the local date and time.
QString replay_time_text(EpochSeconds time);

class ReplayCheckingDialog : public QDialog {
    Q_OBJECT

public:
    ReplayCheckingDialog(QWidget* parent, const QString& message, ThemeMode theme);

    void apply_theme(ThemeMode theme);
    // The title itself, or nothing, hides the message.
    void set_message(const QString& message);
    // No value, or a negative one: busy.
    void set_progress(std::optional<int> percent, const QString& message = {});

    QString message() const;
    QProgressBar& progress_bar() { return *_progress; }

private:
    QLabel* _message;
    QProgressBar* _progress;
};

class ReplayFailureDialog : public QDialog {
    Q_OBJECT

public:
    ReplayFailureDialog(QWidget* parent, const QString& title, const QString& message,
                        bool can_start_earliest, ThemeMode theme);

    void apply_theme(ThemeMode theme);
    // "earliest" or "close".
    QString choice() const { return _choice; }

private:
    QString _choice = "close";
};

class ReplayParticipantChangeDialog : public QMessageBox {
    Q_OBJECT

public:
    ReplayParticipantChangeDialog(QWidget* parent, const QString& message, ThemeMode theme);

    void apply_theme(ThemeMode theme);
};

} // namespace morvane
