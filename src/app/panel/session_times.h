// The opening hours of the trading sessions as the server sends them and as they are kept on disk.
#pragma once

#include "base/core/json_fwd.h"
#include "base/core/result.h"
#include "chart/overlays/sessions_config.h"

#include <QDateTime>

namespace morvane {

SessionTimes default_session_times();

inline bool has_any_time(const SessionTimes& times) {
    return times != SessionTimes{};
}

// Besides "AsiaStart" to "NyEnd" it reads the server's names, such as "asia_start_time". Other keys
// are dropped.
SessionTimes session_times_from_json(const Json& record);
Json session_times_to_json(const SessionTimes& times);
// Empty for an answer that names no session.
SessionTimes session_times_from_answer(const Json& answer);

struct CachedSessionTimes {
    SessionTimes times;
    QDateTime expires_at;

    bool is_valid_at(const QDateTime& now) const;
};

// They hold until 01:00 local time of the next day.
CachedSessionTimes fresh_session_times(const SessionTimes& times, const QDateTime& now);

// A missing or unreadable file gives no times.
CachedSessionTimes load_session_times_cache();
Result<> save_session_times_cache(const CachedSessionTimes& cache);

// Replaces the times in the sessions settings file, unless the user types them in by hand.
Result<> update_sessions_settings_json(const SessionTimes& times);

} // namespace morvane
