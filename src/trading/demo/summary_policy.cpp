/*
 * Walks once through a position's deals, gathering opening and closing turnover apart, and makes
 * one history row of them. Each closing deal is first taken as a partial close; the last one then
 * leaves that list and lends the row its ticket. Where the position's own record lacks a volume,
 * closing time or reason, the deals supply it. The level events are counted at the end and do not
 * affect the money.
 */
#include "trading/demo/summary_policy.h"

#include "base/core/text.h"
#include "trading/demo/fill_policy.h"

#include <algorithm>

namespace morvane::demo {
namespace {

constexpr double NO_VOLUME = 1e-9;

struct Turnover {
    double volume = 0;
    double notional = 0;

    void add(const DealRow& deal) {
        volume += deal.volume;
        notional += deal.volume * deal.price;
    }
    // The mean weighted by volume: 0.3 at 100 and 0.1 at 104 make 40.4 / 0.4 = 101. Without any
    // volume there is nothing to divide by, and the fallback is returned.
    double mean_price_or(double fallback) const {
        return volume > 0 && notional > 0 ? notional / volume : fallback;
    }
};

// Measures against the first stop-loss, not the one before. With a buy whose first stop was
// 1.1000, a move from 1.0900 to 1.0950 still counts as worse. Taking the stop away (0) does not
// count, nor does anything when there was no first stop.
bool risks_more_than_at_first(const Position& position, double sl, double point) {
    if (position.initial_sl <= 0 || sl <= 0 || !level_moved(position.initial_sl, sl, point))
        return false;
    return position.side == Side::Buy ? sl < position.initial_sl : sl > position.initial_sl;
}

void count_level_changes(ClosedTradeRow& row, const Position& position,
                         std::span<const LevelEvent> events, double point) {
    for (const LevelEvent& event : events) {
        if (level_moved(event.old_sl, event.new_sl, point)) {
            ++row.sl_move_count;
            row.sl_worse_count += risks_more_than_at_first(position, event.new_sl, point);
        }
        row.tp_change_count += level_moved(event.old_tp, event.new_tp, point);
    }
}

} // namespace

std::optional<ClosedTradeRow> summarize_closed_trade(const Position& position,
                                                     std::span<const DealRow> deals,
                                                     std::span<const LevelEvent> events,
                                                     double point) {
    ClosedTradeRow row{.position = position.ticket,
                       .symbol = position.symbol,
                       .side = position.side,
                       .open_time_msc = position.time_msc,
                       .comment = position.comment.trimmed()};
    Turnover opened;
    Turnover closed;
    for (const DealRow& deal : deals) {
        if (deal.entry == DealEntry::In) {
            opened.add(deal);
            row.open_time_msc = std::min(row.open_time_msc, deal.time_msc);
            row.comment = text_or(row.comment, deal.comment.trimmed());
        } else {
            // Any entry kind other than In counts as a closing.
            closed.add(deal);
            row.profit += deal.profit;
            row.swap += deal.swap;
            row.commission += deal.commission;
            row.partials.push_back({.deal_ticket = deal.ticket,
                                    .time_msc = deal.time_msc,
                                    .volume = deal.volume,
                                    .price = deal.price,
                                    .profit = deal.profit,
                                    .swap = deal.swap,
                                    .commission = deal.commission,
                                    .reason = deal.reason,
                                    .status = deal.reason});
        }
    }
    if (row.partials.empty())
        return std::nullopt;
    // A copy, because pop_back destroys the element. A trade closed in one go ends up with no
    // partials, while profit, swap and commission above still include this last deal.
    const PartialClose last = row.partials.back();
    row.partials.pop_back();

    row.deal_ticket = last.deal_ticket;
    row.volume = position.initial_volume;
    // Prefers the recorded opening volume, then the sum of the opening deals, then that of the
    // closing ones.
    if (row.volume <= NO_VOLUME)
        row.volume = opened.volume > NO_VOLUME ? opened.volume : closed.volume;
    row.entry_price = opened.mean_price_or(position.price_open);
    row.exit_price = closed.mean_price_or(position.close_price);
    row.close_time_msc = position.close_time_msc != 0 ? position.close_time_msc : last.time_msc;
    // Client is also the field's default, so it cannot be told from a reason that was never
    // recorded; the last deal decides then.
    row.close_reason =
        position.close_reason != DealReason::Client ? position.close_reason : last.reason;
    row.status = row.close_reason;
    count_level_changes(row, position, events, point);
    return row;
}

} // namespace morvane::demo
