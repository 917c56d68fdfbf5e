// What chart loading tells the rest of the program. Connect directly: the order matters.
#pragma once

#include "data/market/candle_payload.h"
#include "data/market/pair_key.h"

#include <QObject>

namespace morvane {

class LoadingEvents : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    // One render of a whole series into a panel, in this order.
    void saved_view_wanted(int slot); // hand the view its saved zoom and pan, if any,
    void shown_view_wanted(int slot); // or those that it has now
    void session_time_context_wanted(int slot, const morvane::Bars& bars); // before they are set
    void drawings_wanted(int slot);                                        // just after
    void chart_rendered(int slot); // for whatever else is laid over the bars

    // The price alerts of a bare symbol should be put on its charts again.
    void alerts_refresh_wanted(const QString& symbol);

    // The newest bar of a bare symbol, once each time that charts were given live bars.
    void live_price(const QString& symbol, const morvane::CandlePayload& bar);
    // The newest live bar of a pair whenever its quote has changed, for the demo engine.
    void demo_quote(const morvane::PairKey& pair, const morvane::CandlePayload& bar);
};

} // namespace morvane
