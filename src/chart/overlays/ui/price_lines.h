// The lines that mark the market's prices on a chart: the last price with its badge, and the ask.
#pragma once

#include "base/core/clock.h"
#include "base/core/scheduler.h"
#include "chart/overlays/last_price_policy.h"

#include <QObject>
#include <optional>

namespace morvane {

namespace plot {
class GuideLineItem;
}
class ChartCanvas;
class LastPriceOverlayItem;

// The setters of both classes cost next to nothing when they change nothing.
class LastPriceLine : public QObject {
public:
    LastPriceLine(ChartCanvas& canvas, const Clock& clock, Scheduler& scheduler);

    // Replaces the line's own countdown until it is set to an empty text.
    void set_countdown_text(const QString& text);
    // One whose price is not above zero is none.
    void set_override(const std::optional<LastPriceOverride>& outside);

private:
    void _update();
    QString _countdown_text() const;

    ChartCanvas& _canvas;
    const Clock& _clock;
    plot::GuideLineItem* _line;
    LastPriceOverlayItem* _badge;
    Timer _countdown_timer;
    std::optional<EpochSeconds> _last_live_update;
    QString _external_countdown;
    std::optional<LastPriceOverride> _override;
};

class AskPriceLine {
public:
    explicit AskPriceLine(ChartCanvas& canvas);

    // A price that is not above zero hides the line. An empty colour keeps the last one, and one
    // that cannot be read is the default.
    void set_state(double price, const QString& color = {});
    void clear() { set_state(0.0); }

private:
    void _set_color(const QColor& color);

    plot::GuideLineItem* _line;
};

} // namespace morvane
