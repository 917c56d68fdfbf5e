#include "app/shell/ui/services.h"
#include "app/shell/ui/wiring/wiring.h"
#include "base/core/trace.h"
#include "data/loading/loading_events.h"
#include "trading/accounts/account_policy.h"
#include "trading/demo/demo_engine.h"

namespace morvane {

// The account chosen in an earlier run, as far as the release switch still admits it. Until it is
// known the charts show no account's automatic risk/reward boxes.
void wire_trade_account(Services& s) {
    StateRepository& state = s.store->state();
    const Result<QString> stored =
        state.get_state(SELECTED_TRADE_ACCOUNT_STATE_KEY, MORVANE_DATA_ONLY_KEY);
    if (!succeeded_or_traced("read the selected trade account", stored))
        return;
    const ResolvedSelection resolved = resolve_selected_trade_account_state(*stored, s.gates);
    if (resolved.should_persist) {
        succeeded_or_traced(
            "store the selected trade account",
            state.set_state(SELECTED_TRADE_ACCOUNT_STATE_KEY, resolved.selection.key));
    }
    s.chart_sync.persistence().set_active_account_key(
        resolved.selection.monitor_account_key().value_or(QString()));
}

void wire_demo_engine(Services& s) {
    QObject::connect(&s.loading.events(), &LoadingEvents::demo_quote,
                     [engine = s.demo_engine](const PairKey& pair, const CandlePayload& bar) {
                         engine->push_live_bar(pair.symbol, pair.timeframe, bar);
                     });
}

} // namespace morvane
