// A strip of tabs on an edge of the window, in which no tab need be current.
#pragma once

#include "app/shell/dock_policy.h"
#include "base/theming/theme_mode.h"

#include <QTabBar>

namespace morvane {

// QTabBar always has a current tab and moves it on a click. This one leaves that index alone and
// paints as current only the tab that it is told to mark.
class EdgeTabBar : public QTabBar {
    Q_OBJECT

public:
    // Every tab starts disabled.
    EdgeTabBar(std::span<const EdgeDock> keys, Shape shape);

    std::span<const EdgeDock> keys() const { return _keys; }
    void enable_tab(EdgeDock key);

    std::optional<EdgeDock> marked() const { return _marked; }
    void set_marked(std::optional<EdgeDock> key);

    void apply_theme(ThemeMode mode);

Q_SIGNALS:
    void tab_pressed(morvane::EdgeDock key);

protected:
    void initStyleOption(QStyleOptionTab* option, int index) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    std::span<const EdgeDock> _keys;
    std::optional<EdgeDock> _marked;
};

} // namespace morvane
