/*
 * Passes the server manager's status and choice on to the connection states, the symbol catalog
 * and whoever listens to the signals. It keeps its own copy of the API base, by which a move to
 * another server is told from a new choice of the same one. A loss is only noted, and the note is
 * used up at the next connection.
 */
#include "app/shell/data_server_link.h"

#include "app/shell/connection_states.h"
#include "data/feeds/catalog/symbol_catalog_sync.h"
#include "data/servers/server_manager.h"

#include <utility>

namespace morvane {

DataServerLink::DataServerLink(ServerManager& servers, SymbolCatalogSync& catalog_sync,
                               ConnectionStates& states)
    : _servers(servers),
      _catalog_sync(catalog_sync),
      _states(states),
      _api_base_url(servers.api_base_url()) {
    _catalog_sync.set_api_base_url(_api_base_url);
    connect(&servers, &ServerManager::status_changed, this, &DataServerLink::_on_server_status);
    connect(&servers, &ServerManager::server_selected, this, &DataServerLink::_on_server_selected);
}

void DataServerLink::on_chart_provider_state(const ProviderState& state) {
    // The first time reported is only a baseline: 1000 emits nothing, 1000 again neither, and 2000
    // then emits.
    const auto before = std::exchange(_last_preload_finished_at, state.preload_finished_at);
    if (before && state.preload_finished_at > *before)
        Q_EMIT history_preloaded();
}

void DataServerLink::_on_server_status(ServerStatus status) {
    _states.report_data_server_status(status);
    const bool was_connected = std::exchange(_is_connected, status == ServerStatus::Connected);
    if (status == ServerStatus::Disconnected)
        _pending_reload_on_connect = true;
    // Only the change from not connected to connected goes further; repeated reports end here.
    if (!_is_connected || was_connected)
        return;

    // The catalog is fetched again only when its last sync was not from the present base.
    if (_catalog_sync.last_synced_base() != _api_base_url)
        _catalog_sync.sync_symbols_from_server();
    if (std::exchange(_pending_reload_on_connect, false))
        Q_EMIT reconnected();
}

void DataServerLink::_on_server_selected() {
    _states.apply_data_server_status_now(ServerStatus::Connecting);
    // The first choice is often the site itself, which was serving already.
    if (_servers.api_base_url() == _api_base_url)
        return;
    _api_base_url = _servers.api_base_url();
    // These belong to the old server. Left as they were, they could announce a reconnection after
    // the move, or compare the preload times of two servers.
    _pending_reload_on_connect = false;
    _last_preload_finished_at.reset();
    _catalog_sync.set_api_base_url(_api_base_url);
    _catalog_sync.sync_symbols_from_server(true);
    Q_EMIT api_base_changed(_api_base_url);
    Q_EMIT source_changed();
}

} // namespace morvane
