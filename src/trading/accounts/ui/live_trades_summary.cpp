// The line of the account's values beneath Live Trades' table.
#include "trading/accounts/ui/live_trades_view.h"

#include "base/core/numbers.h"
#include "trading/accounts/live_book.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace morvane {
namespace {

const char* const SEPARATOR = "   |   ";

// The first of the keys that holds a number. Values made here rather than read from a server's
// record have no fields, and all their typed values are known.
std::optional<double> account_value(const TradeAccountInfo& info,
                                    std::initializer_list<std::string_view> keys,
                                    std::optional<double> typed) {
    if (info.fields.is_null())
        return typed;
    // Once there are fields, the typed value is not used even if no key holds a number: the figure
    // is then left out of the line.
    return first_number(info.fields, keys);
}

} // namespace

QString build_live_trades_summary_line(const LiveBook& book, const QString& zone_id) {
    QStringList parts;
    const std::vector<PositionRow>& rows = book.positions();
    if (const auto& info = book.account_info()) {
        const auto balance = account_value(*info, {"balance"}, info->balance);
        const auto equity = account_value(*info, {"equity"}, info->equity);
        const auto margin = account_value(*info, {"margin"}, info->margin);
        // The keys are tried in order, so margin_free wins where both are present.
        const auto free = account_value(*info, {"margin_free", "free_margin"}, info->margin_free);
        const auto level = account_value(*info, {"margin_level"}, info->margin_level);
        // The floating profit has several sources, each tried only while those before it gave
        // nothing: the record's own figure, the typed profit, the sum over the rows, the
        // calculated fields, and last equity less balance.
        auto floating = first_number(info->fields, {"floating", "profit"});
        if (!floating && info->fields.is_null())
            floating = info->profit;
        // Without one finite profit the sum would be a 0 that shuts out the sources below. Profits
        // of 12.5, NaN and -2.5 sum to 10.
        if (!floating && std::ranges::any_of(rows, [](const PositionRow& row) {
                return std::isfinite(row.profit);
            })) {
            double sum = 0;
            for (const PositionRow& row : rows)
                sum += std::isfinite(row.profit) ? row.profit : 0;
            floating = sum;
        }
        if (!floating)
            floating = first_number(info->fields, {"floating_calculated", "profit_calculated"});
        if (!floating && balance && equity)
            floating = *equity - *balance;
        const std::pair<const char*, std::optional<double>> values[] = {
            {"Balance ", balance}, {"Equity ", equity}, {"Margin ", margin}, {"Free ", free}};
        for (const auto& [name, value] : values) {
            // Tests for presence, not for zero: a balance of 0 is still shown.
            if (value)
                parts << name + format_trade_account_money_text(value);
        }
        // With no margin in use the level has no bound, provided there is equity. If both are
        // zero, the level is written as a percentage like any other.
        if (margin && std::abs(*margin) <= 1e-12 && equity && std::abs(*equity) > 1e-12)
            parts << "Margin Level ∞";
        else if (margin || level)
            parts << "Margin Level " + format_trade_percent_text(level);
        if (floating)
            parts << "Float " + format_trade_account_money_text(floating, true);
    }
    parts << "Open " + QString::number(rows.size())
          << "Pending " + QString::number(book.pending_orders().size());
    // The account's own time stands in until the book has one; with neither, no time is shown.
    const EpochMillis updated =
        book.last_update_ms() > 0 ? book.last_update_ms() : book.account_info_last_update_ms();
    if (updated > 0)
        parts << "Updated " + format_trade_clock_text(static_cast<double>(updated), zone_id);
    return parts.join(SEPARATOR);
}

} // namespace morvane
