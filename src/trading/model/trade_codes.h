// The codes of orders, deals and results. Their numbers are those that brokers send and that the
// demo tables store.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace morvane {

using Ticket = std::int64_t;

// Marks the orders that this program sent.
inline constexpr int MAGIC = 2026;
inline const QString DEFAULT_ORDER_COMMENT = "Morvane-classic";

inline constexpr int RETCODE_PLACED = 10008;
inline constexpr int RETCODE_DONE = 10009;
inline constexpr int RETCODE_DONE_PARTIAL = 10010;

enum class Side { Buy = 0, Sell = 1 };

enum class OrderKind {
    Buy = 0,
    Sell = 1,
    BuyLimit = 2,
    SellLimit = 3,
    BuyStop = 4,
    SellStop = 5,
    BuyStopLimit = 6,
    SellStopLimit = 7,
};

enum class DealEntry { In = 0, Out = 1 };
enum class DealReason { Client = 0, StopLoss = 4, TakeProfit = 5 };

Side side_of(OrderKind kind);
bool is_market_order(OrderKind kind);

QString side_name(Side side);            // "buy" or "sell"
QString order_kind_name(OrderKind kind); // "buy", "sell_limit", ...
// Reads such a name, trimmed and in any case.
std::optional<OrderKind> parse_order_kind(const QString& name);

QString deal_reason_key(DealReason reason);   // "tp", "sl" or "manual"
QString deal_reason_label(DealReason reason); // "TP", "SL" or "Manual"

} // namespace morvane
