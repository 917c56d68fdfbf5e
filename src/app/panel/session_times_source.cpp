#include "app/panel/session_times_source.h"

#include "base/core/file_writer.h"
#include "base/core/json.h"
#include "base/core/text.h"
#include "base/net/url.h"

#include <tuple>

namespace morvane {
namespace {

constexpr Millis FETCH_TIMEOUT = 6s;

} // namespace

SessionTimesSource::SessionTimesSource(const Clock& clock, FileWriter& writer,
                                       const QString& default_api_base_url)
    : _clock(clock), _writer(writer), _default_api_base_url(default_api_base_url) {}

void SessionTimesSource::set_api_base_url(const QString& api_base_url) {
    _api_base_url = api_base_url.trimmed();
}

SessionTimes SessionTimesSource::ensure_session_times() {
    const CachedSessionTimes cached = _fetched ? *_fetched : load_session_times_cache();
    if (!cached.is_valid_at(_now()) && !_fetching)
        _fetch();
    return has_any_time(cached.times) ? cached.times : default_session_times();
}

QDateTime SessionTimesSource::_now() const {
    return QDateTime::fromMSecsSinceEpoch(_clock.now_ms());
}

void SessionTimesSource::_fetch() {
    _fetching = true;
    const QUrl url = join_url(text_or(_api_base_url, _default_api_base_url), "/session-settings");
    _http.send({.url = url, .timeout = FETCH_TIMEOUT},
               [this](const HttpResult& answer) { _on_answer(answer); });
}

void SessionTimesSource::_on_answer(const HttpResult& answer) {
    _fetching = false;
    if (!_automatic || !answer || !answer->is_success())
        return;
    // Decoded first, so that a stray byte in some other field does not spoil the document.
    const Json document = parse_json_text(QString::fromUtf8(answer->body)).value_or(Json());
    const SessionTimes times = session_times_from_answer(document);
    if (!has_any_time(times))
        return;
    _fetched = fresh_session_times(times, _now());
    // Even unsynced, a write waits for a busy disk to take the rename. A failed one costs no more
    // than a fetch at the next start.
    _writer.run([cache = *_fetched] { std::ignore = save_session_times_cache(cache); });
    // Read and written on the writer's thread, so that it starts from the dialog's last save.
    _writer.run([times] { std::ignore = update_sessions_settings_json(times); });
    Q_EMIT session_times_updated(times);
}

} // namespace morvane
