#include "data/storage/symbol_repository.h"
#include "standin/market_paths.h"
#include "support/workstation_fixture.h"
#include "trading/orders/local_trade_math.h"

namespace morvane {
namespace {

// A failed download keeps the stored rows, so the test decides what the store holds after a sync.
// New money-management records and Live Trades' prices read a symbol's figures once, until then.
TEST_F(WorkstationTest, FiguresReadOnceASymbolAreReadAgainAfterACatalogSync) {
    launch();
    ASSERT_TRUE(eventually([&] { return !app().catalog_sync.is_busy(); }));
    const LocalTradeMath* readers[] = {&app().managed_math, &app().live_trades_math};
    const double synced = readers[0]->math_for("EURUSD").value().point_value_usd;
    for (const LocalTradeMath* math : readers)
        EXPECT_EQ(math->math_for("EURUSD")->point_value_usd, synced);

    ASSERT_TRUE(succeeded(
        store->symbols().replace_chart_symbol_metadata({{"EURUSD", 5, 0.00001, synced + 0.5}})));
    for (const LocalTradeMath* math : readers)
        EXPECT_EQ(math->math_for("EURUSD")->point_value_usd, synced) << "read once a symbol";

    server.faults().add(standin::METADATA_PATH, standin::fault::status(500));
    app().catalog_sync.sync_symbols_from_server(true);
    ASSERT_TRUE(eventually([&] { return !app().catalog_sync.is_busy(); }));
    for (const LocalTradeMath* math : readers)
        EXPECT_EQ(math->math_for("EURUSD")->point_value_usd, synced + 0.5);
}

} // namespace
} // namespace morvane
