/*
 * Fetches the session settings and renames the server's keys to the record's own. One request is
 * tracked at a time, and its result reaches the callback as a JSON object whether it succeeded or
 * not. Parsing tolerates stray bytes, a wrapping member and several key spellings.
 */
#include "data/feeds/session_times_request.h"

#include "base/core/json.h"
#include "base/core/text.h"
#include "base/core/time_units.h"
#include "base/net/url.h"

#include <array>

namespace morvane {
namespace {

constexpr auto SESSION_TIMES_PATH = "/session-settings";
constexpr Millis SESSION_TIMES_TIMEOUT = 6s;

struct KeyAlias {
    const char* server_key;
    const char* record_key;
};

// New York has two server spellings for each time. If an answer holds both, the one visited last
// sets the value.
constexpr std::array<KeyAlias, 8> KEY_ALIASES{{
    {"asia_start_time", "AsiaStart"},
    {"asia_end_time", "AsiaEnd"},
    {"london_start_time", "LondonStart"},
    {"london_end_time", "LondonEnd"},
    {"ny_start_time", "NyStart"},
    {"newyork_start_time", "NyStart"},
    {"ny_end_time", "NyEnd"},
    {"newyork_end_time", "NyEnd"},
}};

const char* record_key_for(const std::string& key) {
    const QString lowered = trimmed_lower(QString::fromStdString(key));
    for (const KeyAlias& alias : KEY_ALIASES) {
        // Record keys must match exactly, while server keys match whatever their case or
        // surrounding blanks.
        if (key == alias.record_key || lowered == alias.server_key)
            return alias.record_key;
    }
    return nullptr;
}

// One stray byte in a label must not cost the whole answer.
QString without_undecodable_bytes(const QByteArray& body) {
    // Decoding turns invalid bytes into replacement characters, which are then removed; any that
    // were really sent go too.
    return QString::fromUtf8(body).remove(QChar::ReplacementCharacter);
}

const Json& times_source(const Json& document) {
    // The first member that is an object wins, in this order; otherwise the times are looked for
    // at the top level.
    for (const char* member : {"session_setting", "times", "data"}) {
        if (const Json& candidate = field(document, member); candidate.is_object())
            return candidate;
    }
    return document;
}

} // namespace

Json read_session_times(const QByteArray& body) {
    Json times = Json::object();
    const Result<Json> document = parse_json_text(without_undecodable_bytes(body));
    if (!document || !document->is_object())
        return times;

    const Json& source = times_source(*document);
    for (const auto& [key, value] : source.items()) {
        if (const char* record_key = record_key_for(key))
            times[record_key] = value;
    }
    return times.empty() ? source : times;
}

void SessionTimesRequest::fetch(const QString& api_base, Callback done) {
    // There is room for one request id, so the earlier request is cancelled before its id is
    // overwritten.
    cancel();
    _open_request = _http.send(
        {.url = join_url(api_base, SESSION_TIMES_PATH), .timeout = SESSION_TIMES_TIMEOUT},
        [this, done = std::move(done)](const HttpResult& result) {
            // Cleared before the callback runs, so that the callback sees no running request and
            // may call fetch again without its new id being wiped.
            _open_request.reset();
            const bool answered = result && result->is_success();
            done(answered ? read_session_times(result->body) : Json::object());
        });
}

void SessionTimesRequest::cancel() {
    if (const auto request = std::exchange(_open_request, std::nullopt))
        _http.cancel(*request);
}

} // namespace morvane
