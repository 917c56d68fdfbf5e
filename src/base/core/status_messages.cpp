/*
 * Turns messages into toast requests for whoever listens to the signal. A message given to show is
 * first checked against the last one shown, then goes through show_chart_panel_toast, which
 * settles kind and duration and emits. Direct calls to the latter skip that check and leave its
 * memory untouched.
 */
#include "base/core/status_messages.h"

#include "base/core/clock.h"
#include "base/core/text.h"

#include <algorithm>
#include <array>

namespace morvane {
namespace {

constexpr Millis REPEAT_GUARD = 1500ms;
constexpr Millis SHORTEST_TOAST = 2500ms;

// Compared with lowered text, so these must be in lower case; "fail" also matches "failed" and
// "failure".
constexpr std::array FAILURE_FRAGMENTS{
    "fail",    "error",       "cannot",     "can not",  "not connected", "disabled",
    "invalid", "unsupported", "disconnect", "missing",  "refused",       "timed out",
    "timeout", "offline",     "denied",     "rejected", "unable"};

} // namespace

StatusKind infer_chart_toast_kind(const QString& message) {
    const QString text = trimmed_lower(message);
    const auto is_in_text = [&](const char* fragment) { return text.contains(fragment); };
    const bool is_failure = text.isEmpty() || std::ranges::any_of(FAILURE_FRAGMENTS, is_in_text);
    return is_failure ? StatusKind::Error : StatusKind::Success;
}

void StatusMessages::show(const QString& message, std::optional<StatusKind> kind, Millis duration) {
    const QString text = message.trimmed();
    const Millis now = _clock.monotonic();
    // A dropped repeat does not renew the time: sent at 0, 1 and 2 s, a message shows at 0 and 2
    // s. Only the last text is remembered, so another one in between lets it through again.
    if (text.isEmpty() || (text == _last_message && now - _last_shown_at < REPEAT_GUARD))
        return;
    _last_message = text;
    _last_shown_at = now;
    show_chart_panel_toast(text, kind, duration);
}

void StatusMessages::show_chart_panel_toast(const QString& message, std::optional<StatusKind> kind,
                                            Millis timeout, std::optional<int> slot) {
    const QString text = message.trimmed();
    if (text.isEmpty())
        return;
    // 1 s becomes 2.5 s, while zero or a negative timeout gives the full 10 s.
    const Millis duration =
        timeout > 0ms ? std::clamp(timeout, SHORTEST_TOAST, LONGEST_TOAST) : LONGEST_TOAST;
    Q_EMIT toast_requested({text, kind.value_or(infer_chart_toast_kind(text)), duration, slot});
}

} // namespace morvane
