// Lays the window's commands out as menus.
#pragma once

#include "trading/model/release_gates.h"

class QActionGroup;
class QMenu;
class QMenuBar;

namespace morvane {

class WindowCommands;

// The menus that features change later. The menu bar owns them.
struct Menus {
    QMenu* help = nullptr;
    // Not on the bar. The stored accounts go after its last separator, and into the group.
    QMenu* trade_accounts = nullptr;
    QActionGroup* trade_accounts_group = nullptr;
};

Menus build_menus(QMenuBar& bar, WindowCommands& commands, ReleaseGates gates);

} // namespace morvane
