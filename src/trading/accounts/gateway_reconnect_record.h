// What a later connect of a broker account needs to resume its gateway session, also after a
// restart: one JSON record per account in the app state, whose reconnect token is kept only in
// protected form. A record that cannot be read is no record, and the connect opens afresh.
#pragma once

#include "base/core/json.h"
#include "trading/desktop_api/gateway_sessions.h"

namespace morvane {

class Clock;
class StateRepository;

QString broker_gateway_reconnect_state_key(std::int64_t account_id);

// The stored record with its token turned back under `reconnect_token`; an empty object when there
// is none or it cannot be read.
Json load_broker_gateway_reconnect_state(StateRepository& state, std::int64_t account_id);
// Written only for a session with an epoch and a token, and only when the token can be protected;
// otherwise the previous record stays.
void remember_broker_gateway_reconnect_state(StateRepository& state, const Clock& clock,
                                             std::int64_t account_id,
                                             const GatewayReconnectMetadata& session);
void clear_broker_gateway_reconnect_state(StateRepository& state, std::int64_t account_id);

} // namespace morvane
