// Keeps the list of data servers, pings them, and chooses the one that market data comes from.
#pragma once

#include "base/core/scheduler.h"
#include "base/net/http_client.h"
#include "data/servers/server_choice_policy.h"
#include "data/servers/server_memory.h"

#include <QObject>
#include <memory>

namespace morvane {

class ServerManager : public QObject {
    Q_OBJECT

public:
    ServerManager(StateRepository& state, const Site& site, QString token, Scheduler& scheduler,
                  QObject* parent = nullptr);

    // The saved choice until `start` has made another; empty when there is none.
    const QString& get_current_base_url() const { return _current_base_url; }
    // The current server's API base, else the site's.
    QString api_base_url() const;
    const ServerList& servers() const { return _servers; }

    void start();
    // Returns at once, and nothing is emitted or saved afterwards.
    void stop();

    // Both then pick the best server, unless the user has chosen one.
    void refresh_from_server();
    void add_local_server(ServerRecord server);

    void select_manual(const QString& base_url);

Q_SIGNALS:
    // After every round of pings, changed or not.
    void status_changed(morvane::ServerStatus status);
    void servers_updated(const morvane::ServerList& servers);
    // Only when the current server becomes another one.
    void server_selected(const QString& base_url, morvane::ServerSelectionReason reason);

private:
    void _fetch_list();
    void _on_list_fetched(const HttpResult& answer);
    void _include(const QString& base_url);
    void _start_round();
    void _on_ping(const QString& base_url, PingResult result);
    void _finish_round();
    void _select(const QString& base_url, ServerSelectionReason reason);

    Site _site;
    QString _token;
    ServerMemory _memory;
    ServerList _servers;
    QString _current_base_url;
    QString _manual_base_url;

    HttpClient _http;
    Timer _next_round;
    std::unique_ptr<QObject> _round; // Owns the pings in flight.
    std::size_t _pings_outstanding = 0;
    int _rounds_disconnected = 0;
    bool _running = false;
    bool _fetching = false;
    bool _refresh_requested = false;
    bool _wants_best = false;
};

} // namespace morvane
