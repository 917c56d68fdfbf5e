// The trade accounts manager's test of a broker account, over the program's gateway sessions.
#pragma once

#include "trading/accounts/broker_gateway_tester.h"

namespace morvane {

class GatewaySessions;

// Both calls block; the sockets of a tested session are closed before the test answers.
std::shared_ptr<BrokerGatewayTester>
make_gateway_account_tester(std::shared_ptr<GatewaySessions> sessions);

} // namespace morvane
