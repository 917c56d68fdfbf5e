#include "app/update/update_info.h"

#include "base/core/json.h"
#include "base/core/text.h"
#include "base/core/utf8.h"
#include "base/net/url.h"

#include <QHostAddress>
#include <limits>

namespace morvane {
namespace {

QString manifest_text(const Json& manifest, std::string_view key) {
    const Json& value = field(manifest, key);
    return is_truthy(value) ? as_text(value).trimmed() : QString();
}

QString resolved(const QUrl& base, const QString& reference) {
    return reference.isEmpty() ? QString() : base.resolved(QUrl(reference)).toString();
}

std::uint64_t first_digit_run(const QString& piece) {
    constexpr std::uint64_t LARGEST = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    bool in_run = false;
    for (const QChar c : piece) {
        const bool digit = c >= '0' && c <= '9';
        if (!digit && in_run)
            break;
        if (!digit)
            continue;
        in_run = true;
        const auto d = static_cast<std::uint64_t>(c.unicode() - '0');
        value = value > (LARGEST - d) / 10 ? LARGEST : value * 10 + d;
    }
    return value;
}

} // namespace

VersionTriple version_triple(const QString& version) {
    VersionTriple triple{0, 0, 0};
    const QStringList pieces = version.split('.');
    for (qsizetype i = 0; i < std::min<qsizetype>(3, pieces.size()); ++i)
        triple[static_cast<std::size_t>(i)] = first_digit_run(pieces[i].trimmed());
    return triple;
}

bool is_newer_version(const QString& candidate, const QString& current) {
    return version_triple(candidate) > version_triple(current);
}

Result<UpdateInfo> read_update_manifest(const QByteArray& body, const QUrl& manifest_url,
                                        const QString& current_version) {
    const auto manifest = parse_json_text(utf8_dropping_invalid(body));
    if (!manifest)
        return fail(manifest.error());
    if (!manifest->is_object())
        return fail("Invalid manifest");

    UpdateInfo info;
    info.current_version = current_version;
    const QString version = manifest_text(*manifest, "version");
    info.latest_version = version.isEmpty() ? current_version : version;
    info.package_url = resolved(manifest_url, manifest_text(*manifest, "url"));
    info.sha256 = manifest_text(*manifest, "sha256").toLower();
    info.notes = manifest_text(*manifest, "notes");
    info.kind = manifest_text(*manifest, "kind").toLower();
    info.update_time = manifest_text(*manifest, "update_time");
    info.debug_count = as_integer(field(*manifest, "debug_count")).value_or(0);
    info.history_url = resolved(manifest_url, manifest_text(*manifest, "history_url"));
    if (info.kind.isEmpty())
        info.kind = package_kind(info);
    info.available = !version.isEmpty() && !info.package_url.isEmpty() &&
                     is_newer_version(version, current_version);
    return info;
}

QString package_kind(const UpdateInfo& info) {
    if (const QString kind = trimmed_lower(info.kind); !kind.isEmpty())
        return kind;
    return info.package_url.endsWith(".exe", Qt::CaseInsensitive) ? "exe" : "zip";
}

bool is_plain_version_name(const QString& version) {
    if (version.isEmpty() || version == "." || version == ".." || version.contains('/') ||
        version.contains('\\'))
        return false;
    return std::ranges::none_of(version,
                                [](QChar c) { return c.category() == QChar::Other_Control; });
}

QString update_manifest_url(const QString& site_base) {
    const QString base = normalized_base(site_base);
    return base.isEmpty() ? QString() : base + "/updates/latest.json";
}

bool is_trusted_manifest_url(const QUrl& url) {
    if (url.scheme() == "https" && !url.host().isEmpty())
        return true;
    if (url.scheme() != "http")
        return false;
    const QString host = url.host();
    return host == "localhost" || QHostAddress(host).isLoopback();
}

} // namespace morvane
