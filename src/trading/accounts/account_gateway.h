// The broker gateway as trade commands of the selected account see it: the transport's sessions,
// with the broker's clock of this window and the rule for errors that call for a fresh session.
#pragma once

#include "trading/commands/broker_gateway.h"

#include <memory>

namespace morvane {

class BrokerTime;

// False for a session that another device or socket took over; true for a refusal and for the
// errors of a session that the gateway no longer knows or whose sockets are gone.
bool broker_gateway_error_needs_reconnect(const QString& text);

std::shared_ptr<BrokerGateway> make_account_gateway(std::shared_ptr<BrokerGateway> transport,
                                                    std::shared_ptr<BrokerTime> time);

} // namespace morvane
