// Every general setting, declared once with its key, its default and its limits. Dialogs take their
// ranges and their "Reset" values from here.
#pragma once

#include <algorithm>

namespace morvane {

template <class T>
struct NumberSetting {
    const char* key;
    T default_value;
    T minimum;
    T maximum;

    constexpr T clamped(T value) const { return std::clamp(value, minimum, maximum); }
};

struct TextSetting {
    const char* key;
    const char* default_value;
};

inline constexpr int DEFAULT_CHART_LOAD_CANDLES = 1000;
// The most bars that a chart asks for at once.
inline constexpr int MAX_CHART_LOAD_CANDLES = 2000;
// The size of a chart's first snapshot.
inline constexpr int INITIAL_STREAM_LOAD_CANDLES = 300;

namespace setting {

using Whole = NumberSetting<int>;
using Decimal = NumberSetting<double>;

// Framing a chart, in bars.
inline constexpr Whole CHART_LOAD_CANDLES{"general.chart_load_candles", DEFAULT_CHART_LOAD_CANDLES,
                                          1, MAX_CHART_LOAD_CANDLES};
inline constexpr Whole CHART_DEFAULT_ZOOM{"general.chart_default_zoom", 200, 10, 5000};
inline constexpr Whole CHART_RIGHT_MARGIN_BARS{"general.chart_right_margin_bars", 20, 0, 500};

// Navigation, as factors.
inline constexpr Decimal PAN_SPEED_X{"general.pan_speed_x", 1.9, 0.2, 5.0};
inline constexpr Decimal PAN_SPEED_Y{"general.pan_speed_y", 1.35, 0.2, 5.0};
inline constexpr Decimal WHEEL_ZOOM_SPEED{"general.wheel_zoom_speed", 1.0, 0.2, 5.0};

// How often things are redrawn and saved.
inline constexpr Whole UPDATE_FLUSH_MS{"general.update_flush_ms", 500, 20, 1000};
inline constexpr Whole CROSSHAIR_SYNC_FPS{"general.crosshair_sync_fps", 20, 10, 120};
inline constexpr Decimal VIEWSTATE_SAVE_INTERVAL_S{"general.viewstate_save_interval_s", 10.0, 0.2,
                                                   120.0};

inline constexpr Whole ALERT_SOUND_ID{"general.alert_sound_id", 1, 1, 5};
inline constexpr TextSetting TIME_ZONE{"general.time_zone", "system"};

// Snapping drawings to candles.
inline constexpr TextSetting MAGNET_MODE{"general.magnet_mode", "soft"};
inline constexpr Whole MAGNET_SOFT_PX{"general.magnet_soft_px", 14, 2, 80};
inline constexpr Whole MAGNET_HARD_PX{"general.magnet_hard_px", 30, 2, 80};

// The broker's own quote on the charts of a broker account.
inline constexpr TextSetting REAL_SERVER_SHOW_ASK_LINE{"real_server.show_ask_line", "1"};
inline constexpr TextSetting REAL_SERVER_SHOW_BID_LINE{
    "real_server.show_bid_line_instead_of_price_line", "1"};
inline constexpr TextSetting REAL_SERVER_ASK_LINE_COLOR{"real_server.ask_line_color", "#a855f7"};
inline constexpr TextSetting REAL_SERVER_BID_LINE_COLOR{"real_server.bid_line_color", "#ef5350"};
inline constexpr TextSetting REAL_SERVER_APPLY_BID_LINE_COLOR{"real_server.apply_bid_line_color",
                                                              "0"};

// What a relay probe sends as the password when it asks the terminal to use its own login.
inline constexpr TextSetting RELAY_PROBE_PASSWORD{"trade_accounts.relay_probe_password",
                                                  "__relay_connection__"};

} // namespace setting
} // namespace morvane
