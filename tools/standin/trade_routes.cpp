/*
 * Registers the HTTP routes that list three remote accounts and that modify or cancel pending
 * orders. The account list is assembled afresh for each request from the live relay and server,
 * and its entries differ in how a client is told to connect. The order routes turn a REST call
 * into a trade desk command, with the order taken from the path and the other fields from the
 * body. Handlers keep references to the server, relay and desk, so those objects must outlive the
 * serving of requests.
 */
#include "standin/trade_routes.h"

#include "standin/relay.h"
#include "standin/server.h"
#include "standin/trade_desk.h"

namespace morvane::standin {
namespace {

// Merges the connection's keys over the shared ones, so a key present in both takes the
// connection's value. Each account gets the same account number, the one in the order routes'
// path; only `id` and `display_name` tell the shared part apart.
Json remote_account(int id, const char* name, const Json& connection) {
    Json account{{"id", id},
                 {"display_name", name},
                 {"account_number", TradeDesk::ACCOUNT_NUMBER},
                 {"server_name", "Stand-in"},
                 {"status", "active"}};
    account.update(connection);
    return account;
}

Response change_order(TradeDesk& desk, const QString& command, const Request& request) {
    // A body that fails to parse becomes null and so gets the same 400 as valid JSON that is no
    // object, such as `[1]`. This holds for a cancel too, which needs at least `{}`.
    Json fields = parse_json(request.body).value_or(Json());
    if (!fields.is_object())
        return error_response(400, "BODY_INVALID", "The body is no JSON object.");
    // The last path segment replaces any `order` in the body:
    // `/morvane-api/accounts/200001/orders/1001` gives "1001", passed on as text and not as a
    // number.
    fields["order"] = request.path.section('/', -1);
    const Json data = desk.answer(command, fields).value_or(Json());
    return json_response({{"s", "ok"}, {"result", field(data, "result")}});
}

} // namespace

void add_remote_account_routes(Server& server, const Relay& relay) {
    server.route("GET", "/api/desktop/remote-accounts/", Access::Token, [&](const Request&) {
        // The relay's address and port are read within the handler, so the list shows their values
        // at the time of the request, not at registration.
        const Json by_http{{"http_proxy_url", relay.http_url()}};
        const Json by_tcp{{"proxy_host", "127.0.0.1"},
                          {"proxy_port", relay.tcp_port()},
                          {"connection_token", server.token()}};
        Json http_account = remote_account(1, "HTTP relay", by_http);
        http_account.update(Json{{"remote_container_status", "online"},
                                 {"mt5_binding_status", "bound"},
                                 {"assigned_host_name", "standin-host"},
                                 {"assigned_slot_no", 1},
                                 {"container_name", "standin-relay-1"},
                                 {"has_vnc_setup", false}});
        Json tcp_account = remote_account(2, "TCP relay", by_tcp);
        tcp_account.update(Json{{"remote_container_status", "online"},
                                {"mt5_binding_status", "not_logged_in"},
                                {"assigned_host_name", "standin-host"},
                                {"assigned_slot_no", 2},
                                {"container_name", "standin-relay-2"},
                                {"has_vnc_setup", true}});
        // The gateway account carries no container, slot or binding fields, unlike the two relay
        // accounts.
        const Json by_gateway{{"socket_transport", "broker_gateway_wss"},
                              {"broker_gateway_session_open_url",
                               (server.base_url() + "/api/v1/sessions/open/").toStdString()},
                              {"broker_slug", "tarnix-finance"},
                              {"broker_email", "trader@standin.invalid"}};
        return json_response(
            {{"results",
              Json::array({http_account, tcp_account, remote_account(3, "Gateway", by_gateway)})}});
    });
}

void add_trade_manager_routes(Server& server, TradeDesk& desk) {
    // The account number is a fixed part of the pattern, and only the order varies.
    const QString orders = "/morvane-api/accounts/" + TradeDesk::ACCOUNT_NUMBER + "/orders/*";
    server.route("PUT", orders, Access::Token, [&desk](const Request& request) {
        return change_order(desk, "order.modify", request);
    });
    server.route("DELETE", orders, Access::Token, [&desk](const Request& request) {
        return change_order(desk, "order.cancel", request);
    });
}

} // namespace morvane::standin
