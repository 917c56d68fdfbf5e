// Where any part of the program reports an outcome to the user. The window shows each report as a
// toast on a chart.
#pragma once

#include "base/core/time_units.h"

#include <QObject>
#include <QString>
#include <optional>

namespace morvane {

class Clock;

enum class StatusKind { Success, Error };

struct ToastRequest {
    QString message;
    StatusKind kind = StatusKind::Success;
    Millis duration{0};
    std::optional<int> slot; // The panel that it is about, if any.

    bool operator==(const ToastRequest&) const = default;
};

// Guesses from words such as "failed", which many a failure lacks.
StatusKind infer_chart_toast_kind(const QString& message);

// Messages are plain text. Name the kind wherever it is known; without one the wording decides.
class StatusMessages : public QObject {
    Q_OBJECT

public:
    static constexpr Millis LONGEST_TOAST = 10s;

    explicit StatusMessages(const Clock& clock) : _clock(clock) {}

    // A message that is repeated within 1.5 s is shown once.
    void show(const QString& message, std::optional<StatusKind> kind = {},
              Millis duration = LONGEST_TOAST);
    void show_success(const QString& message) { show(message, StatusKind::Success); }
    void show_error(const QString& message) { show(message, StatusKind::Error); }

    // Also when repeated, for 2.5 to 10 s, and on the given slot's panel if that is open.
    void show_chart_panel_toast(const QString& message, std::optional<StatusKind> kind = {},
                                Millis timeout = LONGEST_TOAST, std::optional<int> slot = {});

Q_SIGNALS:
    void toast_requested(const morvane::ToastRequest& toast);

private:
    const Clock& _clock;
    QString _last_message;
    Millis _last_shown_at{0};
};

} // namespace morvane
