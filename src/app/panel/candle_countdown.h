// Counts down to the close of the forming bar. It is anchored on a live bar and then runs on by
// itself, into the following periods if no new bar arrives.
#pragma once

#include "app/panel/server_clock.h"
#include "base/core/scheduler.h"

#include <QObject>
#include <optional>

namespace morvane {

class CandleCountdown : public QObject {
    Q_OBJECT

public:
    CandleCountdown(const Clock& clock, Scheduler& scheduler);

    // A closed bar or an unknown timeframe stops the countdown.
    void seed(const QString& timeframe, const CandlePayload& bar);
    // The server's clock and the spread are kept.
    void clear();

    // The record counts as the present moment, so hand each one over once, when it arrives.
    void update_candle_countdown_clock(const StorageTime& record);

    // An empty text takes the spread off the label.
    void set_real_server_spread_text(const QString& text);
    void clear_real_server_spread_text() { set_real_server_spread_text({}); }

    // Both are empty while nothing is counted.
    const QString& label_text() const { return _label_text; } // "Close: 00:41.362 | Spread: 12"
    const QString& short_text() const { return _short_text; } // "00:41"

Q_SIGNALS:
    void changed();

private:
    // Without the server's time the local clock is held back by the lag of the packets. The
    // correction moves to its new value over one period, so that the countdown never jumps.
    struct LagEasing {
        Millis from{0};
        Millis to{0};
        Millis started{0};
        Millis duration{0};

        Millis at(Millis monotonic) const;
    };

    struct Anchor {
        EpochMillis open = 0;
        EpochMillis close = 0;
        Millis period{0};
        EpochMillis received = 0;
        Millis received_monotonic{0};
        bool predicted = false; // rolled past a close without a new bar
        LagEasing lag;
    };

    void _anchor_on(const CandlePayload& bar, Millis period);
    EpochMillis _shown_now() const;
    void _refresh();
    void _show(const QString& label_text, const QString& short_text);

    const Clock& _clock;
    ServerClock _server_clock;
    Timer _tick;
    std::optional<Anchor> _anchor;
    QString _spread;
    QString _label_text;
    QString _short_text;
};

} // namespace morvane
