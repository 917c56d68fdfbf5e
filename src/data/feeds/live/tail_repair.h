// Fetches a pair's newest bars again after the live stream has skipped minutes.
#pragma once

#include "base/core/clock.h"
#include "data/feeds/history/history_client.h"

#include <QObject>
#include <map>

namespace morvane {

class LiveStreams;

// On a one-minute chart skipped minutes are a gap, which chart loading sees and recovers. A longer
// bar hides them and would simply stay short, so only the feed can know. The answers go to the live
// tail alone: no chart has asked for them.
class TailRepair : public QObject {
    Q_OBJECT

public:
    // Between the end of one attempt for a pair and the next.
    static constexpr Millis PAUSE = 5s;

    TailRepair(const ProxyAccess& access, LiveStreams& live, const Clock& clock, Millis timeout);

    // Call it whenever the pair's bars change; that is also what retries a failed attempt.
    void repair_if_needed(const PairKey& pair);
    void cancel_all();

    const HistoryClient& client() const { return _client; }

Q_SIGNALS:
    void repaired(const morvane::PairKey& pair);

private:
    void _on_answered(const PairKey& pair, const BootstrapAnswer& answer);
    void _on_failed(const PairKey& pair, const QString& reason);

    LiveStreams& _live;
    const Clock& _clock;
    HistoryClient _client;
    std::map<PairKey, Millis> _not_before; // on the monotonic clock
};

} // namespace morvane
