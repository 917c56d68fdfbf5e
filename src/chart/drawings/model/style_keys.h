// The keys of a drawing's style. Their names are stored, so they must not change.
#pragma once

#include "chart/drawings/model/shape_style.h"

namespace morvane::drawings::keys {

// Lines and colours.
inline constexpr StyleKey<QString> STROKE_COLOR{"strokeColor"};
inline constexpr StyleKey<QString> COLOR{"color"};
inline constexpr StyleKey<QString> PEN_COLOR{"penColor"};
inline constexpr StyleKey<QString> MARKER_COLOR{"markerColor"};
inline constexpr StyleKey<int> LINE_WIDTH{"lineWidth"};
inline constexpr StyleKey<Json> DASH{"dash"};
inline constexpr StyleKey<double> OPACITY{"opacity"};

// Boxes and circles.
inline constexpr StyleKey<QString> FILL_COLOR{"fillColor"};
inline constexpr StyleKey<double> FILL_OPACITY{"fillOpacity"};
inline constexpr StyleKey<bool> SHOW_BORDER{"showBorder"};
inline constexpr StyleKey<QString> EXTEND_SIDE{"extendSide"};

// Labels and text drawings.
inline constexpr StyleKey<QString> TEXT{"text"};
inline constexpr StyleKey<QString> TEXT_COLOR{"textColor"};
inline constexpr StyleKey<int> FONT_SIZE{"fontSize"};
inline constexpr StyleKey<QString> FONT_FAMILY{"fontFamily"};
inline constexpr StyleKey<QString> TEXT_ALIGN{"textAlign"};
inline constexpr StyleKey<QString> TEXT_VALIGN{"textVAlign"};
inline constexpr StyleKey<QString> TEXT_DIRECTION{"textDirection"};
inline constexpr StyleKey<QString> TEXT_PLACEMENT{"textPlacement"};

// Fibonacci retracements.
inline constexpr StyleKey<bool> FIB_GUIDE_VISIBLE{"fibGuideVisible"};
inline constexpr StyleKey<bool> FIB_SHOW_TEXT{"fibShowText"};
inline constexpr StyleKey<int> FIB_TEXT_SIZE{"fibTextSize"};
inline constexpr StyleKey<Json> FIB_LEVELS{"fibLevels"};

// Risk/reward. The label, sell and buy colours are second choices for the three before them.
inline constexpr StyleKey<bool> RR_GUIDE_VISIBLE{"rrGuideVisible"};
inline constexpr StyleKey<QString> ENTRY_COLOR{"entryColor"};
inline constexpr StyleKey<QString> SL_COLOR{"slColor"};
inline constexpr StyleKey<QString> TP_COLOR{"tpColor"};
inline constexpr StyleKey<QString> LABEL_COLOR{"labelColor"};
inline constexpr StyleKey<QString> SELL_COLOR{"sellColor"};
inline constexpr StyleKey<QString> BUY_COLOR{"buyColor"};
inline constexpr StyleKey<int> RR_TEXT_SIZE{"rrTextSize"};
inline constexpr StyleKey<Json> RR_TP_LEVELS{"rrTpLevels"};
inline constexpr StyleKey<int> TP_LEVELS{"tpLevels"};

// The position or order that a trade line or an automatic risk/reward box stands for.
inline constexpr StyleKey<QString> TAG{"tag"};
inline constexpr StyleKey<QString> ROLE{"role"};
inline constexpr StyleKey<QString> STATE{"state"};
inline constexpr StyleKey<QString> UID{"uid"};
inline constexpr StyleKey<std::int64_t> TICKET{"ticket"};
inline constexpr StyleKey<std::int64_t> ORDER_TICKET{"order_ticket"};
inline constexpr StyleKey<QString> CLIENT_TAG{"client_tag"};
inline constexpr StyleKey<QString> ACCOUNT_KEY{"account_key"};
inline constexpr StyleKey<QString> SYMBOL{"symbol"};
inline constexpr StyleKey<QString> SIDE{"side"};
inline constexpr StyleKey<double> VOLUME{"volume"};
inline constexpr StyleKey<QString> ORDER_KIND{"order_kind"};
inline constexpr StyleKey<double> ENTRY_PRICE{"entry_price"};
inline constexpr StyleKey<int> CANDLES{"candles"};

// Buttons and badges of trade lines.
inline constexpr StyleKey<bool> SHOW_SET_BUTTONS{"showSetButtons"};
inline constexpr StyleKey<QString> SET_BUTTON_TEXT{"setButtonText"};
inline constexpr StyleKey<QString> PROFIT_BADGE_TEXT{"profitBadgeText"};
inline constexpr StyleKey<QString> PROFIT_BADGE_FILL{"profitBadgeFill"};
inline constexpr StyleKey<QString> PROFIT_BADGE_STROKE{"profitBadgeStroke"};
inline constexpr StyleKey<QString> PROFIT_BADGE_TEXT_COLOR{"profitBadgeTextColor"};

// Instrument figures by which a dragged trade line prices its level.
inline constexpr StyleKey<double> TRADE_TICK_SIZE{"trade_tick_size"};
inline constexpr StyleKey<double> TRADE_TICK_VALUE{"trade_tick_value"};
inline constexpr StyleKey<double> TRADE_CONTRACT_SIZE{"trade_contract_size"};
inline constexpr StyleKey<double> POINT{"point"};
inline constexpr StyleKey<int> DIGITS{"digits"};
inline constexpr StyleKey<QString> CURRENCY_PROFIT{"currency_profit"};
inline constexpr StyleKey<double> POINT_VALUE_USD{"point_value_usd"};

} // namespace morvane::drawings::keys
