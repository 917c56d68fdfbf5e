/*
 * Polls positions several times at growing delays after a kick, more densely when a gateway
 * session is on, and offers a single delayed poll besides.
 */
#include "trading/lines/trade_sync_bursts.h"

#include "base/core/guarded_call.h"

namespace morvane {

namespace {

constexpr Millis GATEWAY_STEPS[] = {40ms, 160ms, 420ms, 900ms};
constexpr Millis OTHER_STEPS[] = {250ms, 1400ms};

} // namespace

void TradeSyncBursts::kick_sync_burst() {
    // Raising the token retires the steps of earlier bursts: they still fire, but _step finds
    // their token stale and does nothing.
    const std::uint64_t token = ++_token;
    const bool gateway = _p.gateway_session && _p.gateway_session();
    const auto schedule = [&](const auto& steps) {
        for (const Millis delay : steps)
            _p.scheduler.after(delay, this, [this, token] {
                guarded_call("run a trade sync burst step", [&] { _step(token); });
            });
    };
    if (gateway)
        schedule(GATEWAY_STEPS);
    else
        schedule(OTHER_STEPS);
}

void TradeSyncBursts::_step(std::uint64_t token) {
    if (token == _token && _p.poll_positions)
        _p.poll_positions();
}

// This poll carries no token, so a later burst does not cancel it. A delay of zero or less polls
// before returning.
void TradeSyncBursts::schedule_follow_up(Millis delay) {
    if (!_p.poll_positions)
        return;
    if (delay <= 0ms) {
        _p.poll_positions();
        return;
    }
    _p.scheduler.after(delay, this, [this] { _p.poll_positions(); });
}

} // namespace morvane
