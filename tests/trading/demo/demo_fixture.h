// A demo engine on a real database with two funded accounts, and short ways to move the market.
#pragma once

#include "data/market/candle_payload.h"
#include "data/storage/database.h"
#include "support/fake_time.h"
#include "support/refusal.h"
#include "support/testing.h"
#include "trading/demo/demo_engine.h"

#include <QTemporaryDir>

namespace morvane {

class DemoFixture : public testing::Test {
protected:
    static constexpr double STARTING_BALANCE = 10'000;
    static inline const TradeSessionId SESSION = "demo:1001";
    static inline const TradeSessionId OTHER_SESSION = "demo:1002";

    DemoFixture();

    // Forgets all that is not in the database.
    void restart();
    void execute(const QString& script);

    EpochSeconds minute() const { return clock.now() / 60 * 60; }
    // A minute bar that opened at `time`.
    static CandlePayload bar(EpochSeconds time, double low, double high, double close);
    // Pushes the running minute twice, so that the symbol can be traded.
    void quote(double price, const QString& symbol = "EURUSD");
    void push(double low, double high, double close);
    void store_bars(const Bars& bars, const QString& symbol = ":EURUSD",
                    const QString& timeframe = "M1");

    Ticket buy(double volume, std::optional<double> sl = {}, std::optional<double> tp = {});
    Ticket place(OrderKind kind, double price, std::optional<double> sl = {});

    std::vector<PositionRow> positions() { return engine->positions(SESSION).value(); }
    std::vector<PendingOrderRow> orders() { return engine->pending_orders(SESSION).value(); }
    std::vector<DealRow> deals() { return engine->history(SESSION).value(); }
    TradeAccountInfo account() { return engine->account_info(SESSION).value(); }

    QTemporaryDir folder;
    QString database = folder.filePath("morvane_cache.sqlite");
    FakeClock clock;
    std::unique_ptr<Database> store = Database::open(database).value();
    std::unique_ptr<DemoEngine> engine;
};

} // namespace morvane
