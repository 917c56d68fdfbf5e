// The site's list of remote accounts, which lead to the relay, and the trade-manager service.
#pragma once

namespace morvane::standin {

class Relay;
class Server;
class TradeDesk;

void add_remote_account_routes(Server& server, const Relay& relay);

// The service token is the server's token.
void add_trade_manager_routes(Server& server, TradeDesk& desk);

} // namespace morvane::standin
