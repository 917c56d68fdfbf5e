/*
 * Passes each bar that arrives as a demo quote from the loading events on to the demo engine,
 * under its pair's symbol and timeframe.
 */
#include "app/shell/ui/services.h"
#include "app/shell/ui/wiring/wiring.h"
#include "data/loading/loading_events.h"
#include "trading/demo/demo_engine.h"

namespace morvane {

void wire_demo_engine(Services& s) {
    QObject::connect(&s.loading.events(), &LoadingEvents::demo_quote,
                     [engine = s.demo_engine](const PairKey& pair, const CandlePayload& bar) {
                         engine->push_live_bar(pair.symbol, pair.timeframe, bar);
                     });
}

} // namespace morvane
