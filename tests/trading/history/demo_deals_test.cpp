// The deals of random lifecycles on the demo engine, served as a relay serves them, add up to
// the very rows that the engine sums itself.
#include "trading/demo/demo_fixture.h"
#include "trading/history/closed_trades.h"

#include <map>
#include <random>

namespace morvane {
namespace {

// As a broker lists it: a closing deal goes against the position.
Json relay_deal(const DealRow& deal) {
    const bool closes = deal.entry == DealEntry::Out;
    const Side type = closes ? (deal.side == Side::Buy ? Side::Sell : Side::Buy) : deal.side;
    return {{"ticket", deal.ticket},
            {"position_id", deal.position},
            {"symbol", deal.symbol},
            {"type", std::to_underlying(type)},
            {"entry", std::to_underlying(deal.entry)},
            {"reason", std::to_underlying(deal.reason)},
            {"volume", deal.volume},
            {"price", deal.price},
            {"profit", deal.profit},
            {"swap", deal.swap},
            {"commission", deal.commission},
            {"time", deal.time_msc / 1000},
            {"time_msc", deal.time_msc},
            {"comment", deal.comment}};
}

class DemoDealsTest : public DemoFixture {
protected:
    std::mt19937 random{20261228};
    bool one_in(unsigned n) { return random() % n == 0; }
    double pips(int most) { return (1 + static_cast<int>(random() % most)) * 0.0001; }
};

TEST_F(DemoDealsTest, TheRowsFromDealsAreTheEnginesOwn) {
    double price = 1.1;
    std::vector<Ticket> open;
    for (int step = 0; step < 400; ++step) {
        clock.advance(20s);
        price += one_in(2) ? pips(8) : -pips(8);
        push(price - pips(3), price + pips(3), price);
        push(price, price, price);
        const std::vector<PositionRow> live = positions();
        const auto any = [&]() -> std::optional<PositionRow> {
            if (live.empty())
                return std::nullopt;
            return live[random() % live.size()];
        };
        switch (random() % 6) {
        case 0:
        case 1: {
            const bool buy = one_in(2);
            const double direction = buy ? 1 : -1;
            std::ignore = engine->order_create(
                SESSION,
                {"EURUSD", buy ? OrderKind::Buy : OrderKind::Sell, 0.01 * (1 + random() % 5),
                 std::nullopt, price - direction * pips(15), price + direction * pips(15)});
            break;
        }
        case 2:
            if (const auto position = any(); position && position->volume > 0.015)
                std::ignore = engine->position_close(SESSION, {position->ticket, {}, 0.01});
            break;
        case 3:
            if (const auto position = any())
                std::ignore = engine->position_close(SESSION, {position->ticket});
            break;
        case 4:
            if (const auto position = any()) {
                const double direction = position->side == Side::Buy ? 1 : -1;
                std::ignore = engine->position_modify(
                    SESSION, {position->ticket, {}, price - direction * pips(10), {}});
            }
            break;
        default:
            break;
        }
    }

    std::vector<Json> relayed;
    for (const DealRow& deal : deals())
        relayed.push_back(relay_deal(deal));
    const EpochSeconds end = clock.now() + 86'400;
    const auto from_deals = closed_trades_from_deals(relayed, 0, end);
    const auto summaries = engine->history_summary(SESSION, 0, end).value();
    ASSERT_GT(summaries.size(), 20u);
    std::map<DealReason, int> statuses;
    std::map<Ticket, const ClosedTradeRow*> by_position;
    for (const ClosedTradeRow& row : from_deals)
        by_position[row.position] = &row;
    ASSERT_EQ(by_position.size(), summaries.size());
    for (const ClosedTradeRow& wanted : summaries) {
        SCOPED_TRACE(wanted.position);
        ASSERT_TRUE(by_position.contains(wanted.position));
        const ClosedTradeRow& row = *by_position[wanted.position];
        EXPECT_NEAR(row.volume, wanted.volume, 1e-9);
        EXPECT_NEAR(row.entry_price, wanted.entry_price, 1e-9);
        EXPECT_NEAR(row.exit_price, wanted.exit_price, 1e-9);
        EXPECT_NEAR(row.profit, wanted.profit, 1e-9);
        EXPECT_NEAR(row.swap, wanted.swap, 1e-9);
        EXPECT_EQ(row.partials.size(), wanted.partials.size());
        EXPECT_EQ(row.status, wanted.status);
        EXPECT_EQ(row.side, wanted.side);
        EXPECT_EQ(row.open_time_msc, wanted.open_time_msc);
        EXPECT_EQ(row.close_time_msc, wanted.close_time_msc);
        ++statuses[row.status];
    }
    EXPECT_EQ(statuses.size(), 3u) << "manual, stop-loss and take-profit closes should all occur";
}

} // namespace
} // namespace morvane
