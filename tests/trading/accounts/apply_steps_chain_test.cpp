// The steps after an applied poll reach every part that follows the book, in order.
#include "trading/accounts/live_apply_steps_chain.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

// Drops one ticket, answers the questions it is given, and writes down what reached it.
class Part final : public LiveApplySteps {
public:
    // The log is held by reference, so parts sharing one list record the order of calls across
    // them all.
    Part(QString name, QStringList& log, Ticket drops, bool bootstrap)
        : _name(std::move(name)), _log(log), _drops(drops), _bootstrap(bootstrap) {}

    std::vector<PositionRow>
    filter_recently_closed_positions(std::vector<PositionRow> positions) override {
        std::erase_if(positions, [this](const PositionRow& row) { return row.ticket == _drops; });
        return positions;
    }
    bool trade_history_bootstrap_needed(const MonitorAccountKey&, const MonitorAccountKey&,
                                        const std::set<Ticket>&, const std::set<Ticket>&,
                                        bool) override {
        // Logged before answering, so a part that says no still shows that it was asked.
        _log << _name + " bootstrap";
        return _bootstrap;
    }
    void process_money_management_positions(const std::vector<PositionRow>& rows) override {
        _log << _name + " " + QString::number(rows.size());
    }

private:
    QString _name;
    QStringList& _log;
    Ticket _drops;
    bool _bootstrap;
};

TEST(ApplyStepsChain, FiltersInTurnStepsReachEveryPartAndAQuestionStopsAtTheFirstYes) {
    QStringList log;
    // Second and third would both answer yes, so only stopping at the first yes keeps "third
    // bootstrap" out of the log.
    Part first("first", log, 1, false), second("second", log, 2, true),
        third("third", log, 3, true);
    LiveApplyStepsChain chain({&first, &second, &third});

    // First removes ticket 1 and second removes 2. Third drops 3, which is not in the list, so
    // only 4 is left.
    const auto kept = chain.filter_recently_closed_positions(
        {PositionRow{.ticket = 1}, PositionRow{.ticket = 2}, PositionRow{.ticket = 4}});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.front().ticket, 4);

    chain.process_money_management_positions(kept);
    EXPECT_TRUE(chain.trade_history_bootstrap_needed({}, {}, {}, {}, true));
    // Comparing the whole list checks order as well as reach, and the 1 after each name is the row
    // count that part received.
    EXPECT_EQ(log, QStringList(
                       {"first 1", "second 1", "third 1", "first bootstrap", "second bootstrap"}));
    // Part overrides neither of these two methods, so the chain is combining the answers inherited
    // from LiveApplySteps: no trade lines and no partial holds.
    EXPECT_FALSE(chain.has_trade_lines());
    EXPECT_EQ(chain.positions_with_partial_holds({}, {}, {}), std::nullopt);
}

} // namespace
} // namespace morvane
