// The stand-in gateway's trading account as the site lists it, for the account cache.
#pragma once

#include "base/core/json.h"
#include "standin/gateway_service.h"
#include "standin/server.h"
#include "standin/trade_desk.h"

namespace morvane {

// Under local id 7; its sessions open at the gateway whose address is `gateway_url`.
inline Json standin_broker_account(const QString& gateway_url) {
    return Json{
        {"id", 7},
        {"account_number", standin::TradeDesk::ACCOUNT_NUMBER},
        {"login", standin::TradeDesk::ACCOUNT_NUMBER},
        {"broker_slug", standin::GatewayService::BROKER_SLUG},
        {"broker_email", standin::GatewayService::EMAIL},
        {"broker_password", standin::GatewayService::PASSWORD},
        {"broker_gateway_session_open_url", gateway_url + standin::GatewayService::OPEN_PATH}};
}

// The same, at the gateway served by `gateway`.
inline Json standin_broker_account(const standin::Server& gateway) {
    return standin_broker_account(gateway.base_url());
}

} // namespace morvane
