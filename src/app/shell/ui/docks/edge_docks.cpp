/*
 * Holds a builder for each registered dock and the dock itself once it is built. A press on a tab
 * goes through `_toggle` to `hide_dock` or `show_dock`; the latter builds a missing dock, hides
 * the rest of its group and shows it, a wide sidebar by way of `Sidebars`. Which tab is marked is
 * not tracked separately: `_sync_tabs` works it out from the docks' visibility after every change.
 */
#include "app/shell/ui/docks/edge_docks.h"

#include "app/shell/ui/docks/dock_grip_title_bar.h"
#include "app/shell/ui/docks/edge_tab_bar.h"
#include "base/core/guarded_call.h"
#include "base/core/scheduler.h"
#include "base/theming/current_theme.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QToolBar>
#include <algorithm>

namespace morvane {
namespace {

constexpr QSize SMALLEST_USABLE_FLOATING_SIZE(220, 120);
constexpr QSize FLOATING_SIZE(320, 180);

// A dock floats by being dragged out, so its title shows the close button alone.
constexpr char DOCK_CHROME[] = R"(
    QDockWidget { font-weight: 700; }
    QDockWidget::title { padding: 6px 32px 6px 10px; }
    QDockWidget::float-button { icon-size: 0px; width: 0; height: 0; }
    QDockWidget::close-button { subcontrol-position: center right; right: 5px; width: 18px; height: 18px; })";

} // namespace

// The order of the members matters: `_add_strip` runs in this list and uses `_window` and
// `_theme`, so both must be declared before the tabs. The two maps come after the tabs, so
// `_add_strip` may not touch them while it runs.
EdgeDocks::EdgeDocks(QMainWindow& window, CurrentTheme& theme, Scheduler& scheduler)
    : _window(window),
      _theme(theme),
      _scheduler(scheduler),
      _sidebars(window, scheduler),
      _left_tabs(_add_strip(LEFT_EDGE_DOCK_KEYS, Qt::LeftToolBarArea, "LeftPanels", "left")),
      _bottom_tabs(
          _add_strip(BOTTOM_EDGE_DOCK_KEYS, Qt::BottomToolBarArea, "BottomPanels", "bottom")) {
    // Without tabbed docks Qt never adds tab bars of its own beside the strips.
    window.setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
}

// Registering a key again replaces the builder but not a dock that is already built.
void EdgeDocks::register_dock(EdgeDock key, ContentBuilder build_content) {
    _builders[key] = std::move(build_content);
    (is_wide_sidebar(key) ? _left_tabs : _bottom_tabs)->enable_tab(key);
}

void EdgeDocks::build_ahead(EdgeDock key) {
    if (!_builders.contains(key) || dock(key))
        return;
    _build_dock(key);
    // Its style sheets are applied now, not in the turn that shows it.
    dock(key)->ensurePolished();
}

QDockWidget* EdgeDocks::dock(EdgeDock key) const {
    const auto found = _docks.find(key);
    return found == _docks.end() ? nullptr : found->second;
}

// Asks `isHidden` and not `isVisible`, so a dock still counts as shown while the main window
// itself is not on screen.
bool EdgeDocks::is_shown(EdgeDock key) const {
    return dock(key) && !dock(key)->isHidden();
}

void EdgeDocks::show_dock(EdgeDock key) {
    if (!_builders.contains(key))
        return;
    if (!dock(key))
        _build_dock(key);
    // The others go first, so that two docks of a group are never shown side by side. The group
    // may contain the key itself, which is skipped.
    for (const EdgeDock other : edge_tab_group_keys(key)) {
        if (other != key)
            hide_dock(other);
    }

    QDockWidget& shown = *dock(key);
    if (is_wide_sidebar(key))
        _sidebars.show_sidebar_dock(shown);
    else
        shown.show();
    shown.raise();
    shown.setFocus();
    _sync_tabs();
    // Comes last, when the dock is shown and its tab is marked. It is also emitted when the dock
    // was shown already.
    Q_EMIT dock_shown(key);
}

void EdgeDocks::hide_dock(EdgeDock key) {
    if (QDockWidget* hidden = dock(key))
        hidden->hide();
    _sync_tabs();
}

// The toolbar takes ownership of the tab bar and the window that of the toolbar, so the returned
// pointer is only borrowed.
EdgeTabBar* EdgeDocks::_add_strip(std::span<const EdgeDock> keys, Qt::ToolBarArea area,
                                  const QString& title, const QString& name_prefix) {
    auto* tabs = new EdgeTabBar(keys, area == Qt::LeftToolBarArea ? QTabBar::RoundedWest
                                                                  : QTabBar::RoundedSouth);
    tabs->setObjectName(name_prefix + "EdgeDockTabBar");
    tabs->apply_theme(_theme.mode());
    connect(&_theme, &CurrentTheme::changed, tabs, &EdgeTabBar::apply_theme);
    connect(tabs, &EdgeTabBar::tab_pressed, this,
            [this](EdgeDock key) { guarded_call("toggle a dock", [&] { _toggle(key); }); });

    auto* strip = new QToolBar(title);
    strip->setObjectName(name_prefix + "EdgeDockToolbar");
    strip->setMovable(false);
    strip->setStyleSheet("QToolBar { background: transparent; padding: 0; spacing: 0; }");
    strip->addWidget(tabs);
    _window.addToolBar(area, strip);
    return tabs;
}

// The key must be registered and not yet built; both callers check this first. The builder runs
// before anything is stored, so if it throws, the dock still counts as not built.
void EdgeDocks::_build_dock(EdgeDock key) {
    QWidget* content = _builders.at(key)();
    const EdgeDockInfo& info = edge_dock_info(key);
    auto* built = new QDockWidget(info.title, &_window);
    built->setObjectName(info.object_name);
    built->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea |
                           Qt::BottomDockWidgetArea);
    built->setStyleSheet(DOCK_CHROME);
    built->setWidget(content);
    // Hidden before the signal is connected and before the window gets the dock, so building ahead
    // shows nothing on screen.
    built->hide();
    _docks[key] = built;
    connect(built, &QDockWidget::visibilityChanged, this, [this, built](bool visible) {
        // Qt would pass the keyboard on to the plan combo, where an arrow key replaces the charts.
        if (!visible && built->isAncestorOf(_window.focusWidget()))
            _window.centralWidget()->setFocus();
        // A dock can be closed by its own close button, which does not pass through `hide_dock`,
        // so the marks must follow this signal too.
        _sync_tabs();
    });

    if (is_wide_sidebar(key)) {
        auto* grip = new DockGripTitleBar(built);
        grip->apply_theme(_theme.mode());
        connect(&_theme, &CurrentTheme::changed, grip, &DockGripTitleBar::apply_theme);
        built->setTitleBarWidget(grip);
        _sidebars.add(*built);
    } else {
        _window.addDockWidget(Qt::BottomDockWidgetArea, built);
        // The work is posted and not done inside the signal. By the time it runs the dock may be
        // docked or hidden again, which is why `_on_floated` checks both.
        connect(built, &QDockWidget::topLevelChanged, this,
                [this, built] { _scheduler.post(this, [this, built] { _on_floated(*built); }); });
    }
}

void EdgeDocks::_toggle(EdgeDock key) {
    if (is_shown(key))
        hide_dock(key);
    else
        show_dock(key);
}

void EdgeDocks::_on_floated(QDockWidget& dock) {
    if (!dock.isFloating() || dock.isHidden())
        return;
    dock.raise();
    dock.activateWindow();
    // Only a dock that is too small in some direction is resized. One of 200x150 is narrower than
    // 220, so it grows to at least 320x180, or more if its size hint asks for it; one of 220x120
    // stays as it is.
    if (dock.size().expandedTo(SMALLEST_USABLE_FLOATING_SIZE) != dock.size())
        dock.resize(dock.size().expandedTo(FLOATING_SIZE).expandedTo(dock.sizeHint()));
}

void EdgeDocks::_sync_tabs() {
    for (EdgeTabBar* tabs : {_left_tabs, _bottom_tabs}) {
        const auto keys = tabs->keys();
        // The first shown dock in the order of the strip is marked, and with none shown the mark
        // is taken away.
        const auto shown = std::ranges::find_if(keys, [&](EdgeDock key) { return is_shown(key); });
        tabs->set_marked(shown == keys.end() ? std::nullopt : std::optional(*shown));
    }
}

} // namespace morvane
