// One live socket for each symbol that is watched, and the timeframes built from what it brings.
#pragma once

#include "base/core/clock.h"
#include "base/core/scheduler.h"
#include "data/feeds/feed_stats.h"
#include "data/feeds/live/timeframe_builder.h"

#include <QObject>
#include <map>
#include <memory>
#include <set>

namespace morvane {

class ProxyAccess;
class ReconnectingSocket;

// Symbols are full symbols.
class LiveStreams : public QObject {
    Q_OBJECT

public:
    LiveStreams(const ProxyAccess& access, const Clock& clock, Scheduler& scheduler);
    ~LiveStreams() override;

    // Opens the streams that are missing, and ends the others along with their bars.
    void watch(const std::set<QString>& symbols);
    // Forgets all bars and connects anew, for when the data server has changed.
    void restart();
    void stop();

    // A symbol can be given bars before it is watched.
    TimeframeBuilder& builder(const QString& symbol) { return _builders[symbol]; }

    bool is_connected() const;
    qint64 bytes_down() const { return _bytes_down; }
    // 0 and nothing before any bars have come.
    EpochMillis last_data_at() const { return _last_data_at; }
    std::optional<Millis> last_data_age() const;

Q_SIGNALS:
    void bars_changed(const QString& symbol);
    void unreachable(const QString& symbol);
    void provider_state_changed(const morvane::ProviderState& state);

private:
    std::unique_ptr<ReconnectingSocket> _make_socket(const QString& symbol);
    void _open(ReconnectingSocket& socket) const;
    void _on_message(const QString& symbol, const QByteArray& utf8);

    const ProxyAccess& _access;
    const Clock& _clock;
    Scheduler& _scheduler;
    std::map<QString, std::unique_ptr<ReconnectingSocket>> _sockets;
    std::map<QString, TimeframeBuilder> _builders;
    // Symbols whose socket was opened without a resume point and has brought no bars yet.
    std::set<QString> _awaiting_greeting;
    std::optional<ProviderState> _provider_state;
    qint64 _bytes_down = 0;
    EpochMillis _last_data_at = 0;
    Millis _last_data_monotonic{0};
};

} // namespace morvane
