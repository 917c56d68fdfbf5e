/*
 * Answers questions about the docks from fixed tables and integer arithmetic, without touching a
 * widget or keeping state. Widths are held between a fixed minimum and a maximum that follows the
 * window and is never below that minimum, as std::clamp requires.
 */
#include "app/shell/dock_policy.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace morvane {
namespace {

constexpr int SIDEBAR_MAX_WIDTH = 540;
constexpr int SIDEBAR_MAX_PERCENT_OF_WINDOW = 45;
constexpr int RESIZE_TOLERANCE = 8;
constexpr int SMALLEST_REMEMBERED_CHANGE = 4;

// In the order of EdgeDock.
constexpr std::array<EdgeDockInfo, 5> EDGE_DOCKS{{
    {"Symbols", "symbolListDock", "symbol_list"},
    {"Accounts", "tradeAccountsDock", nullptr},
    {"Live Trades", "liveTradesDock", "live_trades"},
    {"Pendings", "pendingOrdersDock", nullptr},
    {"Trade History", "tradeHistoryDock", "trade_history"},
}};

} // namespace

// Indexes the table by the enumerator's value, so a new dock needs its row at the same position.
const EdgeDockInfo& edge_dock_info(EdgeDock key) {
    return EDGE_DOCKS.at(std::to_underlying(key));
}

bool is_wide_sidebar(EdgeDock key) {
    return std::ranges::count(LEFT_EDGE_DOCK_KEYS, key) > 0;
}

std::span<const EdgeDock> edge_tab_group_keys(EdgeDock key) {
    if (is_wide_sidebar(key))
        return LEFT_EDGE_DOCK_KEYS;
    return BOTTOM_EDGE_DOCK_KEYS;
}

int sidebar_max_width(int window_width) {
    if (window_width <= 0)
        return SIDEBAR_MAX_WIDTH;
    // A window of 1000 allows 450; one of 600 would allow 270 and gets the minimum, 280.
    return std::clamp(window_width * SIDEBAR_MAX_PERCENT_OF_WINDOW / 100, SIDEBAR_MIN_WIDTH,
                      SIDEBAR_MAX_WIDTH);
}

int sidebar_clamp_width(int width, int window_width) {
    return std::clamp(width > 0 ? width : SIDEBAR_DEFAULT_WIDTH, SIDEBAR_MIN_WIDTH,
                      sidebar_max_width(window_width));
}

bool should_resize_sidebar(int current_width, int target_width) {
    // For a target of 360, a current width of 368 is left alone and 369 is not.
    return target_width > 0 && std::abs(current_width - target_width) > RESIZE_TOLERANCE;
}

std::optional<int> remember_sidebar_width(int previous_shared_width, int observed_width,
                                          int window_width) {
    const int width = sidebar_clamp_width(observed_width, window_width);
    // The observed width itself is tested, because clamping has already turned a zero into the
    // default. After a shared width of 360, an observed 363 gives nothing and 364 is returned, if
    // the window allows it.
    if (observed_width <= 0 || std::abs(width - previous_shared_width) < SMALLEST_REMEMBERED_CHANGE)
        return std::nullopt;
    return width;
}

} // namespace morvane
