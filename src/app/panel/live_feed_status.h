// What the live data of one chart is doing: the text of its badge, whether it takes live bars, and
// when its countdown stops.
#pragma once

#include "app/panel/badge_content.h"
#include "data/market/candle_payload.h"
#include "data/market/pair_key.h"

#include <QObject>

namespace morvane {

class CandleCountdown;

class LiveFeedStatus : public QObject {
    Q_OBJECT

public:
    explicit LiveFeedStatus(CandleCountdown& countdown) : _countdown(countdown) {}

    // Back to waiting, with a message in place of the last bar.
    void reset(const PairKey& pair, bool accept_live, const QString& message = {});
    // Ignored unless live bars are accepted.
    void show_bar(const PairKey& pair, const CandlePayload& bar);
    // Recolours the last bar; without one it replaces the message.
    void set_line_state(const PairKey& pair, LiveLineState state);
    // Live bars are refused until the next reset that accepts them.
    void set_error(const PairKey& pair, const QString& message);

    bool accepts_live_bars() const { return _accepting; }
    const BadgeContent& content() const { return _content; }
    // The state alone, without the pair and the prices.
    BadgeContent brief_content() const;

Q_SIGNALS:
    void changed();

private:
    void _show(BadgeContent content);

    CandleCountdown& _countdown;
    BadgeContent _content;
    std::vector<BadgePart> _last_bar;
    bool _accepting = false;
};

} // namespace morvane
