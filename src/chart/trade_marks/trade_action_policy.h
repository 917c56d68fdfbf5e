// Which buttons and menu entries a trade line has, what its strip shows, and what a click on one of
// them asks of the host.
#pragma once

#include "chart/canvas/chart_appearance.h"
#include "chart/drawings/model/shape.h"
#include "chart/trade_marks/strip_layout_policy.h"

#include <cstdint>
#include <optional>

namespace morvane {

inline constexpr char PARALLEL_DRAFT_ID[] = "__parallel__";

// The state of a position or pending-order line's strip; `live_price` is where its line is shown
// while it is dragged.
StripState trade_line_strip_state(const drawings::DrawingShape& shape,
                                  std::optional<double> live_price, ThemeMode theme);
StripState parallel_draft_strip_state(std::optional<double> line_price);

struct TradeLineRequest {
    enum class Kind { None, PendingSet, PendingCancel, Position };
    Kind kind = Kind::None;
    QString client_tag;
    std::int64_t ticket = 0;
    QString symbol;
    double price = 0.0;
    QString action; // of a position: "close", "close_25", "rf", "cancel_sl", ...

    bool operator==(const TradeLineRequest&) const = default;
};

// What a click on the strip of a line asks for; the action id is read trimmed and in lower case.
TradeLineRequest trade_line_request(const drawings::DrawingShape& shape, const QString& action_id,
                                    const QString& chart_symbol);

} // namespace morvane
