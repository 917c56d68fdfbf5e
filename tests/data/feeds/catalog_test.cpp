#include "data/feeds/catalog/symbol_catalog.h"
#include "data/feeds/catalog/symbol_catalog_sync.h"
#include "data/market/symbol.h"
#include "proxy_fixture.h"

namespace morvane {
namespace {

using namespace standin;
using testing::ElementsAre;

Fault answer_with(const char* body) {
    return fault::Answer{{.body = body}};
}

class CatalogSync : public ProxyTest {
protected:
    void SetUp() override {
        ProxyTest::SetUp();
        sync.set_api_base_url(api_base_of(server));
        QObject::connect(&sync, &SymbolCatalogSync::synced, [this] { ++syncs; });
    }

    void run_sync() {
        sync.sync_symbols_from_server();
        // The call above returns before the answers are in. The flag also stays up for a queued
        // sync, so this waits for the whole chain.
        ASSERT_TRUE(eventually([&] { return !sync.is_busy(); }));
    }
    QString state(const char* key) { return store->state().get_state(key).value(); }
    QStringList symbols() {
        return SymbolCatalog::load(store->symbols()).morvane_catalog_symbols();
    }
    std::optional<ChartSymbolMetadata> metadata(const QString& symbol) {
        return store->symbols().get_chart_symbol_metadata(symbol).value();
    }

    SymbolCatalogSync sync{store->symbols(), store->state(), [this] { return token; }, scheduler};
    int syncs = 0;
};

TEST_F(CatalogSync, ItStoresTheCatalogTheMetadataAndWhereTheyCameFrom) {
    run_sync();
    EXPECT_EQ(symbols(), DEFAULT_SYMBOLS);
    EXPECT_EQ(metadata("USDJPY"), (ChartSymbolMetadata{"USDJPY", 3, 0.001, 0.67}));
    EXPECT_EQ(state("symbol_catalog_sync_last_status"), "ok");
    EXPECT_EQ(state("symbol_catalog_sync_last_url"), server.base_url() + CATALOG_PATH);
    EXPECT_EQ(state("chart_symbol_metadata_sync_last_status"), "ok");
    EXPECT_EQ(state("chart_symbol_metadata_sync_last_api_base"), api_base_of(server));
    EXPECT_EQ(sync.last_synced_base(), api_base_of(server));
}

TEST_F(CatalogSync, RowsAreReadLenientlyAndReplaceTheStoredOnes) {
    run_sync();
    // A bare array is read as well as a "symbols" object. "x:us30" loses its prefix and becomes
    // US30, 7 and {} are skipped, and " ger40 " and "GER40" fall together into one symbol.
    server.faults().add(CATALOG_PATH, answer_with(R"([{"provider_symbol": "x:us30"}, 7, {},
                                                      {"name": " ger40 "}, {"name": "GER40"}])"));
    server.faults().add(METADATA_PATH,
                        answer_with(R"([{"symbol": "x:us30", "digits": "1", "point": "0.1"}])"));
    run_sync();
    EXPECT_THAT(symbols(), ElementsAre("US30", "GER40"));
    // Numbers sent as text are converted, and the field the row leaves out becomes 0.0.
    EXPECT_EQ(metadata("US30"), (ChartSymbolMetadata{"US30", 1, 0.1, 0.0}));
    // USDJPY came with the first sync only; the second replaces the stored metadata and does not
    // merge with it.
    EXPECT_EQ(metadata("USDJPY"), std::nullopt);
}

TEST_F(CatalogSync, AFailedOrEmptyAnswerKeepsWhatIsStored) {
    run_sync();
    // After a failed sync the catalog URL is emptied, but the metadata's server address and the
    // rows of both kinds stay as the last good sync left them.
    const auto expect_kept = [&](const char* status) {
        run_sync();
        EXPECT_EQ(state(CATALOG_SYNC_STATUS_KEY), status);
        EXPECT_EQ(state(METADATA_SYNC_STATUS_KEY), status);
        EXPECT_EQ(state(CATALOG_SYNC_URL_KEY), "");
        EXPECT_EQ(state(METADATA_SYNC_API_BASE_KEY), api_base_of(server));
        EXPECT_EQ(symbols(), DEFAULT_SYMBOLS);
        EXPECT_TRUE(metadata("USDJPY"));
    };
    // An answer that fails or has the wrong shape is an error. A proper list without a usable row
    // is "empty", as in the last case, where the row names no symbol.
    const std::pair<Fault, const char*> cases[] = {
        {fault::status(500), "fallback:error"},
        {fault::CutBody{}, "fallback:error"},
        {answer_with("<html>"), "fallback:error"},
        {answer_with(R"({"symbols": "none"})"), "fallback:error"},
        {answer_with(R"({"symbols": []})"), "fallback:empty"},
        {answer_with(R"({"symbols": [{"digits": 2}]})"), "fallback:empty"},
    };
    for (const auto& [bad_answer, status] : cases) {
        server.faults().clear();
        // The prefix covers both requests of a sync, so the fault has to outlast the first one.
        // That is also why each case starts by clearing the one before.
        server.faults().add("/backend/api/symbols/", bad_answer, FaultScript::UNTIL_CLEARED);
        expect_kept(status);
    }
    sync.set_api_base_url("");
    expect_kept("fallback:no_api_base");
}

TEST_F(CatalogSync, OnlyAForcedCallQueuesAnotherSyncWhichUsesTheNewestServer) {
    QStringList changes;
    QObject::connect(&sync, &SymbolCatalogSync::busy_changed,
                     [&](bool busy, const QString& text) { changes << (busy ? text : "idle"); });
    sync.sync_symbols_from_server();
    // The second call comes while the first is busy and is not forced, so it is dropped and the
    // count stays at 1.
    run_sync();
    EXPECT_EQ(syncs, 1);

    StandIn other;
    ASSERT_TRUE(succeeded(other.start()));
    changes.clear();
    sync.sync_symbols_from_server();
    // The running sync keeps going while the address changes. The forced one waits behind it,
    // takes the address when it starts and so asks the new server. With the sync counted above
    // that makes 1 + 1 + 1 = 3.
    sync.set_api_base_url(api_base_of(other));
    sync.sync_symbols_from_server(true);
    ASSERT_TRUE(eventually([&] { return !sync.is_busy(); }));
    EXPECT_EQ(syncs, 3);
    // There is no "idle" between the two syncs: the queue holds the flag up.
    EXPECT_THAT(changes, ElementsAre("Loading symbols...", "Symbol refresh queued...",
                                     "Loading symbols...", "idle"));
    EXPECT_EQ(other.server().request_count(METADATA_PATH), 1);
    EXPECT_EQ(state(METADATA_SYNC_API_BASE_KEY), api_base_of(other));
}

TEST(SymbolCatalog, LabelsAndTooltipsShowOnlyWhatIsKnown) {
    const SymbolCatalog catalog({{.name = "XAUUSD",
                                  .display_name = "Gold",
                                  .canonical_symbol = "XAUUSD",
                                  .provider_symbol = "XAUUSD.M",
                                  .provider_code = "p1",
                                  .broker_name = "Acme",
                                  .account_type = "ECN"}});
    // The lookup ignores case and outer spaces, and the label shows the display name in capitals.
    // A symbol the catalog lacks gets its own name in capitals, without empty parts.
    EXPECT_EQ(catalog.symbol_display_label(" xauusd"), "GOLD | Acme | ECN");
    EXPECT_EQ(catalog.symbol_tooltip_text("xauusd"),
              "XAUUSD\nBroker: Acme\nAccount: ECN\nProvider Symbol: XAUUSD.M\nProvider Code: p1");
    EXPECT_EQ(catalog.symbol_display_label("eurusd"), "EURUSD");
    EXPECT_EQ(catalog.symbol_tooltip_text("eurusd"), "EURUSD");
    EXPECT_EQ(catalog.symbol_display_label(""), "");
}

} // namespace
} // namespace morvane
