#include "trading/desktop_api/account_records.h"

#include "base/core/json_records.h"
#include "base/core/numbers.h"
#include "base/core/text.h"
#include "trading/desktop_api/gateway_urls.h"
#include "trading/model/row_normalization.h"

#include <limits>

namespace morvane {
namespace {

struct RelayAddress {
    QString host;
    std::int64_t port = 0;

    bool is_complete() const { return !host.isEmpty() && port > 0; }
    QString text() const { return is_complete() ? format_text("{}:{}", host, port) : host; }
};

RelayAddress parse_proxy_endpoint(const Json& item) {
    RelayAddress relay{first_text(item, {"proxy_host"}),
                       as_whole_number(field(item, "proxy_port")).value_or(0)};
    const QStringList parts = first_text(item, {"proxy_endpoint"}).split(':');
    if (relay.is_complete() || parts.size() != 2)
        return relay;
    const auto port = parse_integer(parts[1]);
    if (!port)
        return relay;
    relay.host = text_or(parts[0].trimmed(), relay.host);
    if (const auto number = port.value_or(0);
        number > 0 && number <= std::numeric_limits<quint16>::max())
        relay.port = number;
    return relay;
}

void set_identity(Json& account, const Json& item, std::int64_t id) {
    const QString number = first_text(item, {"account_number", "account_no", "login"});
    const QString server = first_text(item, {"server_name", "broker_server_name"});
    QStringList names{number, server};
    names.removeAll(QString());

    account["id"] = id;
    account["account_number"] = number;
    account["login"] = number;
    account["display_name"] = text_or(first_text(item, {"display_name"}),
                                      text_or(names.join(" / "), format_text("Remote-{}", id)));
    account["broker_name"] = first_text(item, {"broker_name"});
    account["server_name"] = server;
    account["broker_server_name"] = server;
    account["broker_slug"] = first_text(item, {"broker_slug", "broker_code"});
    account["broker_email"] = first_text(item, {"broker_email", "email"});
}

void set_secrets(Json& account, const Json& item) {
    const QString token = first_text(item, {"connection_token", "socket_token", "auth_token",
                                            "proxy_token", "trade_socket_token"});
    for (const char* key : {"broker_password", "auth_token", "proxy_token", "trade_socket_token"})
        account.erase(key);
    account["password"] = "";
    account["trading_password"] = "";
    account["broker_password_required"] = false;
    account["connection_token"] = token;
    account["socket_token"] = token;
}

// Reads the identity and the token that were set before.
void set_connection(Json& account, const Json& item, const GatewayUrls& gateway) {
    const RelayAddress relay = parse_proxy_endpoint(item);
    const QString relay_url =
        first_text(item, {"http_proxy_url", "trade_socket_url", "desktop_socket_url", "relay_url"});
    const QString gateway_url = gateway.normalize_broker_gateway_session_open_url(
        first_text(item, {"broker_gateway_session_open_url", "session_open_url"}),
        first_text(item, {"broker_gateway_url", "gateway_url", "trade_gateway_url"}));

    account["proxy_host"] = relay.host;
    account["proxy_port"] = relay.port;
    account["proxy_endpoint"] = relay.text();
    account["ip_address"] = relay.text();
    account["http_proxy_url"] = relay_url;
    account["trade_socket_url"] = relay_url;
    account["broker_gateway_session_open_url"] = gateway_url;

    const char* relay_transport = relay_url.isEmpty() ? "direct_tcp" : "desktop_http_relay";
    account["socket_transport"] =
        text_or(first_text(item, {"socket_transport"}),
                gateway_url.isEmpty() ? relay_transport : "broker_gateway_wss");

    const auto has = [&account](const char* key) { return is_truthy(field(account, key)); };
    const bool by_tcp = relay.is_complete() && has("connection_token");
    const bool by_gateway = !gateway_url.isEmpty() && has("broker_slug") && has("account_number");
    account["can_connect"] = by_tcp || by_gateway || !relay_url.isEmpty();
}

void set_provisioning(Json& account, const Json& item) {
    account["status"] = first_text(item, {"status"}).toLower();
    account["portal_url"] = first_text(item, {"portal_url"});
    account["setup_url"] = first_text(item, {"setup_url", "portal_url"});
    account["has_vnc_setup"] = is_truthy(field(item, "has_vnc_setup"));
    account["assigned_host_name"] = first_text(item, {"assigned_host_name"});
    account["assigned_slot_no"] = as_whole_number(field(item, "assigned_slot_no")).value_or(0);
    account["container_name"] = first_text(item, {"container_name"});
    account["remote_container_status"] =
        first_text(item, {"remote_container_status", "container_connection_status",
                          "container_status", "proxy_connection_status", "proxy_status"})
            .toLower();
    account["mt5_binding_status"] =
        first_text(item,
                   {"mt5_binding_status", "meta_trader_account_binding_status",
                    "metatrader_account_binding_status", "account_binding_status", "mt5_status"})
            .toLower();
    account["mt5_binding_message"] =
        first_text(item, {"mt5_binding_message", "meta_trader_account_binding_message",
                          "metatrader_account_binding_message", "binding_message"});
    account["is_active"] = flag_or_true(item, "is_active");
}

} // namespace

std::optional<Json> normalize_demo_account(const Json& item, EpochSeconds now) {
    const QString number =
        first_text(item, {"account_no", "accountNumber", "account", "acc_no", "login"});
    if (number.isEmpty())
        return std::nullopt;
    const Json& margin = first_truthy(
        item, {"initial_margin", "initialMargin", "margin_initial", "margin", "balance"});

    Json account = item;
    account["account_no"] = number;
    account["display_name"] =
        text_or(first_text(item, {"name", "display_name"}), "mVn-Demo-" + number);
    account["initial_margin"] = as_number(margin).value_or(0);
    account["leverage"] = as_whole_number(first_truthy(item, {"leverage", "lever"})).value_or(0);
    account["fetched_at"] = now;
    return std::make_optional(std::move(account));
}

std::optional<Json> normalize_remote_account(const Json& item, const GatewayUrls& gateway) {
    const std::int64_t id = as_whole_number(field(item, "id")).value_or(0);
    if (id <= 0)
        return std::nullopt;
    Json account = item;
    set_identity(account, item, id);
    set_secrets(account, item);
    set_connection(account, item, gateway);
    set_provisioning(account, item);
    return std::make_optional(std::move(account));
}

} // namespace morvane
