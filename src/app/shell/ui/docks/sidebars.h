// Keeps the sidebar docks together on the left, at one width that the user sets by dragging.
#pragma once

#include "app/shell/dock_policy.h"

#include <QObject>
#include <vector>

class QDockWidget;
class QMainWindow;

namespace morvane {

class Scheduler;

class Sidebars : public QObject {
public:
    Sidebars(QMainWindow& window, Scheduler& scheduler);

    void add(QDockWidget& dock);
    // At the shared width, as far as the window's own allows.
    void show_sidebar_dock(QDockWidget& dock);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _prepare(QDockWidget& dock);
    void _apply_limits(QDockWidget& dock);
    void _settle_later(QDockWidget& dock);
    void _settle(QDockWidget& dock);
    void _remember_width(QDockWidget& dock);
    bool _is_docked_at_side(QDockWidget& dock) const;

    QMainWindow& _window;
    Scheduler& _scheduler;
    std::vector<QDockWidget*> _docks;
    int _shared_width = SIDEBAR_DEFAULT_WIDTH;
    // While a dock is being placed, its resizes are the layout's and not the user's.
    QDockWidget* _settling = nullptr;
};

} // namespace morvane
