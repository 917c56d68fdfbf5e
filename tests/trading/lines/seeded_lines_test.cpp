/*
 * Runs the line steps through a repeatable random sequence of trading events and compares what the
 * charts show with a model of the open positions. The events edit the model, the charts and the
 * list of tickets closed since the last poll. poll() hands these to the steps, and check() reads
 * the shapes back out of the views and holds them against the model. The polls must come between
 * an event and its check, since they carry the model over to the charts.
 */
#include "trade_lines_fixture.h"

#include "trading/lines/trade_holds.h"
#include "trading/lines/trade_line_ids.h"
#include "trading/lines/ui/trade_line_steps.h"

#include <random>

namespace morvane::test {
namespace {

namespace keys = drawings::keys;

// Random opens, level changes, closes, symbol changes and replaced views over four charts of two
// symbols, the poll applied every 500 ms as the monitor applies it.
class SeededLines : public TradeLinesFixture {
protected:
    void poll() {
        std::vector<PositionRow> rows;
        for (const auto& [ticket, row] : open)
            rows.push_back(row);
        // A closed ticket has already left open and its number is never used again, so the filter
        // has nothing to hide here. A row it dropped by mistake would show up in check() as a
        // position without its entry.
        rows = holds.filter_recently_closed_positions(rows);
        for (const Ticket ticket : closed_since)
            steps.remove_position_lines(ticket, ACCOUNT);
        steps.reconcile_trade_visuals(ACCOUNT, rows, {});
        steps.sync_open_positions_cache(rows, ACCOUNT);
        if (!closed_since.empty())
            steps.prune_positions(rows, ACCOUNT);
        // Cleared only after both uses above, so each close is handed over once and the next poll
        // runs without it.
        closed_since.clear();
        scheduler.advance(500ms);
    }

    // Looks both ways: the first loop finds lines that are stale, on the wrong chart or at the
    // wrong level, the second finds positions with no entry line or more than one.
    void check(int step) {
        SCOPED_TRACE(step);
        std::map<Ticket, int> seen;
        for (const auto& [chart_id, chart] : host.charts) {
            for (const drawings::DrawingShape& shape :
                 chart.view->export_trade_positions_state().shapes) {
                const TradeShapeRef ref = shape_ref(shape, ACCOUNT);
                // Fatal because open.at() below would throw for a missing ticket. It leaves only
                // check(), so the test body has to ask HasFailure() itself.
                ASSERT_TRUE(open.contains(ref.ticket)) << "a closed position's line stayed";
                const PositionRow& row = open.at(ref.ticket);
                EXPECT_EQ(chart.symbol, row.symbol);
                if (ref.role == "entry") {
                    ++seen[ref.ticket];
                    ++entries_checked;
                    EXPECT_DOUBLE_EQ(shape.price(), row.price_open);
                    EXPECT_EQ(shape.style.get(keys::TEXT),
                              QString(row.side == Side::Buy ? "BUY " : "SELL ") +
                                  QString::number(row.volume, 'g', 6));
                } else if (ref.role == "sl") {
                    ++stops_checked;
                    // A buy of 0.5 lots from 1.1 with its stop at 1.099 is -0.001 / 0.00001 = -100
                    // points, an amount of -50. For a sell the difference is turned round, so a
                    // stop on the losing side is negative for both.
                    EXPECT_DOUBLE_EQ(shape.price(), row.sl);
                    // One point of EURUSD is worth 1.0 a lot; of XAUUSD, 1.0 too in this test.
                    const double points = (row.side == Side::Buy ? row.sl - row.price_open
                                                                 : row.price_open - row.sl) /
                                          point(row.symbol);
                    EXPECT_EQ(shape.style.get(keys::TEXT),
                              "sl" + trade_level_format_signed_amount(points * row.volume));
                }
            }
        }
        for (const auto& [ticket, row] : open) {
            // A position may go undrawn while no chart shows its symbol. Otherwise seen[ticket]
            // yields 0 for one that was never met, which fails like a second copy does.
            if (showing(row.symbol))
                EXPECT_EQ(seen[ticket], 1) << "position " << ticket << " on one chart";
        }
    }

    bool showing(const QString& symbol) const {
        return std::ranges::any_of(
            host.charts, [&](const auto& chart) { return chart.second.symbol == symbol; });
    }
    static double point(const QString& symbol) { return symbol == "EURUSD" ? 0.00001 : 0.01; }

    int entries_checked = 0;
    int stops_checked = 0;
    // The model of what is reported, ordered by ticket, so the same random draw picks the same
    // position in each run.
    std::map<Ticket, PositionRow> open;
    std::vector<Ticket> closed_since;
    ClassicLatency latency{clock};
    TradeHolds holds{clock};
    // Must stay below latency: members are built in the order they are declared, and this one is
    // given latency.
    TradeLineSteps steps{lines, host, latency};
};

TEST_F(SeededLines, EveryOpenPositionStandsOnOneChartAtItsLevels) {
    LineSymbolMath gold;
    gold.point = 0.01;
    gold.digits = 2;
    // With a value of 1.0 for each point and lot, check() can take points times volume as the
    // amount for both symbols.
    gold.point_value_usd = 1.0;
    host.catalog["XAUUSD"] = gold;
    const QStringList symbols = {"EURUSD", "XAUUSD"};
    for (int chart = 1; chart <= 4; ++chart)
        host.open(chart, symbols[(chart - 1) % 2]);
    std::mt19937 random(20260114);
    // Gives 0 to n - 1. n must not be 0, hence the tests for an empty map before a position is
    // picked.
    const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    Ticket next = 1;
    for (int step = 0; step < 300; ++step) {
        // Five of the six values are events; 5 falls to the default, so some steps only poll an
        // unchanged state.
        switch (pick(6)) {
        case 0: { // Open.
            PositionRow row;
            row.ticket = next++;
            row.symbol = symbols[pick(2)];
            row.side = pick(2) ? Side::Buy : Side::Sell;
            row.volume = (1 + pick(10)) / 10.0;
            const double price = row.symbol == "EURUSD" ? 1.1 : 2000.0;
            row.price_open = price;
            // Half of the positions start without a stop. The others get one 50 to 549 points on
            // the losing side: a EURUSD buy with a draw of 0 has it at 1.1 - 50 * 0.00001 =
            // 1.0995.
            if (pick(2))
                row.sl =
                    price + (row.side == Side::Buy ? -1 : 1) * point(row.symbol) * (50 + pick(500));
            open[row.ticket] = row;
            host.last_interacted = 1 + pick(4);
            break;
        }
        case 1: // Close.
            if (!open.empty()) {
                auto it = std::next(open.begin(), pick(int(open.size())));
                closed_since.push_back(it->first);
                // Only half of the closes are also marked in the holds, so lines must go with and
                // without a mark.
                if (pick(2))
                    holds.mark_recently_closed(it->first);
                // Erased last, since the lines above still read the ticket through the iterator.
                open.erase(it);
            }
            break;
        case 2: // A new stop.
            if (!open.empty()) {
                PositionRow& row = std::next(open.begin(), pick(int(open.size())))->second;
                row.sl = row.price_open +
                         (row.side == Side::Buy ? -1 : 1) * point(row.symbol) * (10 + pick(900));
            }
            break;
        case 3: { // A chart shows the other symbol.
            const int chart = 1 + pick(4);
            const QString symbol = symbols[pick(2)];
            host.charts[chart].symbol = symbol;
            // The host's record and the view are changed separately; check() compares positions
            // with the symbol in the host's record.
            host.charts[chart].view->set_context(symbol, "M1");
            lines.schedule_chart_flush(chart, {}, 0ms);
            break;
        }
        case 4: { // The layout is rebuilt: a new view for a chart.
            const int chart = 1 + pick(4);
            host.open(chart, host.charts[chart].symbol);
            lines.schedule_chart_flush(chart, {}, 0ms);
            break;
        }
        default:
            break;
        }
        poll();
        // The second poll brings the same rows without the closes and gives scheduled work another
        // 500 ms before the check.
        poll();
        check(step);
        if (HasFailure())
            return;
    }
    // Guards against a run that passes because it compared almost nothing: 1000 entries over 300
    // steps is a little more than three a step.
    EXPECT_GT(entries_checked, 1000);
    EXPECT_GT(stops_checked, 500);
}

} // namespace
} // namespace morvane::test
