#include "order_fixture.h"

#include "base/core/numbers.h"
#include "trading/demo/symbol_spec.h"

#include <random>

namespace morvane {
namespace {

struct Market {
    const char* symbol;
    double price;
    double step; // A typical move.
};

const Market MARKETS[] = {{"EURUSD", 1.085, 0.0008},
                          {"USDJPY", 151.25, 0.12},
                          {"XAUUSD", 2355, 2.5},
                          {"BTCUSD", 64000, 90}};

// Random requests, pushes and position actions on one demo account. After each step the book must
// agree with what order entry said and with the sizing rule, recomputed here by the demo's own
// arithmetic.
class SeededSession : public PositionFixture {
protected:
    void SetUp() override {
        for (const Market& market : MARKETS)
            prices[market.symbol] = market.price;
        for (const Market& market : MARKETS)
            quote(market.symbol, market.price);
    }

    double uniform(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    }
    bool chance(double p) { return uniform(0, 1) < p; }
    const Market& any_market() { return MARKETS[std::uniform_int_distribution<int>(0, 3)(random)]; }

    void random_settings() {
        percent = chance(0.3);
        risk = percent ? uniform(0.2, 3) : uniform(20, 300);
        boost = chance(0.5) ? uniform(0, 20) : 0;
        cap = uniform(0, 200);
        tp_r = chance(0.5) ? uniform(0.5, 3) : 0;
        const Json settings{
            {"risk_mode", percent ? "percent" : "fixed"},
            {"risk", {{percent ? "percent" : "fixed", {{"value", risk}, {"boost", boost}}}}},
            {"risk_controls", {{"min_lot_loss_cap_pct", cap}}},
            {"defaults", {{"default_tp", {{"enabled", tp_r > 0}, {"value", tp_r}}}}}};
        store_settings(json_text(settings));
    }

    // A Magic or Parallel market trade, with a stop that may be good or bad.
    void market_trade() {
        const Market& market = any_market();
        const double price = prices[market.symbol];
        const double distance = chance(0.1) ? 0 : uniform(-30, 30) * market.step;
        const double stop = chance(0.03) ? std::nan("") : price - distance;
        const bool parallel = chance(0.4);
        charts.symbols[1] = market.symbol;
        charts.prices[1] = price;
        const auto before = positions();
        const size_t toasts_before = toasts.size();
        const double equity = engine->account_info(SESSION)->equity;
        if (parallel)
            entry.request_parallel_trade(1, stop);
        else
            entry.request_magic_trade(1, price + distance, stop, RiskOrderType::Market);
        settle();
        const auto after = positions();
        if (after.size() == before.size()) {
            if (toasts.size() > toasts_before)
                EXPECT_EQ(last_toast().kind, StatusKind::Error) << last_message().toStdString();
            return;
        }
        ASSERT_EQ(after.size(), before.size() + 1) << last_message().toStdString();
        EXPECT_THAT(last_message().toStdString(), testing::HasSubstr("opened"));
        check_sized(after.back(), equity);
    }

    void check_sized(const PositionRow& opened, double equity) {
        const auto spec = demo::built_in_spec(opened.symbol).value();
        const double target = percent ? equity * risk / 100 : risk;
        const double distance = std::abs(opened.price_open - opened.sl);
        ASSERT_GT(opened.sl, 0);
        EXPECT_EQ(opened.side == Side::Buy, opened.sl < opened.price_open);
        const double per_lot = distance / spec.pip_size() * spec.pip_value * (1 + boost / 100);
        const double eps = std::max(1e-9, target * 1e-9);
        EXPECT_NEAR(opened.volume, round_to(opened.volume, 2), 1e-9) << "on the grid";
        EXPECT_GE(opened.volume, spec.volume_min - 1e-9);
        EXPECT_LE(opened.volume, spec.volume_max + 1e-9);
        const double loss = opened.volume * per_lot;
        if (opened.volume > spec.volume_min + 1e-9)
            EXPECT_LE(loss, target + eps + 1e-7) << opened.symbol.toStdString();
        else
            EXPECT_LE(loss, target * (1 + cap / 100) + eps + 1e-7) << "within the cap";
        if (opened.volume + 0.01 <= spec.volume_max)
            EXPECT_GT((opened.volume + 0.01) * per_lot, target - 1e-7) << "no larger volume fits";
        if (tp_r > 0) {
            const double tp = opened.side == Side::Buy ? opened.price_open + distance * tp_r
                                                       : opened.price_open - distance * tp_r;
            EXPECT_NEAR(opened.tp, round_to(tp, spec.digits), std::pow(10.0, -spec.digits) / 2);
        } else {
            EXPECT_EQ(opened.tp, 0);
        }
    }

    void walk() {
        const Market& market = any_market();
        double& price = prices[market.symbol];
        const double next = std::max(market.step, price + uniform(-6, 6) * market.step);
        push(market.symbol, std::min(price, next), std::max(price, next), next);
        price = next;
        quote(market.symbol, price);
    }

    // A position action on a random position; its answer must match the book.
    void act_on_position() {
        const auto open = positions();
        if (open.empty())
            return;
        const PositionRow row =
            open[std::uniform_int_distribution<size_t>(0, open.size() - 1)(random)];
        const int action = std::uniform_int_distribution<int>(0, 3)(random);
        if (action == 0) {
            actions.request_position_close(row.ticket, row.symbol);
            actions.request_position_close(row.ticket, row.symbol);
            settle();
            EXPECT_EQ(position(row.ticket).ticket, 0) << last_message().toStdString();
        } else if (action == 1) {
            actions.request_position_close_volume(row.ticket, row.symbol,
                                                  row.volume * uniform(0.05, 1.2));
            settle();
            const PositionRow left = position(row.ticket);
            if (left.ticket != 0)
                EXPECT_GE(left.volume, 0.01 - 1e-9) << "nothing or at least the minimum";
        } else if (action == 2) {
            const double sl = row.side == Side::Buy ? row.price_current * uniform(0.99, 0.999)
                                                    : row.price_current * uniform(1.001, 1.01);
            bool ok = false;
            actions.proxy_position_modify(row.ticket, row.symbol, sl, {},
                                          [&](bool answer) { ok = answer; });
            settle();
            const PositionRow now = position(row.ticket);
            if (ok) {
                EXPECT_NEAR(now.sl, round_to(sl, demo::built_in_spec(row.symbol)->digits), 1e-6);
                EXPECT_THAT(last_message().toStdString(), testing::HasSubstr("SL/TP updated"));
            } else if (now.ticket != 0) {
                EXPECT_EQ(now.sl, row.sl) << "a refused change leaves the stop";
            }
        } else {
            actions.cancel_position_level(
                row.ticket, row.symbol, chance(0.5) ? LevelRole::StopLoss : LevelRole::TakeProfit);
            settle();
        }
    }

    std::mt19937 random{20261228};
    std::map<QString, double> prices;
    bool percent = false;
    double risk = 100, boost = 0, cap = 50, tp_r = 0;
};

TEST_F(SeededSession, SizedTradesAndPositionActionsAgreeWithTheBook) {
    random_settings();
    for (int step = 0; step < 160; ++step) {
        SCOPED_TRACE(step);
        const double roll = uniform(0, 1);
        if (roll < 0.1)
            random_settings();
        else if (roll < 0.5)
            market_trade();
        else if (roll < 0.75)
            walk();
        else
            act_on_position();
        if (HasFatalFailure())
            return;
        clock.advance(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(100, 4000)(random)));
    }
    EXPECT_FALSE(follow_up.opened.empty());
}

} // namespace
} // namespace morvane
