#include "app/update/update_history.h"

#include "app/update/update_info.h"
#include "base/core/json.h"
#include "base/core/text.h"
#include "base/core/utf8.h"
#include "base/net/http_client.h"
#include "base/net/url.h"

#include <algorithm>
#include <vector>

namespace morvane {
namespace {

constexpr Millis HISTORY_TIMEOUT = 15s;

const Json& entry_list(const Json& document) {
    static const Json none = Json::array();
    if (!document.is_object())
        return none;
    for (const char* key : {"items", "updates"}) {
        if (const Json& value = field(document, key); !value.is_null())
            return value.is_array() ? value : none;
    }
    const Json& results = field(document, "results");
    return results.is_array() ? results : none;
}

QString text_of(const Json& entry, std::string_view key) {
    return as_text(field(entry, key)).trimmed();
}

struct UpdateHistoryEntry {
    QString version, update_time, debug_count, kind, url, notes;
};

QString block_of(const UpdateHistoryEntry& entry) {
    QString block = format_text("Version: {}   Time: {}   Debug: {}", entry.version,
                                entry.update_time, entry.debug_count);
    if (!entry.kind.isEmpty())
        block += "   Kind: " + entry.kind;
    if (!entry.url.isEmpty())
        block += "\nURL: " + entry.url;
    return block + '\n' + entry.notes;
}

} // namespace

QString update_history_text(const Json& document) {
    std::vector<UpdateHistoryEntry> entries;
    for (const Json& entry : entry_list(document)) {
        if (!entry.is_object())
            continue;
        const QString notes = text_of(entry, "notes");
        entries.push_back({text_of(entry, "version"), text_of(entry, "update_time"),
                           text_of(entry, "debug_count"), text_of(entry, "kind"),
                           text_of(entry, "url"),
                           notes.isEmpty() ? text_of(entry, "text") : notes});
    }
    if (entries.empty())
        return "No updates";
    std::ranges::stable_sort(entries, std::greater{}, &UpdateHistoryEntry::update_time);
    QStringList blocks;
    for (const UpdateHistoryEntry& entry : entries)
        blocks.append(block_of(entry));
    return blocks.join("\n\n");
}

Result<QString> fetch_update_history(const QUrl& history_url, const QUrl& manifest_url,
                                     const QString& token, const std::stop_token& stop) {
    HttpHeaders headers{{"User-Agent", "Morvane-Zell-Updater"}};
    if (!token.isEmpty() && same_origin(history_url, manifest_url))
        headers.append({"X-User-Token", token.toUtf8()});
    const HttpResult answer =
        http_call({.url = history_url, .headers = headers, .timeout = HISTORY_TIMEOUT}, stop);
    if (!answer)
        return fail(answer.error().message);
    if (!answer->is_success())
        return fail(format_text("HTTP {} {}", answer->status, answer->reason_phrase).trimmed());
    const auto document = parse_json_text(utf8_dropping_invalid(answer->body));
    if (!document)
        return fail(document.error());
    return update_history_text(*document);
}

} // namespace morvane
