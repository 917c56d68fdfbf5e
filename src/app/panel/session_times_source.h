// Supplies every chart with the server's session times. It answers at once with the best it has
// and fetches newer ones in the background, one request at a time.
#pragma once

#include "app/panel/session_times.h"
#include "base/core/clock.h"
#include "base/net/http_client.h"

#include <QObject>
#include <optional>

namespace morvane {

class FileWriter;

class SessionTimesSource : public QObject {
    Q_OBJECT

public:
    // The site's API base serves until a data server is selected. The sessions settings file is
    // written through `writer`, in order with the other saves of it.
    SessionTimesSource(const Clock& clock, FileWriter& writer, const QString& default_api_base_url);

    void set_api_base_url(const QString& api_base_url);
    // While the user's own hours count, the server's answer is dropped.
    void set_automatic(bool automatic) { _automatic = automatic; }

    // The cached times, even when they have expired, else the built-in ones. Unless the cache is
    // valid, the server is asked as well.
    SessionTimes ensure_session_times();
    bool is_fetching() const { return _fetching; }

Q_SIGNALS:
    // Every chart is answered with them by now; the cache and the sessions settings file are
    // written soon after.
    void session_times_updated(const morvane::SessionTimes& times);

private:
    QDateTime _now() const;
    void _fetch();
    void _on_answer(const HttpResult& answer);

    const Clock& _clock;
    FileWriter& _writer;
    QString _default_api_base_url;
    QString _api_base_url;
    HttpClient _http;
    bool _automatic = true;
    bool _fetching = false;
    // What the last answer of this run brought, which the cache on disk may not hold yet.
    std::optional<CachedSessionTimes> _fetched;
};

} // namespace morvane
