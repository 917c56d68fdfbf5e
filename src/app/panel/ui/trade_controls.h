// The two controls of the trade panel that behave unlike Qt's own.
#pragma once

#include <QDoubleSpinBox>
#include <QSequentialAnimationGroup>
#include <QToolButton>

namespace morvane {

// Steps as soon as the wheel turns over it, without a click first. A typed comma counts as
// the decimal point: dropping it would turn "0,5" into five.
class WheelDoubleSpinBox : public QDoubleSpinBox {
    Q_OBJECT

public:
    using QDoubleSpinBox::QDoubleSpinBox;

protected:
    QValidator::State validate(QString& text, int& position) const override;
    void wheelEvent(QWheelEvent* event) override;
};

// A switch whose icon swells briefly when it is clicked on, and shrinks when it is clicked off.
class PulsingToolButton : public QToolButton {
    Q_OBJECT

public:
    explicit PulsingToolButton(QWidget* parent = nullptr);

private:
    void _pulse(bool on);
    void _add_step(QSize from, QSize to, int duration_ms);

    QSequentialAnimationGroup _animation;
};

} // namespace morvane
