/*
 * Covers the rules that decide which trade account may be used, under which key its data is kept
 * and how its positions are shown. Most tests parse a text key into a selected account and hand
 * that to the function under test, with the release gates or a detached gateway beside it. The
 * symbol map test runs against a temporary store and renames a table away to make reads and writes
 * fail. The position tests compare a broker's row with an earlier one, from which an impossible
 * value can be replaced.
 */
#include "support/fake_time.h"
#include "support/json_literal.h"
#include "support/temporary_store.h"
#include "trading/accounts/account_gateway.h"
#include "trading/accounts/account_policy.h"
#include "trading/accounts/broker_time.h"
#include "trading/accounts/position_display_policy.h"
#include "trading/accounts/symbol_maps.h"
#include "trading/accounts/trading_backend.h"
#include "trading/commands/broker_gateway.h"

namespace morvane {
namespace {

const auto selected = parse_selected_trade_account_state;

TEST(AccountGates, ThisReleaseAdmitsOnlyDemoAccounts) {
    // The bare number has no family prefix and is held back like the remote and broker keys.
    for (const char* key : {"morvane:remote:7", "7", "broker:local:7"}) {
        EXPECT_FALSE(trade_account_can_trade(selected(key), RELEASE_GATES));
        // Default gates hold nothing back, so the refusal above comes from the gates and not from
        // the key.
        EXPECT_TRUE(trade_account_can_trade(selected(key), {}));
        EXPECT_EQ(selected_trade_account_unavailable_message(selected(key), RELEASE_GATES),
                  gate_notice_text(GateNotice::RemoteBrokerDisabled));
        // A stored selection that the gates refuse falls back to data only at the start and asks
        // to be written back. When the gates admit it, nothing needs saving.
        const ResolvedSelection start = resolve_selected_trade_account_state(key, RELEASE_GATES);
        EXPECT_TRUE(start.selection.is_morvane_data_only() && start.should_persist);
        EXPECT_FALSE(resolve_selected_trade_account_state(key, {}).should_persist);
    }
    EXPECT_TRUE(trade_account_can_trade(selected("morvane:demo:1"), RELEASE_GATES));
    EXPECT_TRUE(trade_accounts_manager_open_plan(AccountsSection::Demo, RELEASE_GATES).allowed);
    EXPECT_EQ(trade_accounts_manager_open_plan(AccountsSection::Tarnix, RELEASE_GATES),
              (TradeAccountGatePlan{false, false, GateNotice::RemoteBrokerDisabled}));
}

TEST(AccountGates, RemoteAccountsCanBeHeldBackAlone) {
    // Only the remote flag is set, so the broker family keeps its default and stays open.
    const ReleaseGates gates{.remote_under_development = true};
    EXPECT_EQ(remote_trade_account_selection_plan(gates),
              (TradeAccountGatePlan{false, true, GateNotice::RemoteUnderDevelopment}));
    EXPECT_TRUE(broker_trade_account_selection_plan(gates).allowed);
    EXPECT_FALSE(trade_accounts_dock_item_enabled(AccountsSection::Remote, gates));
    EXPECT_TRUE(trade_accounts_dock_item_enabled(AccountsSection::Broker, gates));
}

TEST(TradingBackend, IsConnectedOnlyByASessionOfItsOwnKind) {
    const auto gateway = make_detached_gateway();
    // Collects every accepted pair out of the sixteen, so the one comparison at the end catches a
    // wrong acceptance as well as a missing one. The broker account is absent from the expected
    // list: with a detached gateway, a session with the broker prefix does not count as connected.
    QStringList connected;
    for (const char* key : {"", "morvane:demo:1", "morvane:remote:1", "broker:local:1"}) {
        for (const char* session : {" ", "demo:1", "relay::token", "broker-gateway:1"}) {
            if (TradingBackend(selected(key)).is_connected(session, *gateway))
                connected << QString(key) + ' ' + session;
        }
    }
    EXPECT_EQ(connected, QStringList({"morvane:demo:1 demo:1", "morvane:remote:1 relay::token"}));
}

TEST(SymbolScope, AnotherIdIsARemoteAccount) {
    const SelectedTradeAccount broker = selected("broker:local:4");
    // Without an id, or with its own, the selected account decides the family. Id 5 is not the
    // selected 4, so it is taken as a remote account.
    EXPECT_EQ(selected_mapping_scope(broker), (MappingScope{MappingFamily::Broker, 4}));
    EXPECT_EQ(selected_mapping_scope(broker, 5), (MappingScope{MappingFamily::Remote, 5}));
    // A given key is kept, in lower case, when its id is the one asked for. In the next call key 9
    // does not fit id 4, but the selected account does, so its key is used. Id 5 fits neither and
    // becomes a remote key, and id 0 gives no key at all.
    EXPECT_EQ(trade_account_scoped_storage_key(9, "BROKER:local:9", broker), "broker:local:9");
    EXPECT_EQ(trade_account_scoped_storage_key(4, "broker:local:9", broker), "broker:local:4");
    EXPECT_EQ(trade_account_scoped_storage_key(5, "broker:local:9", broker), "morvane:remote:5");
    EXPECT_EQ(trade_account_scoped_storage_key(0), "");
}

TEST(SymbolMaps, FollowTheStoreAndSurviveItsFailures) {
    FakeClock clock;
    TemporaryStore store(clock);
    // With the table under another name, each access to it fails as a store error would. A failed
    // ASSERT in here leaves the lambda, not the test.
    const auto rename = [&](const std::string& from, const std::string& to) {
        const std::string script = "ALTER TABLE " + from + " RENAME TO " + to;
        ASSERT_TRUE(
            succeeded(store->database().write([&](Sql& sql) { sql.run_script(script.c_str()); })));
    };
    const std::string table = "broker_account_symbol_mappings";
    const MappingScope scope{MappingFamily::Broker, 3};
    // Written directly to the store before the maps exist, so the maps can learn of it only by
    // reading.
    ASSERT_TRUE(store->symbol_mappings().set_broker_account_symbol_mapping(3, "EURUSD", "EU"));
    AccountSymbolMaps maps(store->symbol_mappings());
    const auto sent = [&](const char* symbol) {
        return maps.get_account_symbol_map(scope).resolve_trade_symbol(symbol);
    };

    // The first read fails, and the symbol is passed on unmapped but in upper case. That failure
    // must not be remembered as an empty map, or the lookup after the table returns would not give
    // EU.
    rename(table, "away");
    EXPECT_EQ(sent("eurusd"), "EURUSD");
    rename("away", table);
    // The name is trimmed and put in upper case before it is stored, and the result is the name as
    // stored.
    EXPECT_EQ(maps.set_account_broker_symbol_mapping(scope, "xauusd", "xauusd.m "), "XAUUSD.M");
    EXPECT_EQ(sent("eurusd"), "EU");
    EXPECT_EQ(maps.get_account_symbol_map(scope).resolve_system_symbol("xauusd.m"), "XAUUSD");
    // Id 3 exists in both families, and a broker's mapping must not leak into the remote account
    // with the same number.
    EXPECT_EQ(
        maps.get_account_symbol_map({MappingFamily::Remote, 3}).resolve_trade_symbol("EURUSD"),
        "EURUSD");

    // A write that fails returns no value and leaves the loaded map as it was, so EU is still sent
    // while the table is away.
    rename(table, "away");
    EXPECT_FALSE(maps.set_account_broker_symbol_mapping(scope, "EURUSD", ""));
    EXPECT_EQ(sent("EURUSD"), "EU");
    rename("away", table);
    // Mapping a symbol to its own name removes the mapping. The empty text returned means success,
    // unlike the missing value after a failed write.
    EXPECT_EQ(maps.set_account_broker_symbol_mapping(scope, "EURUSD", "eurusd"), "");
    EXPECT_EQ(sent("EURUSD"), "EURUSD");

    // A pair that keeps the name, as an older store may hold, is dropped when read.
    ASSERT_TRUE(succeeded(store->database().write([&](Sql& sql) {
        // Inserted by SQL to get past the setter. Both rows lead to EU, so if the first were kept,
        // looking up the system symbol for it would have two answers.
        sql.run_script("INSERT INTO broker_account_symbol_mappings VALUES "
                       "(5, 'EU', 'eu', 0, 0), (5, 'EURUSD', 'EU', 0, 0)");
    })));
    const AccountSymbolMap older = maps.get_account_symbol_map({MappingFamily::Broker, 5});
    EXPECT_EQ(older.resolve_system_symbol("eu"), "EURUSD");
    EXPECT_EQ(older.broker_symbol_mapping("EU"), "");
}

// Each case gives a row, the row shown before it and the fields expected. A take profit of 110
// against an open price of 1.1 is replaced by the earlier 1.2, and becomes 0 when the earlier one
// is impossible too. A stop loss can also be recovered from another field of the same row.
TEST(PositionDisplay, RepairsOnlyWhatCannotBeRight) {
    // A repaired open price brings the profit with it. For EURUSD, 1.0851 less 1.085 on 0.1 lots
    // of 100000 gives 1. For the USDJPY sale, 0.5 on 0.2 lots gives 10000 yen, which at 149.5 is
    // 66.89.
    for (const auto& [row, previous, wanted] :
         std::initializer_list<std::tuple<const char*, const char*, const char*>>{
             {"{'price_open':1.1,'sl':0,'tp':110}", "{'tp':1.2}", "{'sl':0,'tp':1.2}"},
             {"{'price_open':1.1,'tp':-1}", "{'sl':1.0,'tp':99}", "{'sl':null,'tp':0}"},
             {"{'price_open':1.1,'sl':108,'PriceSL':1.08}", "null", "{'sl':1.08}"},
             {"{'symbol':'EURUSD','type':0,'volume':0.1,'price_open':1.2,'price_current':1.0851,"
              "'profit':-1149}",
              "{'price_open':1.085}",
              "{'price_open':1.085,'price_open_provider':1.2,'profit':1,'profit_provider':-1149,"
              "'display_price_repaired':true}"},
             {"{'symbol':'EURUSD','type':0,'price_open':1.2,'price_current':1.0851}", "null",
              "{'price_open':1.2}"},
             {"{'symbol':'EURUSD','type':0,'price_open':1.2,'price_current':1.0851}",
              "{'price_open':1.2}", "{'display_price_repaired':null}"},
             {"{'symbol':'USDJPY','type':1,'volume':0.2,'price_open':152,'price_current':149.5,"
              "'sl':151}",
              "{'price_open':150}", "{'price_open':150,'profit':66.89}"},
             {"{'symbol':'XAUUSD','type':0,'volume':1,'price_open':1900,'price_current':2001,"
              "'sl':1990,'profit':100}",
              "{'price_open':2000}", "{'price_open':2000,'profit':100}"},
         }) {
        EXPECT_TRUE(has_fields(
            stabilize_broker_position_display_row(json_literal(row), json_literal(previous)),
            wanted));
    }
}

TEST(PositionDisplay, TheLiveWindowRepairsOnlyABrokersRows) {
    // Returns the number by value, since the list it is read from is gone at the end of the
    // statement. With no earlier row to borrow from, a repaired take profit becomes 0.
    const auto shown_tp = [](const char* key) {
        return broker_sanitize_live_positions_for_display(
                   {{.price_open = 1.1, .tp = 110}}, selected(key), {}, *make_detached_gateway())[0]
            .tp;
    };
    EXPECT_EQ(shown_tp("broker:local:1"), 0);
    EXPECT_EQ(shown_tp("morvane:demo:1"), 110);
}

// A broker's book on the account's own clock: every row repaired and its times on UTC, whether it
// came with the record's fields or without.
TEST(PositionDisplay, ABrokersBookIsRepairedAndPlacedOnUtc) {
    FakeClock clock;
    const SelectedTradeAccount broker = selected("broker:local:7");
    auto time = std::make_shared<BrokerTime>(clock);
    // The display zone is fixed to UTC, so the expected text does not depend on the machine that
    // runs the test.
    time->set_scope({.broker_selected = true,
                     .monitor_key = broker.monitor_account_key().value(),
                     .display_zone = "utc"});
    // The offset of 7200 s is 7200000 ms, which takes the stamp of 1700007200000 back to
    // 1700000000000.
    time->remember(json_literal("{'broker_utc_offset_sec': 7200}"), {});
    std::vector<PositionRow> book(3, {.symbol = "EURUSD",
                                      .price_open = 1.1,
                                      .sl = 1.09,
                                      .tp = 110,
                                      .time_msc = 1'700'007'200'000,
                                      .fields = json_literal("{'ticket': 1, 'swap': 0}")});
    // The middle row loses its fields, so they have to be built from its typed members, while its
    // neighbours keep theirs.
    book[1].fields = Json();
    const std::vector<PositionRow> shown = broker_sanitize_live_positions_for_display(
        book, broker, {}, *make_account_gateway(make_detached_gateway(), time));
    ASSERT_EQ(shown.size(), 3u);
    for (const PositionRow& row : shown) {
        EXPECT_EQ(row.sl, 1.09);
        EXPECT_EQ(row.tp, 0);
        EXPECT_EQ(row.time_msc, 1'700'000'000'000);
        EXPECT_TRUE(has_fields(row.fields, "{'symbol': 'EURUSD', 'price_open': 1.1, 'sl': 1.09, "
                                           "'tp': 0, 'time': 1700000000, "
                                           "'time_user_text': '2023-11-14 22:13:20'}"))
            << row.fields;
    }
    // Ticket and swap exist only in the raw fields, so the repair has to add to them and not
    // replace them.
    EXPECT_TRUE(has_fields(shown[0].fields, "{'ticket': 1, 'swap': 0}"));
}

} // namespace
} // namespace morvane
