/*
 * Prepares the database and the engine that the demo tests share, and feeds them prices. Setup
 * goes through `store`, while the engine is given only the path of the same file, so the
 * constructor writes its rows before `restart()` builds the engine. Live prices enter through the
 * engine; stored ones go straight into the candles table.
 */
#include "demo_fixture.h"

#include "data/storage/symbol_repository.h"

namespace morvane {

DemoFixture::DemoFixture() {
    EXPECT_TRUE(succeeded(SymbolRepository(*store).seed_default_symbols()));
    execute("INSERT INTO demo_accounts_cache (account_no, display_name, initial_margin, leverage) "
            "VALUES ('1001', 'Practice', 10000, 100), ('1002', '', 10000, 100)");
    restart();
}

void DemoFixture::restart() {
    // The new engine is built before the old one is destroyed, so for a moment both exist on the
    // same file.
    engine = std::make_unique<DemoEngine>(database, clock);
}

void DemoFixture::execute(const QString& script) {
    EXPECT_TRUE(succeeded(store->write([&](Sql& sql) { sql.run_script(qPrintable(script)); })));
}

CandlePayload DemoFixture::bar(EpochSeconds time, double low, double high, double close) {
    return {.time = time, .open = close, .high = high, .low = low, .close = close};
}

void DemoFixture::quote(double price, const QString& symbol) {
    for (int i = 0; i < 2; ++i)
        engine->push_live_bar(':' + symbol, "M1", bar(minute(), price, price, price));
}

void DemoFixture::push(double low, double high, double close) {
    engine->push_live_bar(":EURUSD", "M1", bar(minute(), low, high, close));
}

void DemoFixture::store_bars(const Bars& bars, const QString& symbol, const QString& timeframe) {
    EXPECT_TRUE(succeeded(store->write([&](Sql& sql) {
        for (const CandlePayload& bar : bars) {
            // `confirmed` is not named here, so a stored bar gets that column's default.
            sql.execute(
                "INSERT INTO candles (symbol, tf, t, o, h, l, c) VALUES (?, ?, ?, ?, ?, ?, ?)",
                symbol, timeframe, bar.time, bar.open, bar.high, bar.low, bar.close);
        }
    })));
}

Ticket DemoFixture::buy(double volume, std::optional<double> sl, std::optional<double> tp) {
    return engine->order_create(SESSION, {"EURUSD", OrderKind::Buy, volume, {}, sl, tp})
        .value()
        .position;
}

Ticket DemoFixture::place(OrderKind kind, double price, std::optional<double> sl) {
    return engine->order_create(SESSION, {"EURUSD", kind, 1, price, sl}).value().order;
}

} // namespace morvane
