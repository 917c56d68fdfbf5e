// The slim title bar of a sidebar: two grips by which it can be dragged, and nothing else.
#pragma once

#include "base/theming/theme_mode.h"

#include <QWidget>

namespace morvane {

// It ignores its mouse events, so that they reach the dock and the dock drags itself.
class DockGripTitleBar : public QWidget {
    Q_OBJECT

public:
    explicit DockGripTitleBar(QWidget* dock);

    void apply_theme(ThemeMode mode);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace morvane
