// Remembers the server list and the chosen servers between starts. What was saved under another
// site reads as nothing, so that a token is never sent to that site's servers.
#pragma once

#include "data/auth/site.h"
#include "data/servers/server_record.h"

namespace morvane {

class StateRepository;

// A failed read or write is passed over: the program can run without any of this.
class ServerMemory {
public:
    ServerMemory(StateRepository& state, Site site);

    QString current_base_url() const;
    void save_current_base_url(const QString& base_url);

    QString manual_base_url() const;
    void save_manual_base_url(const QString& base_url);

    ServerList servers() const;
    void save_servers(const ServerList& servers);

private:
    QString _read(const QString& key) const;
    void _write(const QString& key, const QString& value);
    bool _is_for_this_site(const QString& key) const;
    bool _set(const QString& key, const QString& value);

    StateRepository& _state;
    Site _site;
};

} // namespace morvane
