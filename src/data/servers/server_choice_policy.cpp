/*
 * Chooses a server from ping histories and merges server lists, as plain functions that keep no
 * state.
 */
#include "data/servers/server_choice_policy.h"

namespace morvane {
namespace {

// Pings of 40 ms, lost and 60 ms average (40 + 700 + 60) / 3, about 267 ms. An empty history would
// divide zero by zero, so `best_server` tests `rtt_ms()` first.
double mean_ping_ms(const ServerRecord& server) {
    double sum = 0.0;
    for (const PingResult& ping : server.hist)
        sum += ping.value_or(static_cast<double>(SERVER_PING_TIMEOUT.count()));
    return sum / static_cast<double>(server.hist.size());
}

const ServerRecord* best_server(const ServerList& servers) {
    const ServerRecord* best = nullptr;
    // The strict comparison keeps the earlier server on a tie.
    for (const ServerRecord& server : servers)
        if (server.rtt_ms() && (!best || mean_ping_ms(server) < mean_ping_ms(*best)))
            best = &server;
    return best;
}

} // namespace

ServerChoicePlan plan_server_choice(const ServerList& servers, const ServerChoice& choice) {
    const ServerRecord* current = find_server(servers, choice.current_base_url);
    const bool current_answers = current && current->rtt_ms();
    const ServerRecord* best = best_server(servers);

    const bool may_switch = !choice.is_manual && (choice.wants_best || !current_answers);
    // Comparing pointers is enough, since both lead into `servers`.
    if (!may_switch || !best || best == current)
        return {.status = current_answers ? ServerStatus::Connected : ServerStatus::Disconnected};

    // A current server that is no longer listed does not count as down, so the reason is then
    // Best.
    const bool current_is_down = current && !current_answers;
    return {.status = ServerStatus::Connected,
            .switch_to = best->base_url,
            .reason =
                current_is_down ? ServerSelectionReason::Failover : ServerSelectionReason::Best};
}

ServerList merge_server_lists(ServerList from_site, const ServerList& known,
                              const QString& manual_base_url) {
    for (ServerRecord& server : from_site) {
        const ServerRecord* before = find_server(known, server.base_url);
        // The user's mark is kept even when the site now lists the same server, so the server
        // stays if the site later drops it.
        server.added_by_user = before && before->added_by_user;
        if (before)
            server.hist = before->hist;
    }
    for (const ServerRecord& server : known) {
        const bool is_wanted = server.added_by_user || server.base_url == manual_base_url;
        if (is_wanted && !find_server(from_site, server.base_url))
            from_site.push_back(server);
    }
    return from_site;
}

} // namespace morvane
