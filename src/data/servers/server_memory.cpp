#include "data/servers/server_memory.h"

#include "base/core/json.h"
#include "base/core/trace.h"
#include "data/storage/state_repository.h"

namespace morvane {
namespace {

const QString CURRENT_KEY = "server_base_url";
const QString MANUAL_KEY = "server_manual_base_url";
const QString LIST_KEY = "data_servers_cache";

QString site_key_of(const QString& key) {
    return key + "_site_base";
}

} // namespace

ServerMemory::ServerMemory(StateRepository& state, Site site)
    : _state(state), _site(std::move(site)) {}

QString ServerMemory::current_base_url() const {
    return _read(CURRENT_KEY);
}

void ServerMemory::save_current_base_url(const QString& base_url) {
    _write(CURRENT_KEY, base_url);
}

QString ServerMemory::manual_base_url() const {
    return _read(MANUAL_KEY);
}

void ServerMemory::save_manual_base_url(const QString& base_url) {
    _write(MANUAL_KEY, base_url);
}

ServerList ServerMemory::servers() const {
    return servers_from_json(parse_json_text(_read(LIST_KEY)).value_or(Json()));
}

void ServerMemory::save_servers(const ServerList& servers) {
    _write(LIST_KEY, json_text(servers_to_json(servers)));
}

QString ServerMemory::_read(const QString& key) const {
    return _is_for_this_site(key) ? _state.get_state(key).value_or(QString()) : QString();
}

void ServerMemory::_write(const QString& key, const QString& value) {
    // Emptied first, so that no failure leaves one site's value under the name of another.
    const bool is_ours = _is_for_this_site(key) ||
                         (_set(key, {}) && _set(site_key_of(key), _site.get_auth_base_url()));
    if (is_ours)
        _set(key, value);
}

bool ServerMemory::_is_for_this_site(const QString& key) const {
    return _state.get_state(site_key_of(key)) == _site.get_auth_base_url();
}

bool ServerMemory::_set(const QString& key, const QString& value) {
    return succeeded_or_traced("save " + key, _state.set_state(key, value));
}

} // namespace morvane
