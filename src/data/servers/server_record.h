// A data server with its recent pings, and the JSON form of a list of them.
#pragma once

#include "base/core/json_fwd.h"

#include <QString>
#include <optional>
#include <vector>

namespace morvane {

// Milliseconds, or nothing for a ping that got no answer.
using PingResult = std::optional<double>;

struct ServerRecord {
    QString name;
    QString base_url; // The server's identity.
    QString host;
    bool added_by_user = false;
    std::vector<PingResult> hist; // Oldest first.

    // The newest ping; nothing before the first one too.
    PingResult rtt_ms() const { return hist.empty() ? std::nullopt : hist.back(); }
    void record_ping(PingResult result);

    bool operator==(const ServerRecord&) const = default;
};

using ServerList = std::vector<ServerRecord>;

// Nothing unless the base is an http or https address. The host stands in for an empty name.
std::optional<ServerRecord> make_server(const QString& name, const QString& base_url);

// Port 0 leaves the scheme's default. Empty when these make no address.
QString server_base_url(const QString& scheme, const QString& host, int port);

const ServerRecord* find_server(const ServerList& servers, const QString& base_url);

// Reads a list, or an object with "servers". Records without an address and repeats are dropped.
ServerList servers_from_json(const Json& value);
// Pings are not kept.
Json servers_to_json(const ServerList& servers);

} // namespace morvane
