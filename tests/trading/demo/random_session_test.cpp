// Random commands, bars and restarts on two accounts, with the books audited after every step.
#include "demo_fixture.h"
#include "support/recorded_bars.h"

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <span>

namespace morvane {
namespace {

constexpr int MINUTES = 200;

// Keeps its own record of which account opened, placed, moved or cancelled what, and compares it
// with what the engine reports. The record lives in the fixture, so a restart of the engine does
// not clear it and lost data shows up.
class DemoRandomSession : public DemoFixture {
protected:
    void trade_through(std::span<const RecordedBar> minutes) {
        for (const RecordedBar& minute : minutes) {
            // A fatal assertion leaves only the function it is in, so the callers need this
            // wrapper to stop at the first failure.
            ASSERT_NO_FATAL_FAILURE(live_through(minute));
        }
        std::set<DealReason> reasons;
        for (const DealRow& deal : deals())
            reasons.insert(deal.reason);
        EXPECT_EQ(reasons.size(), 3u)
            << "the run should see manual, stop-loss and take-profit closes";
        EXPECT_GT(_filled_orders.size(), 5u);
    }

    // The fixed seed repeats the same draws on each run. The price walk and the commands share
    // this one generator, so an extra draw anywhere changes all that follows.
    std::mt19937 random{20260114};

private:
    struct Placed {
        TradeSessionId session;
        // When the order was placed or last moved; a fill may not be earlier, since prices from
        // before a move do not count.
        EpochMillis time;
    };

    bool one_in(unsigned n) { return random() % n == 0; }
    // One to `most` steps of 0.0001. Times 100 it also serves as a volume: `pips(90) * 100` lies
    // between 0.01 and 0.90.
    double pips(int most) { return (1 + static_cast<int>(random() % most)) * 0.0001; }

    // The program is closed for some minutes, whose bars then only reach the store.
    void live_through(const RecordedBar& m) {
        // A draw of 3 skips the live prices of this minute and the next two; a draw of 0 is a
        // restart without a pause.
        if (_minutes_closed == 0 && one_in(25)) {
            restart();
            _minutes_closed = random() % 8;
        }
        if (_minutes_closed > 0) {
            --_minutes_closed;
        } else {
            // Starts with no range and widens as the prices arrive at 12, 24, 36 and 48 seconds,
            // so each push shows only what has happened so far.
            CandlePayload running = bar(m.broker_time, m.open, m.open, m.open);
            EpochSeconds second = 0;
            for (const double price : {m.open, m.low, m.high, m.close}) {
                clock.set_now(m.broker_time + (second += 12));
                running.close = price;
                running.low = std::min(running.low, price);
                running.high = std::max(running.high, price);
                engine->push_live_bar(":EURUSD", "M1", running);
                ASSERT_NO_FATAL_FAILURE(audit_both());
                if (one_in(3)) {
                    send_command(one_in(2) ? SESSION : OTHER_SESSION, price);
                    ASSERT_NO_FATAL_FAILURE(audit_both());
                }
            }
        }
        // The clock moves to the minute's end before the finished bar is stored. This runs in
        // closed minutes as well, where the audit makes the engine catch up from the store.
        clock.set_now(m.broker_time + 60);
        store_bars({bar(m.broker_time, m.low, m.high, m.close)});
        audit_both();
    }

    void send_command(const TradeSessionId& session, double price) {
        // Tickets are guessed, so many belong to the other account or are gone.
        const auto recent = [&](const auto& known) -> Ticket {
            // The maps are sorted by ticket, so with 20 as the highest known ticket the guess is
            // 17 to 20.
            return known.empty() ? 1 : known.rbegin()->first - random() % 4;
        };
        const auto near = [&] { return price + (one_in(2) ? pips(12) : -pips(12)); };
        switch (random() % 8) {
        case 0:
            // `emplace` leaves a known owner as it is and returns it, so this fails if one account
            // could close the other's position.
            if (const auto closed =
                    engine->position_close(session, {recent(_position_owners), {}, pips(60) * 100}))
                EXPECT_EQ(_position_owners.emplace(closed->position, session).first->second,
                          session);
            break;
        case 1:
            std::ignore =
                engine->position_modify(session, {recent(_position_owners), {}, near(), near()});
            break;
        case 2:
            if (const auto moved =
                    engine->pending_order_modify(session, {recent(_placed), {}, near()}))
                _placed.at(moved->order).time = clock.now_ms();
            break;
        case 3:
            if (const auto gone = engine->pending_order_cancel(session, {recent(_placed)})) {
                EXPECT_EQ(_placed.at(gone->order).session, session);
                _cancelled.insert(gone->order);
            }
            break;
        default:
            send_order(session, price, near());
        }
    }

    void send_order(const TradeSessionId& session, double price, double pending_price) {
        const auto kind = static_cast<OrderKind>(random() % 6);
        const double entry = is_market_order(kind) ? price : pending_price;
        // Puts the stop and the target on the sides that fit the kind: a buy at 1.1 with a draw of
        // 5 for the stop gets it at 1.0995.
        const double direction = side_of(kind) == Side::Buy ? 1 : -1;
        const auto sent = engine->order_create(session, {"EURUSD", kind, pips(90) * 100, entry,
                                                         entry - direction * pips(10),
                                                         entry + direction * pips(10)});
        // A market order has its position at once. A pending one is known only by its order number
        // until an audit finds its opening deal. Refused orders are not recorded.
        if (sent && is_market_order(kind)) {
            _position_owners[sent->position] = session;
            _market_positions.insert(sent->position);
        } else if (sent) {
            _placed.emplace(sent->order, Placed{session, clock.now_ms()});
        }
    }

    void audit_both() {
        for (const TradeSessionId& session : {SESSION, OTHER_SESSION})
            ASSERT_NO_FATAL_FAILURE(audit(session));
    }

    void audit(const TradeSessionId& session) {
        const std::vector<DealRow> history = engine->history(session).value();
        std::map<Ticket, DealRow> openings;
        std::map<Ticket, double> volumes;
        double balance = STARTING_BALANCE;
        for (const DealRow& deal : history) {
            // A position that came from a pending order gets its owner here at first sight; if it
            // later appears under the other account, this fails.
            ASSERT_EQ(_position_owners.emplace(deal.position, session).first->second, session);
            if (deal.entry == DealEntry::In) {
                ASSERT_TRUE(openings.emplace(deal.position, deal).second);
                volumes[deal.position] = deal.volume;
                continue;
            }
            ASSERT_TRUE(openings.contains(deal.position)) << "closed before it opened";
            ASSERT_GE(deal.time_msc, openings.at(deal.position).time_msc)
                << "closed before it opened";
            const double move = deal.price - openings.at(deal.position).price;
            // A closing deal carries the side of its position: a buy from 1.1 to 1.101 at volume
            // 0.5 earns 0.001 * 1e5 * 0.5 = 50.
            ASSERT_NEAR(deal.profit, (deal.side == Side::Buy ? move : -move) * 1e5 * deal.volume,
                        1e-6);
            ASSERT_GT(volumes[deal.position] -= deal.volume, -1e-9) << "closed twice";
            balance += deal.profit;
        }

        double open_profit = 0;
        const auto quote = engine->quote(session, "EURUSD");
        const std::vector<PositionRow> open = engine->positions(session).value();
        for (const PositionRow& position : open) {
            // Taking the volume out leaves 0 for each position found, so whatever remains in the
            // map belongs to a position that vanished.
            ASSERT_NEAR(std::exchange(volumes.at(position.ticket), 0), position.volume, 1e-9);
            const double move = quote.value().bid - position.price_open;
            open_profit += (position.side == Side::Buy ? move : -move) * 1e5 * position.volume;
        }
        for (const auto& [ticket, volume] : volumes)
            ASSERT_NEAR(volume, 0, 1e-9) << "position " << ticket << " vanished";
        const TradeAccountInfo info = engine->account_info(session).value();
        ASSERT_NEAR(info.balance, balance, 1e-5);
        ASSERT_NEAR(info.equity, balance + open_profit, 1e-5);
        audit_orders(session, openings);
    }

    // Every order that was placed is waiting, was cancelled or was filled once, after its setup.
    void audit_orders(const TradeSessionId& session, const std::map<Ticket, DealRow>& openings) {
        std::map<Ticket, int> outcomes;
        for (const auto& [position, deal] : openings) {
            const auto order = _placed.find(deal.order);
            if (!_market_positions.contains(position)) {
                ASSERT_NE(order, _placed.end());
                ASSERT_GE(deal.time_msc, order->second.time);
                ++outcomes[deal.order];
                _filled_orders.insert(deal.order);
            }
        }
        const std::vector<PendingOrderRow> waiting = engine->pending_orders(session).value();
        for (const PendingOrderRow& order : waiting)
            ++outcomes[order.ticket];
        for (const auto& [ticket, placed] : _placed) {
            const int cancelled = placed.session == session && _cancelled.contains(ticket);
            // For the account's own orders the sum must be 1: 0 means the order was lost, and 2
            // can mean that it was cancelled and yet filled. Under the other account the same
            // ticket must not appear at all.
            ASSERT_EQ(outcomes[ticket] + cancelled, placed.session == session ? 1 : 0) << ticket;
        }
    }

    unsigned _minutes_closed = 0;
    std::map<Ticket, TradeSessionId> _position_owners;
    std::map<Ticket, Placed> _placed;
    std::set<Ticket> _market_positions, _cancelled, _filled_orders;
};

TEST_F(DemoRandomSession, OnARandomWalk) {
    std::vector<RecordedBar> minutes;
    int points = 110'000;
    for (int i = 0; i < MINUTES; ++i) {
        const int open = points;
        // Prices are whole steps of 0.00001, so the walk gathers no rounding error. A close is at
        // most 40 steps from its open, and the cast comes before the subtraction because the draw
        // is unsigned.
        points += static_cast<int>(random() % 81) - 40;
        const int high = std::max(open, points) + static_cast<int>(random() % 30);
        const int low = std::min(open, points) - static_cast<int>(random() % 30);
        minutes.push_back({minute() + 60 * i, open / 1e5, high / 1e5, low / 1e5, points / 1e5, 1});
    }
    trade_through(minutes);
}

TEST_F(DemoRandomSession, ThroughARecordedCrash) {
    const std::vector<RecordedBar> recorded = read_recorded_bars("EURUSD_M1.csv");
    if (recorded.empty())
        GTEST_SKIP() << "no recorded bars";
    constexpr EpochSeconds june_24_2016 = 1'466'726'400;
    // The search needs the bars in ascending time order, and the span below needs at least
    // `MINUTES` of them from this one on.
    const auto first =
        std::ranges::lower_bound(recorded, june_24_2016, {}, &RecordedBar::broker_time);
    trade_through({first, MINUTES});
}

} // namespace
} // namespace morvane
