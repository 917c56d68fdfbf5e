// The book stays whole when the process is killed and when several threads trade at once.
#include "demo_fixture.h"
#include "support/kill_during.h"

#include <map>
#include <thread>

namespace morvane {
namespace {

class DemoIntegrity : public DemoFixture {
protected:
    // Adds up each position's opening volume and takes off its closes and what is still open, so
    // nothing may be left over: 1 opened, 0.4 closed and 0.6 open give 0. A position without a
    // deal shows up as a negative rest, because a missing map entry starts at 0.
    void expect_book_matches_deals() {
        std::map<Ticket, double> volumes;
        double balance = STARTING_BALANCE;
        for (const DealRow& deal : deals()) {
            volumes[deal.position] += deal.entry == DealEntry::In ? deal.volume : -deal.volume;
            balance += deal.profit;
        }
        for (const PositionRow& position : positions())
            volumes[position.ticket] -= position.volume;
        for (const auto& [ticket, unexplained] : volumes)
            EXPECT_NEAR(unexplained, 0, 1e-9) << "position " << ticket;
        EXPECT_NEAR(account().balance, balance, 1e-5);
    }
};

TEST_F(DemoIntegrity, AKilledProcessLeavesOnlyWholeFillsAndCloses) {
    store.reset(); // A connection must not be carried across a fork.
    // One cycle below has four announcements, so counts 5 to 8 fall in the second cycle and 9 to
    // 12 in the third, at each of its steps in turn.
    for (int announcements = 5; announcements <= 12; ++announcements) {
        restart();
        kill_during(announcements, [&](const Announce& announce) {
            for (;;) {
                clock.advance(10s);
                quote(1.1);
                announce();
                place(OrderKind::BuyLimit, 1.09, 1.08);
                announce();
                quote(1.089);
                announce();
                engine->position_close(SESSION, {positions().back().ticket, {}, 0.4}).value();
                announce();
                quote(1.07);
            }
        });

        clock.advance(24h); // Past all that the child has stamped.
        expect_book_matches_deals();
        // Order tickets count up from 1, and each order is either still waiting or filled once.
        std::vector<Ticket> tickets;
        for (const PendingOrderRow& order : orders())
            tickets.push_back(order.ticket);
        for (const DealRow& deal : deals()) {
            if (deal.entry == DealEntry::In)
                tickets.push_back(deal.order);
        }
        std::ranges::sort(tickets);
        ASSERT_FALSE(tickets.empty());
        // The rounds share one database, so the numbers run on across them. A gap means a lost
        // order; a repeated number means one that filled twice or still waits after its fill.
        for (Ticket expected = 1; const Ticket ticket : tickets)
            ASSERT_EQ(ticket, expected++);
    }
}

TEST_F(DemoIntegrity, TwoWorkersAndAStopLossRacingForAPositionCloseItOnce) {
    constexpr int ROUNDS = 25;
    for (int round = 0; round < ROUNDS; ++round) {
        quote(1.1);
        const Ticket ticket = buy(1, 1.09);
        const auto close = [&] { std::ignore = engine->position_close(SESSION, {ticket}); };
        // Both threads are joined at the end of the round, so the quote below runs against them.
        // One close must win and the others find nothing left, which leaves one opening and one
        // closing deal per round.
        const std::jthread first(close), second(close);
        quote(1.08);
    }
    EXPECT_EQ(deals().size(), 2u * ROUNDS);
    EXPECT_TRUE(positions().empty());
    expect_book_matches_deals();
}

} // namespace
} // namespace morvane
