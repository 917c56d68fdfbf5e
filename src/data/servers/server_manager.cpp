/*
 * Keeps a list of data servers, pings them in rounds and switches between them as
 * `plan_server_choice` advises. A round pings each listed server; its last result triggers the
 * decision, the signals and the timer for the next round. List fetches run beside the rounds and
 * start a fresh one when they end. Server list and choices are saved through `_memory`, so a new
 * manager resumes from them. Nothing is fetched or pinged before `start()`.
 */
#include "data/servers/server_manager.h"

#include "base/core/json.h"
#include "base/core/text.h"
#include "base/core/trace.h"
#include "base/net/tcp_ping.h"
#include "base/net/url.h"

#include <algorithm>

namespace morvane {
namespace {

constexpr Millis PING_INTERVAL = 2s;
constexpr Millis LIST_TIMEOUT = 10s;
// If each ping runs to its 700 ms limit, five rounds and the four pauses between them take about
// 11.5 s.
constexpr int ROUNDS_BETWEEN_LIST_RETRIES = 5;

Result<ServerList> read_server_list(const HttpResult& answer) {
    if (!answer)
        return fail(answer.error().to_error());
    if (!answer->is_success())
        return fail(format_text("HTTP {}", answer->status));
    ServerList servers = servers_from_json(parse_json(answer->body).value_or(Json()));
    // Treating an empty list as a failure keeps the merge from dropping known servers because of
    // it.
    if (servers.empty())
        return fail("The answer lists no server.");
    return servers;
}

} // namespace

ServerManager::ServerManager(StateRepository& state, const Site& site, QString token,
                             Scheduler& scheduler, QObject* parent)
    : QObject(parent),
      _site(site),
      _token(std::move(token)),
      _memory(state, site),
      _servers(_memory.servers()),
      _manual_base_url(_memory.manual_base_url()),
      _next_round(scheduler) {
    // A saved manual choice goes before the server last used.
    _current_base_url = text_or(_manual_base_url, _memory.current_base_url());
    _include(_current_base_url);
}

QString ServerManager::api_base_url() const {
    return _current_base_url.isEmpty() ? _site.api_base_url() : api_base_for(_current_base_url);
}

void ServerManager::start() {
    if (std::exchange(_running, true))
        return;
    // The cached list serves at once; the site's replaces it when it arrives.
    _fetch_list();
    // A round over an empty list would end at once and report Disconnected. The first round then
    // waits for the fetch, which starts one whether it succeeds or not.
    if (!_servers.empty())
        _start_round();
    Q_EMIT status_changed(ServerStatus::Connecting);
}

void ServerManager::stop() {
    _running = false;
    // Left set, this would make `_fetch_list` return early after a later `start()`.
    _fetching = false;
    _http.cancel_all();
    _next_round.stop();
    _round.reset();
}

void ServerManager::refresh_from_server() {
    // The flag is separate from the request: if a fetch is already under way, its answer fulfils
    // this refresh too.
    _refresh_requested = true;
    _fetch_list();
}

void ServerManager::add_local_server(ServerRecord server) {
    if (!find_server(_servers, server.base_url)) {
        server.added_by_user = true;
        _servers.push_back(std::move(server));
        _memory.save_servers(_servers);
    }
    // Lets the next decision leave a server that still answers, which it otherwise would not do.
    _wants_best = true;
    _start_round();
    Q_EMIT servers_updated(_servers);
}

void ServerManager::select_manual(const QString& base_url) {
    const QString base = normalized_base(base_url);
    _include(base);
    // Still missing after `_include` means that no server could be made from the address, so the
    // earlier choice stands.
    if (!find_server(_servers, base))
        return;
    // Set before the round starts, so that its decision already counts as manual and cannot switch
    // away.
    _manual_base_url = base;
    _memory.save_manual_base_url(base);
    _start_round();
    if (base != _current_base_url)
        _select(base, ServerSelectionReason::Manual);
}

void ServerManager::_fetch_list() {
    if (!_running || std::exchange(_fetching, true))
        return;
    _http.send({.url = join_url(_site.get_auth_base_url(), "api/desktop/data-servers/"),
                .headers = make_desktop_headers(_token),
                .timeout = LIST_TIMEOUT},
               [this](const HttpResult& answer) { _on_list_fetched(answer); });
}

void ServerManager::_on_list_fetched(const HttpResult& answer) {
    // Cleared first, because the round started below may itself ask for another fetch.
    _fetching = false;
    _wants_best |= std::exchange(_refresh_requested, false);
    const auto listed = read_server_list(answer);
    if (succeeded_or_traced("fetch the data servers", listed)) {
        _servers = merge_server_lists(*listed, _servers, _manual_base_url);
        _memory.save_servers(_servers);
    }
    _start_round();
}

// A saved or chosen server is pinged even when no list names it.
void ServerManager::_include(const QString& base_url) {
    const auto server = make_server({}, base_url);
    if (server && !find_server(_servers, server->base_url))
        _servers.push_back(*server);
}

// Replaces a round that is under way, whose list may be out of date.
void ServerManager::_start_round() {
    if (!_running)
        return;
    _next_round.stop();
    // The pings are tied to this object, so replacing it drops those of the old round. A late
    // result would upset the new count, or name a server that has left the list.
    _round = std::make_unique<QObject>();
    _pings_outstanding = _servers.size();
    for (const ServerRecord& server : _servers) {
        tcp_ping(
            server.host, port_of(QUrl(server.base_url)), SERVER_PING_TIMEOUT, *_round,
            [this, base_url = server.base_url](PingResult result) { _on_ping(base_url, result); });
    }
    if (_servers.empty())
        _finish_round();
}

void ServerManager::_on_ping(const QString& base_url, PingResult result) {
    // Relies on the server still being listed, as the result of `find` is not checked. Code that
    // removes servers must start a new round afterwards, as `_on_list_fetched` does.
    std::ranges::find(_servers, base_url, &ServerRecord::base_url)->record_ping(result);
    if (--_pings_outstanding == 0)
        _finish_round();
}

void ServerManager::_finish_round() {
    const auto plan =
        plan_server_choice(_servers, {.current_base_url = _current_base_url,
                                      .is_manual = !_manual_base_url.isEmpty(),
                                      .wants_best = std::exchange(_wants_best, false)});
    // When nothing answers, the servers may have moved.
    _rounds_disconnected = plan.status == ServerStatus::Connected ? 0 : _rounds_disconnected + 1;
    if (_rounds_disconnected >= ROUNDS_BETWEEN_LIST_RETRIES) {
        _rounds_disconnected = 0;
        _fetch_list();
    }
    // Set before the signals go out, so a slot that calls `stop()` or starts a round also stops
    // this timer.
    _next_round.start(PING_INTERVAL, [this] { _start_round(); });

    Q_EMIT servers_updated(_servers);
    if (!plan.switch_to.isEmpty())
        _select(plan.switch_to, plan.reason);
    Q_EMIT status_changed(plan.status);
}

void ServerManager::_select(const QString& base_url, ServerSelectionReason reason) {
    // Stored before the signal, so a slot that asks for `api_base_url()` gets the new server.
    _current_base_url = base_url;
    _memory.save_current_base_url(base_url);
    Q_EMIT server_selected(base_url, reason);
}

} // namespace morvane
