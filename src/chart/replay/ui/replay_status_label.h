// The time of a replay's step, on the bar of each chart that replays.
#pragma once

#include <QLabel>

namespace morvane {

// Every chart of a replay shows the same time at each step, and a label lays its text out anew to
// tell its size, at far more cost than looking the size up. So these labels share the sizes of the
// texts that they showed last.
class ReplayStatusLabel final : public QLabel {
public:
    using QLabel::QLabel;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    struct Hints {
        QSize size;
        QSize minimum;
    };

    Hints _hints() const;
};

} // namespace morvane
