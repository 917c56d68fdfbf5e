// The small panel that opens when a digit is typed on a chart, and takes a timeframe in minutes.
#pragma once

#include "base/core/scheduler.h"
#include "chart/canvas/input_handler.h"

#include <QFrame>

class QLineEdit;

namespace morvane {

class ChartCanvas;

class TimeframeQuickInput : public QFrame, public InputHandler {
    Q_OBJECT

public:
    TimeframeQuickInput(ChartCanvas& canvas, Scheduler& scheduler);

    bool press(const PointerEvent& event) override;
    bool key_press(const QKeyEvent& event) override;

Q_SIGNALS:
    // Only for the length of a supported timeframe.
    void timeframe_minutes_requested(int minutes);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool _field_key_press(int key);
    void _open(const QString& digit);
    void _close();
    void _apply();
    void _center();
    void _restyle();

    ChartCanvas& _canvas;
    QLineEdit* _field;
    Timer _close_after_focus_loss;
};

} // namespace morvane
