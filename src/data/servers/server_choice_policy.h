// Decides, from the pings, which data server to use and what to say of the connection.
#pragma once

#include "base/core/time_units.h"
#include "data/servers/server_record.h"

namespace morvane {

inline constexpr Millis SERVER_PING_TIMEOUT = 700ms;

enum class ServerStatus { Disconnected, Connecting, Connected };
enum class ServerSelectionReason { Best, Failover, Manual };

struct ServerChoice {
    QString current_base_url;
    bool is_manual = false;
    // The list was edited or refreshed, so a better server may replace one that still answers.
    bool wants_best = false;
};

struct ServerChoicePlan {
    ServerStatus status = ServerStatus::Disconnected;
    QString switch_to; // Empty to stay.
    ServerSelectionReason reason = ServerSelectionReason::Best;
};

// Among the servers whose last ping was answered, the best has the lowest mean of its recent
// pings, a lost one counting as the time-out. Nothing replaces a manual choice.
ServerChoicePlan plan_server_choice(const ServerList& servers, const ServerChoice& choice);

// The site's list, followed by the known servers that the user added or chose. Pings carry over.
ServerList merge_server_lists(ServerList from_site, const ServerList& known,
                              const QString& manual_base_url);

} // namespace morvane
