// The money texts of trade lines: what a position or order makes or loses at a level, how the
// amounts read, the labels of every line and the colours of their badges.
#pragma once

#include "base/theming/theme_mode.h"
#include "chart/trade_marks/trade_amount_policy.h"
#include "trading/model/trade_codes.h"

#include <QString>
#include <optional>

namespace morvane {

// A symbol's price step and money values, per lot. Absent where no source knew them.
struct LineSymbolMath {
    std::optional<double> point;
    std::optional<int> digits;
    std::optional<double> point_value_usd;
    std::optional<double> trade_tick_size;
    std::optional<double> trade_tick_value;
    std::optional<double> trade_contract_size;
    QString currency_profit;

    // Enough to price a level without asking the account.
    bool is_usable() const;
    // Takes every value that `other` has.
    void overlay(const LineSymbolMath& other);

    bool operator==(const LineSymbolMath&) const = default;
};

// What prices a level: the open price, the side and size, and how the symbol's money moves.
struct MoneyBasis {
    QString symbol;
    double entry = 0;
    std::optional<Side> side;
    std::optional<double> volume; // Unknown counts as one lot.
    LineSymbolMath math;
};

// What a level at `price` would gain (positive) or lose, or nothing when it cannot be priced. The
// demo account's specifications serve where the basis brings no figures.
std::optional<double> amount_at_price(const MoneyBasis& basis, double price,
                                      const SymbolSpecLookup& demo_specs = {});

// The magnitude of an amount: `decimals` of them grouped by thousands when given; else 2 decimals
// (grouped from a thousand), 3 below one and 5 below a hundredth, trailing zeros dropped.
QString format_amount(double value, std::optional<int> decimals = {});
// The same with "+" or "-" before it; nothing for zero, and a value that is not a number is zero.
QString format_signed_amount(double value, std::optional<int> decimals = {});

bool is_broker_account_key(const QString& account_key);

// "BUY 0.1", "SELL 2", or the side alone; "BUY" when the side is unknown.
QString position_entry_label(std::optional<Side> side, std::optional<double> volume);
// "sl-250.00", "tp+60", or "SL"/"TP" when there is no amount. `role` is "sl" or "tp".
QString position_level_label(const QString& role, std::optional<double> amount,
                             const QString& account_key);

// "buy_limit" reads "BUY LIMIT"; an empty kind reads "ORDER".
QString human_order_kind(const QString& kind);
QString pending_order_label(const QString& kind); // "ORDER: BUY LIMIT"
QString pending_draft_label(const QString& kind); // "SET: BUY LIMIT"

struct AmountBadge {
    QString text;
    QString fill;
    QString stroke;
    QString text_color;

    bool operator==(const AmountBadge&) const = default;
};
// Green for a gain, red for a loss, grey for nothing; none for an amount that is not finite.
std::optional<AmountBadge> amount_badge(double amount, int decimals = 2);
// A stop shows what it loses and a target what it gains, whichever side of the order they lie.
std::optional<AmountBadge> pending_level_badge(const QString& role, std::optional<double> amount);
// "TP  P/L +45.20", or "SL"/"TP" alone without an amount.
QString pending_level_label(const QString& role, const std::optional<AmountBadge>& badge);

// The entry line's colour in the theme.
QString trade_entry_accent_color(ThemeMode theme);

inline const QString STOP_LOSS_COLOR = "#FF3B30";
inline const QString TAKE_PROFIT_COLOR = "#34C759";
inline const QString PENDING_ORDER_COLOR = "#69C9FF";

} // namespace morvane
