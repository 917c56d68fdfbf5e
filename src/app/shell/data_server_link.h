// Follows the data-server manager: which API base is in use, and what a lost server means for the
// catalog and the charts once it is back.
#pragma once

#include "data/feeds/feed_stats.h"
#include "data/servers/server_choice_policy.h"

#include <QObject>

namespace morvane {

class ConnectionStates;
class ServerManager;
class SymbolCatalogSync;

class DataServerLink : public QObject {
    Q_OBJECT

public:
    DataServerLink(ServerManager& servers, SymbolCatalogSync& catalog_sync,
                   ConnectionStates& states);

    const QString& api_base_url() const { return _api_base_url; }

    void on_chart_provider_state(const ProviderState& state);

Q_SIGNALS:
    // Another server is in use. Whoever asks it for data takes the base from the first signal, so
    // that the second finds them all moved.
    void api_base_changed(const QString& api_base_url);
    void source_changed();
    // The same server answers again after it was lost.
    void reconnected();
    // The server has loaded its provider's history anew.
    void history_preloaded();

private:
    void _on_server_status(ServerStatus status);
    void _on_server_selected();

    ServerManager& _servers;
    SymbolCatalogSync& _catalog_sync;
    ConnectionStates& _states;
    QString _api_base_url;
    bool _is_connected = false;
    bool _pending_reload_on_connect = false;
    std::optional<EpochMillis> _last_preload_finished_at;
};

} // namespace morvane
