/*
 * Rings the sound that the settings name at that moment and then offers the notice to the tray; if
 * the tray answers that it did not show it, the notice goes out as a one-line status message
 * instead.
 */
#include "app/workspace/ui/alerts/alert_announcer.h"

#include "app/workspace/ui/tray_icon.h"
#include "base/core/status_messages.h"
#include "chart/alerts/alert_texts.h"
#include "data/settings/settings.h"

namespace morvane {
namespace {

constexpr Millis BALLOON_DURATION = 8s;

} // namespace

AlertAnnouncer::AlertAnnouncer(AlertSoundOutput& sounds, const Settings& settings, TrayIcon& tray,
                               StatusMessages& status, const Clock& clock, Scheduler& scheduler)
    : _ringer(sounds, clock, scheduler), _settings(settings), _tray(tray), _status(status) {}

void AlertAnnouncer::announce(const AlertNotice& notice) {
    _ringer.play_price_alert_sound(_settings.get(setting::ALERT_SOUND_ID));
    if (!_tray.show_message(notice.title, notice.message, BALLOON_DURATION))
        _status.show_success(notice.one_line());
}

} // namespace morvane
