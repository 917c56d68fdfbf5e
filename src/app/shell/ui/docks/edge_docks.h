// The window's docks, which live behind two strips of tabs: the sidebars on the left and the trade
// docks at the bottom. At most one dock of a strip is shown at a time.
#pragma once

#include "app/shell/dock_policy.h"
#include "app/shell/ui/docks/sidebars.h"

#include <QObject>
#include <functional>
#include <map>

class QDockWidget;
class QMainWindow;
class QWidget;

namespace morvane {

class CurrentTheme;
class EdgeTabBar;
class Scheduler;

class EdgeDocks : public QObject {
    Q_OBJECT

public:
    using ContentBuilder = std::function<QWidget*()>;

    EdgeDocks(QMainWindow& window, CurrentTheme& theme, Scheduler& scheduler);

    // Enables the dock's tab. The content is built when the dock is first shown, or ahead of it
    // (`build_ahead`); the dock owns it, and keeps it while hidden.
    void register_dock(EdgeDock key, ContentBuilder build_content);

    // Builds the dock and its content, hidden and styled, ahead of its first showing, which then
    // only shows it. Does nothing for a dock that is built or that nobody has registered.
    void build_ahead(EdgeDock key);

    // Null till the dock is built: at its first showing, or ahead of it.
    QDockWidget* dock(EdgeDock key) const;
    bool is_shown(EdgeDock key) const;
    // Does nothing for a dock that nobody has registered.
    void show_dock(EdgeDock key);
    void hide_dock(EdgeDock key);

Q_SIGNALS:
    // After every `show_dock`: the time to refresh the content.
    void dock_shown(morvane::EdgeDock key);

private:
    EdgeTabBar* _add_strip(std::span<const EdgeDock> keys, Qt::ToolBarArea area,
                           const QString& title, const QString& name_prefix);
    void _build_dock(EdgeDock key);
    void _toggle(EdgeDock key);
    void _on_floated(QDockWidget& dock);
    void _sync_tabs();

    QMainWindow& _window;
    CurrentTheme& _theme;
    Scheduler& _scheduler;
    Sidebars _sidebars;
    EdgeTabBar* _left_tabs;
    EdgeTabBar* _bottom_tabs;
    std::map<EdgeDock, ContentBuilder> _builders;
    std::map<EdgeDock, QDockWidget*> _docks;
};

} // namespace morvane
