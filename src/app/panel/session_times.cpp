#include "app/panel/session_times.h"

#include "base/core/json.h"
#include "base/core/json_records.h"
#include "base/core/text.h"
#include "base/platform/data_folder.h"
#include "data/settings/sessions_settings.h"

#include <QFileInfo>
#include <map>

namespace morvane {
namespace {

constexpr int FILE_INDENT = 2;

QString cache_file() {
    return data_path("session_times_cache.json");
}

std::string own_key(const std::string& key) {
    static const std::map<QString, std::string> server_names{
        {"asia_start_time", "AsiaStart"},     {"asia_end_time", "AsiaEnd"},
        {"london_start_time", "LondonStart"}, {"london_end_time", "LondonEnd"},
        {"ny_start_time", "NyStart"},         {"ny_end_time", "NyEnd"},
        {"newyork_start_time", "NyStart"},    {"newyork_end_time", "NyEnd"},
    };
    const auto found = server_names.find(trimmed_lower(QString::fromStdString(key)));
    return found == server_names.end() ? key : found->second;
}

} // namespace

SessionTimes default_session_times() {
    return {.asia = {"03:30", "09:30"}, .london = {"11:30", "18:00"}, .ny = {"18:00", "23:00"}};
}

SessionTimes session_times_from_json(const Json& record) {
    if (!record.is_object())
        return {};
    Json renamed = Json::object();
    // Older versions stored a zero or false for an hour that was not set.
    for (const auto& entry : record.items())
        renamed[own_key(entry.key())] = is_truthy(entry.value()) ? entry.value() : Json("");
    return SessionTimes::from_json(renamed);
}

Json session_times_to_json(const SessionTimes& times) {
    Json record = Json::object();
    const auto put = [&](const std::string& session, const SessionHours& hours) {
        if (!hours.start.isEmpty())
            record[session + "Start"] = hours.start;
        if (!hours.end.isEmpty())
            record[session + "End"] = hours.end;
    };
    put("Asia", times.asia);
    put("London", times.london);
    put("Ny", times.ny);
    return record;
}

SessionTimes session_times_from_answer(const Json& answer) {
    for (const char* wrapper : {"session_setting", "times", "data"}) {
        if (const Json& record = field(answer, wrapper); record.is_object())
            return session_times_from_json(record);
    }
    return session_times_from_json(answer);
}

bool CachedSessionTimes::is_valid_at(const QDateTime& now) const {
    return has_any_time(times) && expires_at.isValid() && now < expires_at;
}

CachedSessionTimes load_session_times_cache() {
    const Json cache = parse_json(read_file(cache_file()).value_or(QByteArray())).value_or(Json());
    return {session_times_from_json(field(cache, "times")),
            QDateTime::fromString(as_text(field(cache, "expires_at")), Qt::ISODate)};
}

CachedSessionTimes fresh_session_times(const SessionTimes& times, const QDateTime& now) {
    const QDateTime local = now.toLocalTime();
    return {times, QDateTime(local.date().addDays(1), QTime(1, 0), Qt::OffsetFromUTC,
                             local.offsetFromUtc())};
}

Result<> save_session_times_cache(const CachedSessionTimes& cache) {
    const Json record{
        {"times", session_times_to_json(cache.times)},
        {"expires_at", cache.expires_at.toString(Qt::ISODate).replace('Z', "+00:00")}};
    // Not waiting for the disk: a cache that a power cut tears reads as none, and costs a fetch.
    return write_file_unsynced(cache_file(), json_bytes(record, FILE_INDENT));
}

Result<> update_sessions_settings_json(const SessionTimes& times) {
    const QString path = sessions_settings_file();
    const Result<QByteArray> stored = QFileInfo::exists(path) ? read_file(path) : QByteArray();
    // Writing over a file that cannot be read would lose the user's colours.
    if (!stored)
        return fail(stored.error());
    Json settings = object_or_empty(parse_json(*stored).value_or(Json()));
    if (field(settings, "auto") == Json(false))
        return {};
    settings["times"] = session_times_to_json(times);
    return write_file(path, json_bytes(settings, FILE_INDENT));
}

} // namespace morvane
