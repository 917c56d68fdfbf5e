// How the program ends when the start does not reach the main window.
#pragma once

namespace morvane {

enum class StartExit {
    Cancelled = 0,
    NoStorage = 1,
    NoServer = 2,
};

} // namespace morvane
