// The window's five docks, the edge strips behind which they live, and how wide a sidebar may be.
#pragma once

#include <array>
#include <optional>
#include <span>

namespace morvane {

enum class EdgeDock { Symbols, Accounts, LiveTrades, Pendings, TradeHistory };

// In tab order. The docks of the left strip are the sidebars.
inline constexpr std::array LEFT_EDGE_DOCK_KEYS{EdgeDock::Symbols, EdgeDock::Accounts};
inline constexpr std::array BOTTOM_EDGE_DOCK_KEYS{EdgeDock::LiveTrades, EdgeDock::Pendings,
                                                  EdgeDock::TradeHistory};

struct EdgeDockInfo {
    const char* title;
    const char* object_name;
    const char* icon; // Null for a tab whose icon is drawn.
};

const EdgeDockInfo& edge_dock_info(EdgeDock key);
bool is_wide_sidebar(EdgeDock key);
// The docks that share a strip with this one, itself included.
std::span<const EdgeDock> edge_tab_group_keys(EdgeDock key);

inline constexpr int SIDEBAR_MIN_WIDTH = 280;
inline constexpr int SIDEBAR_DEFAULT_WIDTH = 360;

int sidebar_max_width(int window_width);
int sidebar_clamp_width(int width, int window_width);
bool should_resize_sidebar(int current_width, int target_width);
// The new shared width; nothing when the change is too small to be the user's.
std::optional<int> remember_sidebar_width(int previous_shared_width, int observed_width,
                                          int window_width);

} // namespace morvane
