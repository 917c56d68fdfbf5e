/*
 * Holds one width for all the sidebars and watches the resizes of the window and of each dock. A
 * resize of the window renews the width limits, and a resize of a dock that is not being placed
 * updates the shared width. Docks that are shown or docked again are then brought to that width.
 */
#include "app/shell/ui/docks/sidebars.h"

#include "base/core/scheduler.h"

#include <QDockWidget>
#include <QEvent>
#include <QMainWindow>

namespace morvane {
namespace {

// The dock layout animates, so a width that is set at once may not hold.
constexpr Millis SETTLE_DELAYS[] = {0ms, 80ms};

} // namespace

Sidebars::Sidebars(QMainWindow& window, Scheduler& scheduler)
    : _window(window), _scheduler(scheduler) {
    window.installEventFilter(this);
}

void Sidebars::add(QDockWidget& dock) {
    _docks.push_back(&dock);
    _prepare(dock);
    dock.installEventFilter(this);
    connect(&dock, &QDockWidget::topLevelChanged, this, [this, &dock](bool floating) {
        if (floating)
            _apply_limits(dock);
        else
            _settle_later(dock);
    });
}

void Sidebars::show_sidebar_dock(QDockWidget& dock) {
    // Comes before `show`, so that `_settling` is already set when showing the dock resizes it.
    _settle_later(dock);
    _prepare(dock);
    dock.show();
    _settle(dock);
}

bool Sidebars::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Resize)
        return false;
    for (QDockWidget* dock : _docks) {
        if (watched == &_window)
            _apply_limits(*dock);
        else if (watched == dock && dock != _settling)
            _remember_width(*dock);
    }
    // False lets the event go on to the widget it was meant for.
    return false;
}

void Sidebars::_prepare(QDockWidget& dock) {
    // A sidebar dropped at the right or the bottom is put back on the left when it settles; a
    // floating one stays where it is.
    if (!dock.isFloating() && _window.dockWidgetArea(&dock) != Qt::LeftDockWidgetArea)
        _window.addDockWidget(Qt::LeftDockWidgetArea, &dock);
    _apply_limits(dock);
}

void Sidebars::_apply_limits(QDockWidget& dock) {
    dock.setMinimumWidth(SIDEBAR_MIN_WIDTH);
    // The upper limit follows the window's width while the dock is at a side, and is lifted when
    // it floats.
    dock.setMaximumWidth(_is_docked_at_side(dock) ? sidebar_max_width(_window.width())
                                                  : QWIDGETSIZE_MAX);
}

void Sidebars::_settle_later(QDockWidget& dock) {
    _settling = &dock;
    for (const Millis delay : SETTLE_DELAYS) {
        _scheduler.after(delay, this, [this, &dock] {
            _prepare(dock);
            _settle(dock);
            _settling = nullptr;
        });
    }
}

void Sidebars::_settle(QDockWidget& dock) {
    // The clamped width is used for this resize only; `_shared_width` is not changed by it.
    const int target = sidebar_clamp_width(_shared_width, _window.width());
    if (_is_docked_at_side(dock) && should_resize_sidebar(dock.width(), target))
        _window.resizeDocks({&dock}, {target}, Qt::Horizontal);
}

void Sidebars::_remember_width(QDockWidget& dock) {
    if (!dock.isVisible() || !_is_docked_at_side(dock))
        return;
    // Without an answer the former width stands.
    _shared_width = remember_sidebar_width(_shared_width, dock.width(), _window.width())
                        .value_or(_shared_width);
}

bool Sidebars::_is_docked_at_side(QDockWidget& dock) const {
    const Qt::DockWidgetArea area = _window.dockWidgetArea(&dock);
    return !dock.isFloating() &&
           (area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea);
}

} // namespace morvane
