/*
 * Builds the window out of its menus, bars, workspace and docks, then turns Qt's window events
 * into signals and small state changes. The commands come first, because the menus and the top bar
 * are built from them. On a close, the closing flag is set before the signal goes out, and other
 * code relies on that order.
 */
#include "app/shell/ui/main_window.h"

#include "app/shell/ui/public_message_bar.h"
#include "app/shell/ui/status_line.h"
#include "app/shell/ui/top_bar.h"
#include "app/workspace/ui/workspace_area.h"
#include "base/platform/app_info.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace morvane {
namespace {

constexpr QSize RESTORED_SIZE(1400, 850);

} // namespace

// Members are initialised in the order the header declares them, not in the order written here.
// _commands must stay declared above _menus, which uses it, and _menus above the two bars that
// take the filled menu bar or its height.
MainWindow::MainWindow(CurrentTheme& theme, Scheduler& scheduler, ReleaseGates gates)
    : _menus(build_menus(*menuBar(), _commands, gates)),
      _top_bar(new TopBar(_commands, theme, *menuBar())),
      _public_message_bar(new PublicMessageBar(menuBar()->sizeHint().height())),
      _workspace_area(new WorkspaceArea),
      _status_line(new StatusLine),
      _docks(*this, theme, scheduler) {
    setWindowTitle(APP_NAME);
    resize(RESTORED_SIZE);
    // The default menu would offer to hide the edge strips, and with them the way to every dock.
    setContextMenuPolicy(Qt::NoContextMenu);
    setStatusBar(_status_line);

    auto* root = new QWidget;
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins({});
    layout->setSpacing(0);
    layout->addWidget(_public_message_bar);
    // The stretch of 1 gives the workspace the height that the message bar leaves.
    layout->addWidget(_workspace_area, 1);
    setCentralWidget(root);
    // Otherwise the plan combo starts with the focus, and an arrow key replaces the workspace.
    _workspace_area->setFocus();

    _commands.bind(Command::Exit, [this] { close(); });
    connect(new QShortcut(Qt::Key_F11, this), &QShortcut::activated, this,
            &MainWindow::toggle_fullscreen);
}

void MainWindow::toggle_fullscreen() {
    _is_fullscreen = !_is_fullscreen;
    if (_is_fullscreen)
        showFullScreen();
    else
        showMaximized();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Sent at each show event, not just the first, so work meant to run once needs its own guard.
    Q_EMIT shown();
}

void MainWindow::changeEvent(QEvent* event) {
    // Qt sends this event after the state has changed, so isMinimized() already tells the new
    // state.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        _docks.hide_dock(EdgeDock::LiveTrades);
    QMainWindow::changeEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Set before the signal, so that anything closing() starts already reads is_closing() as true,
    // and MessageBoxes then opens no box.
    _is_closing = true;
    Q_EMIT closing();
    QMainWindow::closeEvent(event);
}

} // namespace morvane
