/*
 * Adds four GET routes that keep no state of their own: the answers are fixed JSON, apart from the
 * data server entry, which names the server itself. The helpers build the JSON anew for a request
 * and `json_response` wraps it.
 */
#include "standin/site_routes.h"

#include "standin/server.h"

namespace morvane::standin {
namespace {

Json user() {
    return {{"email", "trader@standin.invalid"}};
}

Json data_servers(const Server& server) {
    const Json itself{
        {"name", "Stand-in (synthetic prices)"},
        {"base_url", server.base_url()},
        {"host", "127.0.0.1"},
    };
    return Json::array({itself});
}

Json demo_accounts() {
    return Json::array({
        {{"account_no", "100001"},
         {"name", "Demo 10K"},
         {"initial_margin", 10'000.0},
         {"leverage", 100}},
        {{"account_no", "100002"},
         {"name", "Demo 100K"},
         {"initial_margin", 100'000.0},
         {"leverage", 500}},
    });
}

} // namespace

void add_site_routes(Server& server) {
    server.route("GET", "/api/health/", Access::Public,
                 [](const Request&) { return json_response({{"ok", true}}); });
    server.route("GET", "/api/desktop/auth/me", Access::Token,
                 [](const Request&) { return json_response({{"ok", true}, {"user", user()}}); });
    // The port may be unknown until the server listens, so the handler keeps a reference and asks
    // for the base URL at request time.
    server.route("GET", "/api/desktop/data-servers/", Access::Token, [&server](const Request&) {
        return json_response({{"servers", data_servers(server)}});
    });
    server.route("GET", "/api/desktop/demo-accounts/", Access::Token, [](const Request&) {
        return json_response({{"user", user()}, {"results", demo_accounts()}});
    });
}

} // namespace morvane::standin
