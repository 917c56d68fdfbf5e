// The application's one window. It only puts its parts together: what they show and do is wired by
// the workstation.
#pragma once

#include "app/shell/ui/docks/edge_docks.h"
#include "app/shell/ui/menus.h"
#include "app/shell/ui/window_commands.h"

#include <QMainWindow>

namespace morvane {

class CurrentTheme;
class PublicMessageBar;
class Scheduler;
class StatusLine;
class TopBar;
class WorkspaceArea;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(CurrentTheme& theme, Scheduler& scheduler, ReleaseGates gates);

    WindowCommands& commands() { return _commands; }
    const Menus& menus() const { return _menus; }
    TopBar& top_bar() const { return *_top_bar; }
    PublicMessageBar& public_message_bar() const { return *_public_message_bar; }
    WorkspaceArea& workspace_area() const { return *_workspace_area; }
    EdgeDocks& docks() { return _docks; }
    StatusLine& status_line() const { return *_status_line; }

    // Leaving full screen always returns to the maximised window.
    void toggle_fullscreen();
    // From the trader's close on, while the objects behind the hidden window stop.
    bool is_closing() const { return _is_closing; }

Q_SIGNALS:
    void shown();
    // A request to close is never refused.
    void closing();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    WindowCommands _commands;
    Menus _menus;
    TopBar* _top_bar;
    PublicMessageBar* _public_message_bar;
    WorkspaceArea* _workspace_area;
    StatusLine* _status_line;
    EdgeDocks _docks;
    bool _is_fullscreen = false;
    bool _is_closing = false;
};

} // namespace morvane
