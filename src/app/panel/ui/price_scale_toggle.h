// The small sliding switch that shows or hides a chart's price axis.
#pragma once

#include <QAbstractButton>

namespace morvane {

class PriceScaleToggle : public QAbstractButton {
    Q_OBJECT

public:
    explicit PriceScaleToggle(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace morvane
