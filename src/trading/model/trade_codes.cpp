#include "trading/model/trade_codes.h"

#include "base/core/text.h"

#include <algorithm>
#include <array>
#include <utility>

namespace morvane {
namespace {

// In the order of the codes.
constexpr std::array ORDER_KIND_NAMES = {
    "buy",      "sell",      "buy_limit",      "sell_limit",
    "buy_stop", "sell_stop", "buy_stop_limit", "sell_stop_limit"};

} // namespace

Side side_of(OrderKind kind) {
    return std::to_underlying(kind) % 2 == 0 ? Side::Buy : Side::Sell;
}

bool is_market_order(OrderKind kind) {
    return kind == OrderKind::Buy || kind == OrderKind::Sell;
}

QString side_name(Side side) {
    return side == Side::Buy ? "buy" : "sell";
}

QString order_kind_name(OrderKind kind) {
    return ORDER_KIND_NAMES.at(std::to_underlying(kind));
}

std::optional<OrderKind> parse_order_kind(const QString& name) {
    const auto found =
        std::find(ORDER_KIND_NAMES.begin(), ORDER_KIND_NAMES.end(), trimmed_lower(name));
    if (found == ORDER_KIND_NAMES.end())
        return std::nullopt;
    return static_cast<OrderKind>(found - ORDER_KIND_NAMES.begin());
}

QString deal_reason_key(DealReason reason) {
    return deal_reason_label(reason).toLower();
}

QString deal_reason_label(DealReason reason) {
    if (reason == DealReason::TakeProfit)
        return "TP";
    return reason == DealReason::StopLoss ? "SL" : "Manual";
}

} // namespace morvane
