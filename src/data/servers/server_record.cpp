#include "data/servers/server_record.h"

#include "base/core/json.h"
#include "base/core/numbers.h"
#include "base/core/text.h"
#include "base/net/url.h"

#include <algorithm>

namespace morvane {
namespace {

constexpr std::size_t PINGS_KEPT = 5;
constexpr int MAX_PORT = 65535;

std::optional<ServerRecord> server_from_json(const Json& record) {
    QString base_url = first_text(record, {"base_url"});
    if (base_url.isEmpty()) {
        base_url = server_base_url(text_or(first_text(record, {"scheme"}), "https"),
                                   first_text(record, {"host", "ip"}),
                                   saturate_to_int(first_integer(record, {"port"}).value_or(0)));
    }
    auto server = make_server(first_text(record, {"name"}), base_url);
    if (server)
        server->added_by_user = is_truthy(field(record, "added_by_user"));
    return server;
}

} // namespace

void ServerRecord::record_ping(PingResult result) {
    hist.push_back(result);
    if (hist.size() > PINGS_KEPT)
        hist.erase(hist.begin());
}

std::optional<ServerRecord> make_server(const QString& name, const QString& base_url) {
    const QString base = normalized_base(base_url);
    const QUrl url(base);
    if (!is_http_url(url))
        return std::nullopt;
    return ServerRecord{
        .name = text_or(name.trimmed(), url.host()), .base_url = base, .host = url.host()};
}

QString server_base_url(const QString& scheme, const QString& host, int port) {
    if (port < 0 || port > MAX_PORT)
        return {};
    QUrl url;
    url.setScheme(trimmed_lower(scheme));
    url.setHost(host.trimmed());
    if (!is_http_url(url))
        return {};
    if (port > 0 && port != port_of(url))
        url.setPort(port);
    return url.toString();
}

const ServerRecord* find_server(const ServerList& servers, const QString& base_url) {
    const auto found = std::ranges::find(servers, base_url, &ServerRecord::base_url);
    return found == servers.end() ? nullptr : &*found;
}

ServerList servers_from_json(const Json& value) {
    ServerList servers;
    for (const Json& record : value.is_array() ? value : field(value, "servers")) {
        const auto server = server_from_json(record);
        if (server && !find_server(servers, server->base_url))
            servers.push_back(*server);
    }
    return servers;
}

Json servers_to_json(const ServerList& servers) {
    Json list = Json::array();
    for (const ServerRecord& server : servers)
        list.push_back({{"name", server.name},
                        {"base_url", server.base_url},
                        {"added_by_user", server.added_by_user}});
    return list;
}

} // namespace morvane
