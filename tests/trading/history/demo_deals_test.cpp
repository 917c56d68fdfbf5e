// The deals of random lifecycles on the demo engine, served as a relay serves them, add up to
// the very rows that the engine sums itself.
#include "base/platform/secret_protector.h"
#include "data/storage/state_repository.h"
#include "trading/demo/demo_fixture.h"
#include "trading/history/closed_trades.h"
#include "trading/history/level_traces.h"
#include "trading/history/relay_deals.h"

#include <map>
#include <optional>
#include <random>
#include <set>

namespace morvane {
namespace {

// What a position's levels went through, told plainly: each level that differs from the one
// before it, unless it only returns to the last one recorded.
struct LevelModel {
    // The level on the position now, or none. It is kept apart from the recorded values because a
    // level can be removed while its history stays.
    std::optional<double> live;
    std::vector<double> values;

    // Going from 1.1 to none and back to 1.1 records one value, since the return matches the last
    // one recorded. Going 1.1, 1.2, 1.1 records three.
    void see(std::optional<double> level) {
        if (!level) {
            live.reset();
            return;
        }
        if (live && trade_trace_levels_match(live, level))
            return;
        live = level;
        if (!values.empty() && trade_trace_levels_match(values.back(), level))
            return;
        values.push_back(*level);
        // Past the cap the oldest value goes, so the marks and the count in text() cover the
        // values still held, as the real trace is expected to do.
        if (values.size() > std::size_t(LevelTraces::MAX_EVENTS))
            values.erase(values.begin());
    }
    // No value gives "(0)" and a single one a dash with "(0)", since the count is of moves, not of
    // values.
    QString text(Side side) const {
        if (values.empty())
            return "(0)";
        QStringList marks{QString::fromUtf8("–")};
        for (std::size_t i = 1; i < values.size(); ++i) {
            const bool higher = values[i] > values[i - 1];
            // The arrow depends on the side: for a buy, up means a higher level, for a sell a
            // lower one. The values 1.1, 1.2, 1.15 read "– ↑ ↓ (2)" for a buy and "– ↓ ↑ (2)" for
            // a sell.
            marks << QString::fromUtf8((side == Side::Sell) != higher ? "↑" : "↓");
        }
        return marks.join(' ') + QString(" (%1)").arg(values.size() - 1);
    }
};

class DemoDealsTest : public DemoFixture {
protected:
    // The fixed seed repeats the same sequence of numbers on each run, so a failure can be
    // reproduced. An added or removed draw changes every step after it.
    std::mt19937 random{20261228};
    bool one_in(unsigned n) { return random() % n == 0; }
    double pips(int most) { return (1 + static_cast<int>(random() % most)) * 0.0001; }

    // Position rows hold a plain number, where zero stands for no level; the model needs that as
    // an empty optional.
    static std::optional<double> level(double value) {
        return value > 0 ? std::optional(value) : std::nullopt;
    }
    // Nothing but the stored state survives this, so traces compared afterwards must have been
    // read back from it.
    void start_traces() {
        traces.reset();
        traces.emplace(state, clock, [](EpochMillis t) { return QString::number(t); });
    }
    // Every position's trace as the history shows it equals the plain account of its moves.
    void expect_traces_as_modelled() {
        // Going over the stop-loss models is enough: poll() feeds both maps for the same tickets,
        // so the take-profit lookup finds an entry.
        for (const auto& [ticket, model] : sl_models) {
            SCOPED_TRACE(ticket);
            const TradeLevelCells cells = traces->cells_for(ACCOUNT, {.position = ticket});
            EXPECT_EQ(cells.sl.text, model.text(sides[ticket]));
            EXPECT_EQ(cells.tp.text, tp_models[ticket].text(sides[ticket]));
        }
    }

    static inline const MonitorAccountKey ACCOUNT = "trade-account:morvane:demo:1001";
    // Order matters here: the repository takes the protector, and the traces take the repository.
    // Members are destroyed in reverse, so each goes before what it was built on.
    SecretProtector secrets{SecretKey::generate()};
    StateRepository state{*store, clock, secrets};
    std::optional<LevelTraces> traces;
    std::map<Ticket, LevelModel> sl_models;
    std::map<Ticket, LevelModel> tp_models;
    std::map<Ticket, Side> sides;
};

// Runs 400 random steps, comparing level traces along the way, and then compares the rows built
// from relayed deals with the engine's own summary, position by position.
TEST_F(DemoDealsTest, TheRowsFromDealsAreTheEnginesOwn) {
    double price = 1.1;
    start_traces();
    std::set<Ticket> open;
    // After each step the book is polled, as the live trades apply it.
    const auto poll = [&] {
        const std::vector<PositionRow> now = positions();
        traces->track(ACCOUNT, now);
        // Starts from the tickets open at the last poll and strikes out those still there. What
        // remains has closed since, by command or by a level being hit.
        std::set<Ticket> closed = open;
        open.clear();
        for (const PositionRow& row : now) {
            open.insert(row.ticket);
            closed.erase(row.ticket);
            sides[row.ticket] = row.side;
            sl_models[row.ticket].see(level(row.sl));
            tp_models[row.ticket].see(level(row.tp));
        }
        traces->mark_closed(ACCOUNT, closed);
    };
    for (int step = 0; step < 400; ++step) {
        clock.advance(20s);
        price += one_in(2) ? pips(8) : -pips(8);
        push(price - pips(3), price + pips(3), price);
        push(price, price, price);
        // Read after the price moves, so a position that a stop has just closed is not picked
        // below. It also keeps the rows as they were before a modification, which the traces are
        // given.
        const std::vector<PositionRow> live = positions();
        // With no open position this returns nothing and the step's close or modification is
        // skipped.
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
            // Volumes come in steps of 0.01, so above 0.015 means 0.02 or more and closing 0.01
            // leaves a remainder. Comparing with 0.01 itself would depend on rounding.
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
                const double sl = price - direction * pips(10);
                // A refused modification must reach neither the traces nor the model, or they
                // would show a level that the position did not have.
                if (engine->position_modify(SESSION, {position->ticket, {}, sl, {}})) {
                    // As order entry reports a modification that went through.
                    traces->record_trade_level_modify_result(ACCOUNT, live, position->ticket, sl,
                                                             std::nullopt);
                    sl_models[position->ticket].see(sl);
                }
            }
            break;
        default:
            break;
        }
        poll();
        if (one_in(40)) {
            // Comparing before and after the restart separates a fault in tracking from one in
            // storing or reading back.
            expect_traces_as_modelled();
            start_traces(); // A restart reads back what the last run wrote.
            expect_traces_as_modelled();
        }
    }
    expect_traces_as_modelled();

    std::vector<Json> relayed;
    for (const DealRow& deal : deals())
        relayed.push_back(relay_deal(deal));
    // The end of the range is exclusive, so it is set a day ahead to take in closes at the current
    // moment.
    const EpochSeconds end = clock.now() + 86'400;
    const auto from_deals = closed_trades_from_deals(relayed, 0, end);
    const auto summaries = engine->history_summary(SESSION, 0, end).value();
    // Guards against a run with so few closed trades that the comparison would prove little.
    ASSERT_GT(summaries.size(), 20u);
    std::map<DealReason, int> statuses;
    // Points into from_deals, which must stay unchanged while the map is used.
    std::map<Ticket, const ClosedTradeRow*> by_position;
    for (const ClosedTradeRow& row : from_deals)
        by_position[row.position] = &row;
    // Two rows for one position would collapse into one entry here, and a missing position would
    // leave the map short.
    ASSERT_EQ(by_position.size(), summaries.size());
    for (const ClosedTradeRow& wanted : summaries) {
        SCOPED_TRACE(wanted.position);
        ASSERT_TRUE(by_position.contains(wanted.position));
        const ClosedTradeRow& row = *by_position[wanted.position];
        // Both sides add up the same deals in their own way, so sums and averages may differ in
        // the last bits. Times, sides and statuses must match exactly.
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
