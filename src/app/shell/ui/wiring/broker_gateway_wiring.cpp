#include "app/shell/ui/services.h"
#include "app/shell/ui/wiring/wiring.h"

namespace morvane {

void wire_broker_gateway(Services& s) {
    // Ends every session's threads; each session closes within a fraction of a second.
    s.shutdown.add(ShutdownStage::TradeConnection, [&s] { s.gateway_sessions->shutdown(); });
}

} // namespace morvane
