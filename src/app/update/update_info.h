// What a check learns from the update manifest, and the rules by which versions are compared.
#pragma once

#include "base/core/json_fwd.h"
#include "base/core/result.h"

#include <QMetaType>
#include <QString>
#include <QUrl>
#include <array>
#include <cstdint>

namespace morvane {

struct UpdateInfo {
    bool available = false;
    QString current_version;
    QString latest_version;
    QString package_url; // Resolved against the manifest's URL.
    QString sha256;      // Lower case; empty when the manifest names none.
    QString notes;
    QString kind;
    QString update_time;
    std::int64_t debug_count = 0;
    QString history_url;

    bool operator==(const UpdateInfo&) const = default;
};

// Three whole numbers; a run of digits too long for 64 bits counts as the largest.
using VersionTriple = std::array<std::uint64_t, 3>;
VersionTriple version_triple(const QString& version);
bool is_newer_version(const QString& candidate, const QString& current);

// The manifest's body as the info of a check. Fails with "Invalid manifest" for JSON that is no
// object, and with the parser's text for no JSON.
Result<UpdateInfo> read_update_manifest(const QByteArray& body, const QUrl& manifest_url,
                                        const QString& current_version);

// "exe" or "zip", or whatever other kind the manifest names.
QString package_kind(const UpdateInfo& info);

// The version names files and a folder, so it must be a plain file name.
bool is_plain_version_name(const QString& version);

// The site's manifest; empty without a site base.
QString update_manifest_url(const QString& site_base);

// A manifest is trusted only from an https or loopback address, since it vouches for the package.
bool is_trusted_manifest_url(const QUrl& url);

} // namespace morvane

Q_DECLARE_METATYPE(morvane::UpdateInfo)
