/*
 * Drives MoneyManagement through position passes, opens, stop changes and broker streams, and
 * checks the take-profits, trailing stops, chart boxes and records that result. Rows enter through
 * process_positions, a record is built from the symbol's math, and commands leave through the
 * position actions or box requests to the charts. Time, scheduled runs and asynchronous answers
 * move when a test moves them, so the order of advance, settle and pass is part of each scenario.
 * The account key is a plain string read through a callback; assigning it is how a test switches
 * accounts. Derived fixtures swap the source of symbol math or add charts.
 */
#include "box_charts.h"
#include "chart/drawings/model/style_keys.h"
#include "order_fixture.h"
#include "support/held_database.h"

#include "data/storage/database.h"
#include "data/storage/symbol_repository.h"
#include "trading/model/row_readers.h"
#include "trading/orders/account_trade_math.h"
#include "trading/orders/money/money_management.h"

#include <QElapsedTimer>

namespace morvane {
namespace {

// Whatever as_number cannot read comes out as 0, so an expected 0 does not tell a missing figure
// from a stored zero.
double number(const Json& record, std::string_view key) {
    return as_number(field(record, key)).value_or(0.0);
}

// Base for the tests below, with a take-profit at 2 R and a trail in steps of 1 R. The member
// order matters: key and records come before automation, whose initialiser takes them, and members
// are built in the order of declaration.
class Automation : public PositionFixture {
protected:
    Automation() {
        // Boxes are on by default, so they have to be switched off here; a fixture without charts
        // is then about levels alone.
        store_settings(R"({"risk": {"fixed": {"value": 100}}, "defaults": {
            "default_tp": {"enabled": true, "value": 2}, "trail": {"enabled": true, "value": 1},
            "auto_rr": {"enabled": false}}})");
    }

    // One poll of the account's positions. The commands it sends finish in settle(), so levels
    // read back before that could still be the old ones.
    void pass() {
        automation.process_positions(positions());
        settle();
    }
    // Built from the key as it is at the time of the call. A test that changes the account must
    // take the uid beforehand if it wants the old record.
    QString uid(Ticket ticket) { return position_uid(key, ticket); }
    // What an open of 0.1 lot of EURUSD at 1.1 from chart 1 on this account tells the automation.
    OpenedPosition opened(Ticket ticket, Side side, double sl, OpenTradeKind kind) const {
        return {.chart_id = 1,
                .symbol = "EURUSD",
                .side = side,
                .volume = 0.1,
                .ticket = ticket,
                .entry = 1.1,
                .sl = sl,
                .account_key = key,
                .kind = kind};
    }

    QString key = *account.selection().monitor_account_key();
    PositionManagementStore records{store->state()};
    // The last argument captures this and reads key at each call, so an assignment to key takes
    // effect at once, even for answers that are still on their way.
    MoneyManagement automation{
        {clock, scheduler, store->state(), records, local_math, actions, [this] { return key; }}};
};

// Entry 1.1 and stop 1.095 make R 0.005, so the take-profit lands at 1.1 + 2 x 0.005 = 1.11. The
// same R then measures the trail: each full R of profit moves the stop up by one R.
TEST_F(Automation, APolledStopGetsItsTakeProfitOnceAndTrailsTowardProfit) {
    const Ticket ticket = open(Side::Buy, 0.1, 1.1, 1.095);
    pass();
    EXPECT_DOUBLE_EQ(position(ticket).tp, 1.11) << "2 R beyond the entry";
    EXPECT_EQ(lines.bursts, 1) << "each change the automation makes is followed by polls";
    EXPECT_EQ(automation.record(uid(ticket)).at("discovered_via"), "poll");

    // An empty stop leaves the stop as it is, while a take-profit of 0.0 removes it.
    actions.proxy_position_modify(ticket, "EURUSD", {}, 0.0);
    settle();
    // Time passes before the next poll, so a short wait between attempts cannot be the reason why
    // no new take-profit is sent.
    clock.advance(4s);
    pass();
    EXPECT_EQ(position(ticket).tp, 0) << "a take-profit removed by the trader stays removed";

    // 1.1049 is 0.98 R of profit, short of the first step.
    quote("EURUSD", 1.1049);
    pass();
    EXPECT_DOUBLE_EQ(position(ticket).sl, 1.095);
    quote("EURUSD", 1.105);
    pass();
    EXPECT_DOUBLE_EQ(position(ticket).sl, 1.1) << "one step: break-even";
    clock.advance(3s);
    // 1.1102 is 2.04 R beyond the entry, which counts as two whole steps: the stop goes to 1.1 +
    // 0.005 = 1.105.
    quote("EURUSD", 1.1102);
    pass();
    EXPECT_DOUBLE_EQ(position(ticket).sl, 1.105);
    clock.advance(3s);
    // At 1.106 the profit is 1.2 R. One step would put the stop at 1.1, behind the 1.105 already
    // reached, so it must stay.
    quote("EURUSD", 1.106);
    pass();
    EXPECT_DOUBLE_EQ(position(ticket).sl, 1.105) << "never back";
    const Json record = automation.record(uid(ticket));
    EXPECT_EQ(record.at("trail_last_step"), 2);
    // The fake clock does not move within a pass, so registration and the first take-profit
    // attempt carry the very same time.
    EXPECT_EQ(record.at("default_tp_last_attempt_ms"), record.at("registered_ms"))
        << "the times of the last commands are kept in epoch milliseconds";
    EXPECT_GT(record.at("trail_last_attempt_ms").get<std::int64_t>(),
              record.at("registered_ms").get<std::int64_t>());
    // The trader's own removal of the take-profit adds no burst to this count.
    EXPECT_EQ(lines.bursts, 3) << "the take-profit and two steps of the stop";
}

// A pass cleans up by comparing records with the positions it was given. Ticket 5 is missing from
// both lists, yet its record names another account and must outlive both passes.
TEST_F(Automation, AClosedPositionLosesItsRecordsAndOtherAccountsKeepTheirs) {
    const Ticket ticket = open(Side::Sell, 0.1, 1.1, 1.105);
    ASSERT_TRUE(succeeded(records.save(
        "trade-account:demo:9:5", Json{{"account_key", "trade-account:demo:9"}, {"ticket", 5}})));
    pass();
    EXPECT_FALSE(records.get(uid(ticket)).empty());
    actions.request_position_close(ticket, "EURUSD");
    settle();
    pass();
    EXPECT_TRUE(automation.record(uid(ticket)).empty());
    EXPECT_TRUE(records.get(uid(ticket)).empty());
    EXPECT_FALSE(records.get("trade-account:demo:9:5").empty());
}

// With an empty account key, the empty list of positions says nothing about any named account.
// Cleaning up by ticket alone would throw away the records of an account that is merely not
// selected.
TEST_F(Automation, APassWithoutAccountTakesOnlyRecordsOfNoAccount) {
    const Ticket ticket = open(Side::Sell, 0.1, 1.1, 1.105);
    pass();
    // Taken before key.clear(), since uid() would otherwise build the name for no account.
    const QString managed = uid(ticket);
    // A uid without an account prefix, together with a null account_key, marks a record that
    // belongs to no account.
    ASSERT_TRUE(succeeded(records.save("5", Json{{"account_key", nullptr}, {"ticket", 5}})));
    key.clear();
    automation.process_positions({});
    EXPECT_FALSE(records.get(managed).empty()) << "a record of an account stays";
    EXPECT_TRUE(records.get("5").empty());
}

// Apart from its side the stored record is complete, with distance, digits and both automations
// on, so the empty side alone has to hold back every command. The direction decides the level: 2 R
// from 1.1 is 1.09 for this sell, but 1.11 if it were taken for a buy.
TEST_F(Automation, AKeptRecordWhoseSideCannotBeReadIsNeverActedOn) {
    const Ticket ticket = open(Side::Sell, 0.1, 1.1, 1.105);
    ASSERT_TRUE(succeeded(records.save(uid(ticket), Json{{"uid", uid(ticket)},
                                                         {"ticket", ticket},
                                                         {"account_key", key},
                                                         {"symbol", "EURUSD"},
                                                         {"side", ""},
                                                         {"entry", 1.1},
                                                         {"initial_sl", 1.105},
                                                         {"risk_distance", 0.005},
                                                         {"digits", 5},
                                                         {"point", 0.00001},
                                                         {"mm", Json{{"default_tp_enabled", true},
                                                                     {"default_tp_value", 2},
                                                                     {"trail_enabled", true},
                                                                     {"trail_value", 1}}}})));
    pass();
    EXPECT_TRUE(lines.shown.empty()) << "no modification is sent";
    EXPECT_EQ(position(ticket).tp, 0);
}

// Registering an open makes the record at once, with the chart it came from, but sends no command
// yet. The take-profit follows from a scheduled run, without any pass in between.
TEST_F(Automation, AnOpenGetsItsTakeProfitFromThePostOpenRuns) {
    const Ticket ticket = open(Side::Buy, 0.1, 1.1, 1.095);
    automation.register_opened(opened(ticket, Side::Buy, 1.095, OpenTradeKind::Magic));
    EXPECT_EQ(automation.record(uid(ticket)).at("chart_id"), 1);
    EXPECT_EQ(position(ticket).tp, 0);
    scheduler.advance(1100ms);
    settle();
    EXPECT_DOUBLE_EQ(position(ticket).tp, 1.11);

    // Storing settings replaces the whole record. Take-profit and trail are left out here and so
    // fall back to off, which leaves no automation that would need a record.
    store_settings(R"({"defaults": {"auto_rr": {"enabled": false}}})");
    const Ticket plain = open(Side::Buy, 0.1, 1.1, 1.095);
    pass();
    EXPECT_TRUE(automation.record(uid(plain)).empty()) << "with every automation off";
}

// Without a stop there is no R to measure, so a pass makes no record. The trader's first stop
// supplies it: the signal connected here brings the position in, with 1.095 as its initial stop.
TEST_F(Automation, AStopGivenByTheTraderBringsThePositionIn) {
    QObject::connect(&actions, &PositionActions::levels_modified, &automation,
                     &MoneyManagement::register_after_level_modify);
    store_settings(R"({"defaults": {"trail": {"enabled": true, "value": 1},
                      "auto_rr": {"enabled": false}}})");
    const Ticket ticket = open(Side::Buy, 0.1, 1.1);
    pass();
    EXPECT_TRUE(automation.record(uid(ticket)).empty()) << "no stop, no record";
    actions.proxy_position_modify(ticket, "EURUSD", 1.095, 1.12);
    settle();
    const Json record = automation.record(uid(ticket));
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(record.at("discovered_via"), "level_modify");
    EXPECT_EQ(record.at("initial_sl"), 1.095);
    EXPECT_FALSE(records.get(uid(ticket)).empty());
}

TEST_F(Automation, APositionOfUnknownSideIsNeverManaged) {
    // A relay row that names no type: a trail or take-profit worked out as a buy could be the
    // wrong side of a sell.
    const PositionRow row{.ticket = 77,
                          .symbol = "EURUSD",
                          .volume = 0.1,
                          .price_open = 1.1,
                          .sl = 1.095,
                          .fields = Json{{"ticket", 77},
                                         {"symbol", "EURUSD"},
                                         {"volume", 0.1},
                                         {"price_open", 1.1},
                                         {"sl", 1.095}}};
    // Both roads into management get the same row: the pass first, then a changed stop. Neither
    // may guess the missing side, and nothing may reach the store either.
    automation.process_positions({row});
    EXPECT_TRUE(automation.record(uid(77)).empty()) << "the pass";
    automation.register_after_level_modify(77, "EURUSD", 1.096, std::nullopt);
    EXPECT_TRUE(automation.record(uid(77)).empty()) << "a stop set by the trader";
    EXPECT_TRUE(records.get(uid(77)).empty());
}

// Records are keyed by account and ticket together, so equal tickets on two accounts have two
// records. The scheduled runs must check the account too: a take-profit for the other position
// would be set on this one at 1.11.
TEST_F(Automation, APostOpenRunOfAnotherAccountLeavesTheSameTicketHereAlone) {
    // The trader switched accounts within seconds of an open; this account has a position of
    // the same ticket, without a stop of its own.
    const Ticket ticket = open(Side::Buy, 0.1, 1.1);
    const QString other = "trade-account:demo:9";
    OpenedPosition there = opened(ticket, Side::Buy, 1.095, OpenTradeKind::Classic);
    there.account_key = other;
    automation.register_opened(there);
    ASSERT_FALSE(automation.record(position_uid(other, ticket)).empty());
    // The pass makes this account's positions known to the automation, so the runs that follow do
    // find a live row with the same ticket.
    pass();
    scheduler.advance(3400ms);
    settle();
    EXPECT_EQ(position(ticket).tp, 0);
    EXPECT_EQ(position(ticket).sl, 0);
}

// Keeps every request for a symbol's math until the test answers it.
class HeldSymbolMath final : public SymbolMathSource {
public:
    // The empty return means that no answer is at hand yet; the callback is kept and delivers it
    // later. The asked list is not emptied by answer(), so its size counts the requests of the
    // whole test.
    std::optional<SymbolTradeMath> symbol_trade_math(const QString& symbol,
                                                     Answer answer) override {
        asked.push_back(symbol);
        held.push_back(std::move(answer));
        return std::nullopt;
    }
    // The held list is emptied before the callbacks run. A callback that asks again then adds to
    // the new list, which waits for the next answer(), and does not change the list being walked.
    void answer(const SymbolTradeMath& math) {
        for (const Answer& next : std::exchange(held, {}))
            next(math);
    }

    std::vector<QString> asked;
    std::vector<Answer> held;
};

// What the account says of EURUSD: a point worth 0.8 for a lot.
const SymbolTradeMath ANSWERED{.digits = 5,
                               .point = 0.00001,
                               .tick_size = 0.00001,
                               .tick_value = 0.8,
                               .trade_contract_size = 100'000,
                               .pip_size = 0.0001,
                               .pip_value_per_lot = 8,
                               .point_value_usd = 0.8,
                               .commission_per_lot = 3.5};

// Two passes and an open all want the same record while its math is outstanding. They must share
// one request, and what each of them knows is merged: the first sets how the position was found,
// the open adds its chart.
TEST_F(Automation, ANewRecordIsMadeFromItsSymbolsMathOnceTheAccountAnswers) {
    HeldSymbolMath math;
    automation.set_symbol_math(&math);
    const Ticket ticket = open(Side::Buy, 0.1, 1.1, 1.095);
    pass();
    pass();
    automation.register_opened(opened(ticket, Side::Buy, 1.095, OpenTradeKind::Magic));
    EXPECT_EQ(math.asked, std::vector<QString>{"EURUSD"}) << "one request a position";
    EXPECT_TRUE(automation.record(uid(ticket)).empty());
    EXPECT_EQ(position(ticket).tp, 0) << "the pass leaves it alone meanwhile";

    math.answer(ANSWERED);
    const Json record = automation.record(uid(ticket));
    ASSERT_FALSE(record.empty());
    // The stop is 0.005 away, or 500 points of 0.00001; 500 x 0.8 x 0.1 lot = 40. The local math
    // prices a point at 1.0 and would give 50, so the figure shows whose answer was used.
    EXPECT_NEAR(number(record, "risk_money"), 40, 1e-6) << "500 points of 0.8, 0.1 lot";
    EXPECT_DOUBLE_EQ(number(record, "tick_value"), 0.8);
    EXPECT_DOUBLE_EQ(number(record, "trade_contract_size"), 100'000);
    EXPECT_DOUBLE_EQ(number(record, "commission_per_lot"), 3.5);
    EXPECT_EQ(record.at("discovered_via"), "poll");
    EXPECT_EQ(record.at("chart_id"), 1) << "what the open knew that the poll did not";
    EXPECT_FALSE(records.get(uid(ticket)).empty());
    // The runs after an open had no record to work on before the answer, so time is moved on after
    // it.
    scheduler.advance(1100ms);
    settle();
    EXPECT_DOUBLE_EQ(position(ticket).tp, 1.11) << "the open's runs follow the record";
}

// An answer is checked against the present, not against the moment of the request. In the first
// half the position has gone by then; in the second the selected account is a different one.
TEST_F(Automation, ALateAnswerForAClosedPositionOrAnotherAccountMakesNoRecord) {
    HeldSymbolMath math;
    automation.set_symbol_math(&math);
    const Ticket closed = open(Side::Buy, 0.1, 1.1, 1.095);
    pass();
    actions.request_position_close(closed, "EURUSD");
    settle();
    pass();
    math.answer(ANSWERED);
    EXPECT_TRUE(automation.record(uid(closed)).empty());
    EXPECT_TRUE(records.get(uid(closed)).empty());

    const Ticket ticket = open(Side::Buy, 0.1, 1.1, 1.095);
    pass();
    const QString before = key;
    // The key is changed just for the length of the answer, so the callback runs while another
    // account is selected.
    key = "trade-account:demo:9";
    math.answer(ANSWERED);
    key = before;
    EXPECT_TRUE(automation.record(uid(ticket)).empty());
    EXPECT_TRUE(records.uids().empty());
    pass();
    // One request for the closed position, one whose answer was dropped, and one more after the
    // return. Dropping an answer must also free the position to be asked for again, or it would
    // stay without a record.
    EXPECT_EQ(math.asked.size(), 3u) << "asked again once the account is back";
    math.answer(ANSWERED);
    EXPECT_FALSE(automation.record(uid(ticket)).empty());
}

// Clearing the live records does not call back a request that is out. If no pass follows before
// the answer, the answer is dropped; if a pass wants the position again, it waits for that same
// request and makes use of its answer.
TEST_F(Automation, ARequestStillOutWhenTheMonitorStopsIsNotSentTwice) {
    HeldSymbolMath math;
    automation.set_symbol_math(&math);
    const Ticket ticket = open(Side::Buy, 0.1, 1.1, 1.095);
    pass();
    automation.clear_live_records();
    math.answer(ANSWERED);
    EXPECT_TRUE(automation.record(uid(ticket)).empty()) << "asked before the monitor stopped";

    pass();
    automation.clear_live_records();
    // This pass takes up the outstanding request again. Without it the answer would be dropped, as
    // in the first half.
    pass();
    EXPECT_EQ(math.asked.size(), 2u) << "the second request is still out";
    math.answer(ANSWERED);
    const Json record = automation.record(uid(ticket));
    ASSERT_FALSE(record.empty());
    EXPECT_NEAR(number(record, "risk_money"), 40, 1e-6);
}

// The lookup finishes inside settle(), after the key has changed, so its result must be dropped
// for both accounts. The second half repeats the call without a switch, which shows that the
// lookup itself does lead to a record.
TEST_F(Automation, AModifiedPositionLookedUpAfterAnAccountSwitchIsNotRegistered) {
    const Ticket ticket = open(Side::Buy, 0.1, 1.1, 1.095);
    const QString before = key;
    // Not polled yet, so the account is asked for the position; the trader switches meanwhile.
    automation.register_after_level_modify(ticket, "EURUSD", 1.095, std::nullopt);
    key = "trade-account:demo:9";
    settle();
    EXPECT_TRUE(automation.record(position_uid(before, ticket)).empty());
    EXPECT_TRUE(records.uids().empty());

    key = before;
    automation.register_after_level_modify(ticket, "EURUSD", 1.095, std::nullopt);
    settle();
    EXPECT_FALSE(automation.record(uid(ticket)).empty());
}

// The trader sets a stop and switches, before it goes through, to another demo account, kept
// apart, whose position carries the same ticket.
TEST_F(Automation, AModifyThatGoesThroughAfterAnAccountSwitchRegistersNothingThere) {
    QObject::connect(&actions, &PositionActions::levels_modified, &automation,
                     &MoneyManagement::register_after_level_modify);
    const Ticket ticket = open(Side::Buy, 0.1, 1.1);
    // A store and an engine of its own let the second account number its positions independently,
    // which is how both come to hold the same ticket.
    TemporaryStore apart{clock};
    ASSERT_TRUE(succeeded(apart->symbols().seed_default_symbols()));
    ASSERT_TRUE(succeeded(apart->demo_accounts().replace_demo_accounts_cache(
        {Json{{"account_no", "1002"}, {"initial_margin", 10000}, {"leverage", 100}}})));
    const auto other_engine = std::make_shared<DemoEngine>(apart->db_path(), clock);
    // The bar's time is the clock rounded down to the minute: integer division turns 125 s into 2,
    // and 2 x 60 gives 120 s.
    for (int push = 0; push < 2; ++push)
        other_engine->push_live_bar(
            ":EURUSD", "M1",
            {.time = clock.now() / 60 * 60, .open = 1.1, .high = 1.1, .low = 1.1, .close = 1.1});
    // The test means nothing unless both tickets are equal, so this is asserted before going on.
    ASSERT_EQ(other_engine->order_create("demo:1002", {"EURUSD", OrderKind::Buy, 0.1, {}, {}, {}})
                  .value()
                  .position,
              ticket);
    DemoAccount other{other_engine, clock, "1002"};

    // The order of these four calls is the scenario: the change is requested on the first account,
    // then key and account source move to the second, and the request completes after that in
    // settle(). Its signal arrives while the second account is selected.
    actions.proxy_position_modify(ticket, "EURUSD", 1.095, std::nullopt);
    key = *other.selection().monitor_account_key();
    actions.set_account_source(&other);
    settle();
    EXPECT_DOUBLE_EQ(position(ticket).sl, 1.095) << "the first account's position took it";
    EXPECT_TRUE(automation.record(uid(ticket)).empty());
    EXPECT_TRUE(records.uids().empty());
}

// The program's road on the demo account: new records take their symbols' math from the account,
// over the local math that is read once a symbol.
class RememberedMath : public Automation {
protected:
    // The account source has to be in place before any position is processed. The inherited pass()
    // drives automation, not managed, so the tests of this fixture call managed.process_positions
    // themselves.
    RememberedMath() {
        symbol_math.set_account_source(&account);
        managed.set_symbol_math(&symbol_math);
    }

    // Reads a symbol once and keeps the result, unlike the inherited local_math, which reads at
    // every call.
    LocalTradeMath remembered{store->symbols(), engine, {}, LocalTradeMath::Reading::OncePerSymbol};
    AccountSymbolMath symbol_math{workers, remembered};
    // A second MoneyManagement next to the inherited one; both share the same record store, key
    // and position actions.
    MoneyManagement managed{
        {clock, scheduler, store->state(), records, remembered, actions, [this] { return key; }}};
};

// The first position makes the symbol known. The second must then get its record within the pass
// itself, with no settle() and with the database held by someone else.
TEST_F(RememberedMath, ANewPositionOfASymbolReadBeforeDoesNotWaitForTheDatabase) {
    const Ticket first = open(Side::Buy, 0.1, 1.1, 1.095);
    managed.process_positions(positions());
    settle();
    ASSERT_FALSE(managed.record(uid(first)).empty());
    // Its take-profit is set already, so that the pass has no command to send.
    const Ticket second = open(Side::Sell, 0.2, 1.1, 1.105, 1.09);
    // Listed before the hold begins, so the pass is the one thing measured under it.
    const std::vector<PositionRow> rows = positions();

    {
        HeldDatabase held(store->database());
        managed.process_positions(rows);
        EXPECT_TRUE(held.release()) << "the pass read the symbol's metadata from the database";
    }
    const Json record = managed.record(uid(second));
    ASSERT_FALSE(record.empty()) << "made in the same pass, as before";
    EXPECT_EQ(record.at("digits"), 5);
    // 0.005 / 0.00001 = 500 points; 500 x 1.0 x 0.2 lot = 100.
    EXPECT_NEAR(number(record, "risk_money"), 100, 1e-6) << "500 points of 1.0, 0.2 lot";
    EXPECT_EQ(record.at("tick_value"), managed.record(uid(first)).at("tick_value"));
}

// Two layers remember what was read, the local math and the account's symbol math, and each has to
// be told when the catalog changes. That a symbol is unknown is remembered as well, as ABCXYZ
// shows.
TEST_F(RememberedMath, ASymbolIsReadAgainOnlyOnceTheCatalogHasStoredNewMetadata) {
    SymbolRepository& symbols = store->symbols();
    ASSERT_TRUE(succeeded(symbols.replace_chart_symbol_metadata({{"EURUSD", 5, 0.00001, 1.0}})));
    const auto demo_tick_value = [&] {
        // No callback is given and the result is used at once, so this relies on the demo account
        // answering directly.
        return symbol_math.symbol_trade_math("EURUSD", {})->tick_value;
    };
    EXPECT_EQ(remembered.math_for("EURUSD")->point_value_usd, 1.0);
    EXPECT_FALSE(remembered.math_for("ABCXYZ")) << "nothing here knows it";
    EXPECT_DOUBLE_EQ(demo_tick_value(), 1.0);

    ASSERT_TRUE(succeeded(symbols.replace_chart_symbol_metadata(
        {{"EURUSD", 5, 0.00001, 0.9}, {"ABCXYZ", 3, 0.001, 0.5}})));
    // Spaces and case do not make a different symbol: this finds the value kept for EURUSD and
    // does not read the new 0.9.
    EXPECT_EQ(remembered.math_for(" eurusd")->point_value_usd, 1.0) << "what was read stands";
    EXPECT_FALSE(remembered.math_for("ABCXYZ"));
    EXPECT_EQ(local_math.math_for("EURUSD")->point_value_usd, 0.9) << "read at every call";
    EXPECT_DOUBLE_EQ(demo_tick_value(), 1.0) << "the demo engine's answer stands too";

    // Clearing one layer alone would leave the other on its old figures, so both are told.
    remembered.metadata_changed();
    symbol_math.metadata_changed();
    EXPECT_EQ(remembered.math_for("EURUSD")->point_value_usd, 0.9);
    EXPECT_DOUBLE_EQ(demo_tick_value(), 0.9);
    ASSERT_TRUE(remembered.math_for("ABCXYZ"));
    EXPECT_EQ(remembered.math_for("ABCXYZ")->digits, 3);
}

// A failed read of the store, and the demo engine's figures that stood in for it, stand a short
// while at most on a clock, and till the next call without one; a good read stands till a sync.
TEST_F(RememberedMath, AFailedReadIsTriedAgainAndAGoodOneWaitsForTheCatalog) {
    SymbolRepository& symbols = store->symbols();
    const auto run_sql = [&](const char* script) {
        ASSERT_TRUE(store->database().write([&](Sql& sql) { sql.run_script(script); }));
    };
    // The second round has no clock to measure a waiting time with, so the call right after a
    // failed read must already try the store again.
    for (const Clock* kept_on : std::initializer_list<const Clock*>{&clock, nullptr}) {
        SCOPED_TRACE(kept_on ? "on a clock" : "without a clock");
        // The first round leaves 0.8 behind, so the starting value is written anew.
        ASSERT_TRUE(
            succeeded(symbols.replace_chart_symbol_metadata({{"EURUSD", 5, 0.00001, 0.9}})));
        LocalTradeMath math{symbols, engine, {}, LocalTradeMath::Reading::OncePerSymbol, kept_on};
        // With its table renamed the read fails, while the database itself goes on working;
        // renaming it back ends the failure.
        run_sql("ALTER TABLE chart_symbol_metadata RENAME TO away");
        // A failed read still yields math, from the demo engine; the flag from_stored_metadata
        // tells the two sources apart.
        ASSERT_TRUE(math.math_for("EURUSD"));
        EXPECT_FALSE(math.math_for("EURUSD")->from_stored_metadata) << "the demo engine's";
        run_sql("ALTER TABLE away RENAME TO chart_symbol_metadata");
        if (kept_on) {
            EXPECT_FALSE(math.math_for("EURUSD")->from_stored_metadata) << "within the while";
            clock.advance(LocalTradeMath::FAILED_READ_KEPT);
        }
        ASSERT_TRUE(math.math_for("EURUSD")->from_stored_metadata);
        EXPECT_EQ(math.math_for("EURUSD")->point_value_usd, 0.9);

        ASSERT_TRUE(
            succeeded(symbols.replace_chart_symbol_metadata({{"EURUSD", 5, 0.00001, 0.8}})));
        // Ten times the span granted to a failed read does not make a good one expire. The stored
        // 0.8 is seen after metadata_changed() and not before.
        clock.advance(LocalTradeMath::FAILED_READ_KEPT * 10);
        EXPECT_EQ(math.math_for("EURUSD")->point_value_usd, 0.9) << "a good read stands";
        math.metadata_changed();
        EXPECT_EQ(math.math_for("EURUSD")->point_value_usd, 0.8);
    }
}

// A remote account whose symbols nothing here knows, over the stand-in's relay.
class RelayAutomation : public Automation {
protected:
    // The server is started first, since the relay account works over it. The key is then set to
    // the relay's account, so that uid() and the automation agree on the new account. EXPECT is
    // used because a constructor cannot hold a fatal ASSERT.
    RelayAutomation() {
        EXPECT_TRUE(succeeded(server.start()));
        actions.set_account_source(&relay);
        symbol_math.set_account_source(&relay);
        automation.set_symbol_math(&symbol_math);
        key = *relay.selection().monitor_account_key();
    }

    // Buys 0.2 lot of EURUSD at the relay's desk, and lists the desk's positions with a stop 20
    // pips under their entries.
    std::vector<PositionRow> buy_with_stop() {
        const auto placed = server.desk().answer(
            "order.create", {{"symbol", "EURUSD"}, {"order_type", "buy"}, {"volume", 0.2}});
        EXPECT_TRUE(placed.has_value());
        std::vector<PositionRow> open;
        for (const auto& [ticket, row] : server.desk().position_rows()) {
            open.push_back(position_row_from(server.desk().listed_position(row)));
            // The stop is put into the listed row and not into the desk's position. It lies 0.002
            // / 0.00001 = 200 points under the entry.
            open.back().sl = open.back().price_open - 0.002;
        }
        return open;
    }

    standin::StandIn server{{}, &clock};
    RelayAccount relay{server, engine, clock};
    // Built without an engine, so it has no figures for the symbol and a priced record must owe
    // them to the relay's answer.
    LocalTradeMath knows_nothing{store->symbols(), nullptr};
    AccountSymbolMath symbol_math{workers, knows_nothing};
};

// While the relay holds back symbol.info, two passes must return at once and share one request.
// The time is taken with a real timer, since the fake clock would not notice a pass that blocks.
TEST_F(RelayAutomation, AHeldSymbolInfoKeepsThePassQuickAndItsAnswerPricesTheRisk) {
    const std::vector<PositionRow> rows = buy_with_stop();
    ASSERT_EQ(rows.size(), 1u);
    const PositionRow& row = rows.front();
    server.relay().stall("symbol.info");
    QElapsedTimer timer;
    timer.start();
    automation.process_positions(rows);
    automation.process_positions(rows);
    EXPECT_LT(timer.elapsed(), 500) << "ms: the pass does not wait for the account";
    EXPECT_TRUE(automation.record(uid(row.ticket)).empty());
    // The request travels on a worker, so its arrival has to be waited for before it can be
    // counted.
    ASSERT_TRUE(wait_until([&] { return server.relay().held() > 0; }));
    EXPECT_EQ(server.relay().held(), 1) << "one request a position";

    server.relay().release();
    settle();
    const Json record = automation.record(uid(row.ticket));
    ASSERT_FALSE(record.empty());
    // 200 points x 1.0 x 0.2 lot = 40.
    EXPECT_NEAR(number(record, "risk_money"), 40, 1e-6) << "200 points of 1.0, 0.2 lot";
    EXPECT_EQ(record.at("digits"), 5);
    EXPECT_DOUBLE_EQ(number(record, "tick_size"), 0.00001);
}

// The account's answer and the local math are merged field by field: the missing digits come from
// the local side, and the rest of the answer is still used.
TEST_F(RelayAutomation, ABrokerThatLeavesDigitsUnsaidKeepsThoseKnownHere) {
    server.desk().leave_digits_unsaid("EURUSD");
    AccountSymbolMath knowing{workers, local_math};
    knowing.set_account_source(&relay);
    automation.set_symbol_math(&knowing);
    const std::vector<PositionRow> rows = buy_with_stop();
    ASSERT_EQ(rows.size(), 1u);
    automation.process_positions(rows);
    ASSERT_TRUE(wait_until([&] { return !automation.record(uid(rows.front().ticket)).empty(); }));
    const Json record = automation.record(uid(rows.front().ticket));
    EXPECT_EQ(record.at("digits"), 5);
    EXPECT_DOUBLE_EQ(number(record, "tick_size"), 0.00001) << "the rest of the answer counts";
}

// When nothing of the account's answer can be read, the record is still made, from the local math.
// A contract size of 0 shows that no figure of the account got in.
TEST_F(RelayAutomation, ARecordWhoseSymbolTheAccountCannotDescribeTakesWhatIsKnownHere) {
    AccountSymbolMath knowing{workers, local_math};
    knowing.set_account_source(&relay);
    automation.set_symbol_math(&knowing);
    const std::vector<PositionRow> rows = buy_with_stop();
    ASSERT_EQ(rows.size(), 1u);
    // Both the symbol's information and its costs come back garbled.
    server.relay().script({"{not json"});
    server.relay().script({"{not json"});
    automation.process_positions(rows);
    ASSERT_TRUE(wait_until([&] { return !automation.record(uid(rows.front().ticket)).empty(); }));
    const Json record = automation.record(uid(rows.front().ticket));
    EXPECT_EQ(record.at("digits"), 5);
    EXPECT_NEAR(number(record, "risk_money"), 40, 1e-6) << "200 points of 1.0, 0.2 lot";
    EXPECT_EQ(number(record, "trade_contract_size"), 0) << "nothing of the account's";
    const std::vector<Json>& asked = server.relay().requests();
    // Makes sure that the account was asked at all; a record made straight from the local math
    // would pass the checks above too.
    EXPECT_TRUE(std::ranges::any_of(
        asked, [](const Json& request) { return request.dump().contains("symbol.info"); }));
}

// Adds charts to the base fixture and switches on boxes alone. Chart 1 shows another symbol, so a
// box for EURUSD has to pick chart 2 or 3. A box's owner_slot is one less than its chart's number:
// chart 2 is slot 1.
class Boxes : public Automation {
protected:
    Boxes() {
        store_settings(R"({"defaults": {"auto_rr": {"enabled": true, "candles": 3}}})");
        charts.symbols = {{1, "XAUUSD"}, {2, "EURUSD"}, {3, "EURUSD"}};
        // The same object fills both roles, so requests made and boxes found can be compared
        // directly.
        automation.set_auto_rr(&charts, &charts);
    }

    // A wrong count is reported without ending the test, and an empty shape is returned if there
    // is no box, so front() is not called on an empty list.
    drawings::DrawingShape only_box(Ticket ticket) {
        const auto boxes = charts.boxes_of(ticket);
        EXPECT_EQ(boxes.size(), 1u);
        return boxes.empty() ? drawings::DrawingShape{} : boxes.front();
    }

    BoxCharts charts;
};

// Follows one box through its life: drawn once although two passes run, redrawn when the width
// changes, kept when the automation is switched off, and removed with the position.
TEST_F(Boxes, APolledPositionGetsOneBoxOnAChartOfItsSymbolUntilItCloses) {
    const Ticket ticket = open(Side::Buy, 0.1, 1.1, 1.095);
    pass();
    pass();
    const drawings::DrawingShape box = only_box(ticket);
    EXPECT_EQ(box.owner_slot, 1) << "the first chart of EURUSD";
    EXPECT_EQ(box.ends().first.time, position(ticket).time_msc / 1000);
    EXPECT_DOUBLE_EQ(box.ends().first.price, 1.1);
    EXPECT_DOUBLE_EQ(box.ends().second.price, 1.095);
    // Three candles of 60 s make the box 180 s wide.
    EXPECT_EQ(box.ends().second.time - box.ends().first.time, 3 * 60);
    EXPECT_EQ(charts.requests, 1);
    const Json record = automation.record(uid(ticket));
    EXPECT_EQ(record.at("auto_rr_created"), true);
    EXPECT_EQ(record.at("auto_rr_candles_applied"), 3);

    // The new width is checked after a second pass 3 s later, which leaves room for a wait between
    // attempts. Still one box may exist, so the old one has to be gone.
    store_settings(R"({"defaults": {"auto_rr": {"enabled": true, "candles": 5}}})");
    pass();
    clock.advance(3s);
    pass();
    EXPECT_EQ(only_box(ticket).style.get(drawings::keys::CANDLES), 5) << "redrawn at the new width";

    // The trail is turned on so that the position remains managed for another reason while boxes
    // are off.
    store_settings(R"({"defaults": {"auto_rr": {"enabled": false}, "trail": {"enabled": true}}})");
    pass();
    EXPECT_EQ(charts.boxes_of(ticket).size(), 1u) << "switching it off removes nothing";
    actions.request_position_close(ticket, "EURUSD");
    settle();
    pass();
    EXPECT_TRUE(charts.boxes_of(ticket).empty());
    EXPECT_TRUE(records.get(uid(ticket)).empty());
}

// The box measures R: it stays on the stop the position was opened with, however the trader
// moves the stop afterwards, and is not drawn again for it.
TEST_F(Boxes, AMovedStopLeavesTheBoxOnTheInitialStop) {
    // The signal is connected so that the trader's change does reach the automation. It must leave
    // a record that already has an initial stop as it is.
    QObject::connect(&actions, &PositionActions::levels_modified, &automation,
                     &MoneyManagement::register_after_level_modify);
    const Ticket ticket = open(Side::Buy, 0.1, 1.1, 1.095);
    pass();
    ASSERT_EQ(charts.requests, 1);

    actions.proxy_position_modify(ticket, "EURUSD", 1.098, std::nullopt);
    settle();
    clock.advance(5s);
    pass();
    EXPECT_DOUBLE_EQ(position(ticket).sl, 1.098);
    EXPECT_DOUBLE_EQ(only_box(ticket).ends().second.price, 1.095);
    EXPECT_EQ(automation.record(uid(ticket)).at("initial_sl"), 1.095);
    EXPECT_EQ(charts.requests, 1);
}

// Waiting for a chart and failing to draw are two different things. While no chart shows the
// symbol nothing is attempted and no waiting time starts, so the first fitting chart is tried at
// once; a refusal then holds back the next attempt.
TEST_F(Boxes, PlacementWaitsForAChartOfTheSymbolAndRetriesAFailureLater) {
    charts.symbols = {{1, "XAUUSD"}};
    const Ticket ticket = open(Side::Sell, 0.1, 1.1, 1.105);
    OpenedPosition sold = opened(ticket, Side::Sell, 1.105, OpenTradeKind::Magic);
    // The helper opened() leaves the open time out, so it is filled in here, in seconds.
    sold.open_time = clock.now_ms() / 1000;
    automation.register_opened(sold);
    EXPECT_EQ(charts.requests, 0) << "chart 1 shows another symbol";

    charts.symbols[2] = "EURUSD";
    charts.refuse = true;
    pass();
    EXPECT_EQ(charts.requests, 1) << "no attempt was counted while it waited";
    clock.advance(1500ms);
    pass();
    EXPECT_EQ(charts.requests, 1) << "a failure waits 2 s";
    // 1500 ms + 600 ms = 2100 ms since the refusal, just past the 2 s.
    clock.advance(600ms);
    charts.refuse = false;
    pass();
    EXPECT_EQ(charts.requests, 2);
    EXPECT_EQ(only_box(ticket).owner_slot, 1);
    // The open named chart 1, which never showed the symbol; the record moves to the chart that
    // took the box.
    EXPECT_EQ(automation.record(uid(ticket)).at("chart_id"), 2);
}

// Without the broker's offset the open cannot be placed on the chart's time axis, so no box is
// requested and the reason is put on the record. Once the offset is known a later pass draws the
// box and clears the failure.
TEST_F(Boxes, ABoxStartsAtTheOpenOnTheChartsClockAndWaitsForTheBrokersClock) {
    std::optional<EpochSeconds> offset; // The broker's clock ahead of UTC; unknown at first.
    automation.set_broker_clock(
        {.chart_time = [&](EpochSeconds open,
                           const QString&) { return offset ? open - *offset : EpochSeconds(0); },
         .has_offset = [&](const QString&) { return offset.has_value(); }});
    const Ticket ticket = open(Side::Buy, 0.1, 1.1, 1.095);
    pass();
    EXPECT_EQ(charts.requests, 0);
    EXPECT_EQ(automation.record(uid(ticket)).at("auto_rr_failed_reason"),
              "broker_time_unavailable");

    // 7200 s puts the broker two hours ahead, so the box starts 7200 s before the position's own
    // open time. The clock then moves past the 2 s wait.
    offset = 7200;
    clock.advance(2100ms);
    pass();
    EXPECT_EQ(only_box(ticket).ends().first.time, position(ticket).time_msc / 1000 - 7200);
    EXPECT_FALSE(automation.record(uid(ticket)).contains("auto_rr_failed"));
}

// By default the first chart of the symbol, chart 2, would be chosen; the preference moves the box
// to chart 3, which is slot 2.
TEST_F(Boxes, ARecordWithoutAChartTakesTheOneThatThePositionsLinesPrefer) {
    automation.set_preferred_chart([](Ticket, const QString&, const QString&) { return 3; });
    const Ticket ticket = open(Side::Buy, 0.1, 1.1, 1.095);
    pass();
    EXPECT_EQ(only_box(ticket).owner_slot, 2);
    EXPECT_EQ(automation.managed_chart(uid(ticket)), 3);
}

// Both boxes fit the position's identity and start, so the preferred chart decides. The stops
// differ, 1.094 and 1.095, and the record must take the one from the box it adopts.
TEST_F(Boxes, AKeptBoxOnTheChartThatTheLinesPreferWinsOverAnEqualOneElsewhere) {
    automation.set_preferred_chart([](Ticket, const QString&, const QString&) { return 3; });
    const Ticket ticket = open(Side::Buy, 0.1, 1.1, 1.095);
    const AutoRrIdentity identity{uid(ticket), ticket, key,
                                  "EURUSD",    "buy",  position(ticket).time_msc / 1000};
    charts.drawings[2].push_back(auto_rr_box(2, identity, 1.1, 1.094, 3));
    charts.drawings[3].push_back(auto_rr_box(3, identity, 1.1, 1.095, 3));
    pass();
    const Json record = automation.record(uid(ticket));
    EXPECT_EQ(record.at("chart_id"), 3);
    EXPECT_EQ(record.at("initial_sl"), 1.095);
    EXPECT_EQ(charts.requests, 0);
}

// A stored record without symbol math whose box is kept, and nothing here that knows the symbol.
class UnpricedBoxes : public Boxes {
protected:
    // The math is held back by hand, so a test can look at the record between the request and its
    // answer.
    UnpricedBoxes() {
        blind.set_auto_rr(&charts, &charts);
        blind.set_symbol_math(&math);
    }

    // Stores a record with entry, stop and volume but no risk or tick figures, and puts a matching
    // box on chart 2. The box starts exactly at the position's open, so it is adopted and not
    // drawn again.
    Ticket keep_unpriced_record() {
        const Ticket ticket = open(Side::Buy, 0.1, 1.1, 1.095);
        EXPECT_TRUE(succeeded(records.save(uid(ticket), Json{{"uid", uid(ticket)},
                                                             {"ticket", ticket},
                                                             {"account_key", key},
                                                             {"symbol", "EURUSD"},
                                                             {"side", "buy"},
                                                             {"entry", 1.1},
                                                             {"initial_sl", 1.095},
                                                             {"initial_volume", 0.1}})));
        const AutoRrIdentity identity{uid(ticket), ticket, key,
                                      "EURUSD",    "buy",  position(ticket).time_msc / 1000};
        charts.drawings[2].push_back(auto_rr_box(2, identity, 1.1, 1.095, 3));
        return ticket;
    }

    LocalTradeMath knows_nothing{store->symbols(), nullptr};
    // Works over local math without an engine, so the record stays unpriced until the held answer
    // arrives. Tests of this fixture drive blind, not the inherited automation.
    MoneyManagement blind{{clock, scheduler, store->state(), records, knows_nothing, actions,
                           [this] { return key; }}};
    HeldSymbolMath math;
};

// The record already exists here and is completed by the answer: 500 points x 0.8 x 0.1 lot = 40.
// The figure must reach the stored copy as well as the live one.
TEST_F(UnpricedBoxes, AnAdoptedBoxOfARecordWithoutSymbolMathIsPricedByTheAccountsAnswer) {
    const Ticket ticket = keep_unpriced_record();
    blind.process_positions(positions());
    blind.process_positions(positions());
    EXPECT_EQ(math.asked.size(), 1u) << "the account is asked once a record";
    EXPECT_EQ(number(blind.record(uid(ticket)), "risk_money"), 0);

    math.answer(ANSWERED);
    const Json record = blind.record(uid(ticket));
    EXPECT_NEAR(number(record, "risk_money"), 40, 1e-6);
    EXPECT_DOUBLE_EQ(number(record, "tick_value"), 0.8);
    EXPECT_NEAR(number(records.get(uid(ticket)), "risk_money"), 40, 1e-6);
}

// The record itself stays, but remains unpriced. A dropped answer must not count as the one
// question allowed, or the risk would stay at 0 after the return.
TEST_F(UnpricedBoxes, AnAnswerThatCameAfterAnAccountSwitchIsAskedForAgainOnReturn) {
    const Ticket ticket = keep_unpriced_record();
    blind.process_positions(positions());
    const QString before = key;
    key = "trade-account:demo:9";
    math.answer(ANSWERED);
    key = before;
    EXPECT_EQ(number(blind.record(uid(ticket)), "risk_money"), 0) << "the other account's answer";

    blind.process_positions(positions());
    EXPECT_EQ(math.asked.size(), 2u);
    math.answer(ANSWERED);
    EXPECT_NEAR(number(blind.record(uid(ticket)), "risk_money"), 40, 1e-6);
}

// With all three automations on, both positions already carry a take-profit and their boxes are
// drawn by the earlier passes. What is left is the plain reading of settings and records, which
// has to come from memory.
TEST_F(Boxes, APassWithNothingDueDoesNotWaitForTheDatabase) {
    store_settings(R"({"defaults": {"auto_rr": {"enabled": true, "candles": 3},
        "default_tp": {"enabled": true, "value": 2}, "trail": {"enabled": true, "value": 1}}})");
    open(Side::Buy, 0.1, 1.1, 1.095, 1.12);
    open(Side::Sell, 0.1, 1.1, 1.105, 1.08);
    pass();
    pass();
    // Moves past short waiting times, so that follow-up work left by the first passes is done
    // before the database is held.
    clock.advance(3s);
    pass();
    ASSERT_EQ(charts.requests, 2);
    const std::vector<PositionRow> rows = positions();

    HeldDatabase held(store->database());
    automation.process_positions(rows);
    EXPECT_TRUE(held.release()) << "the pass waited for another thread's hold on the database";
    EXPECT_EQ(charts.requests, 2);
}

// Dropping a record takes effect in memory and on the chart within the pass, while its write is
// left to happen later.
TEST_F(Boxes, APassThatClosesOutARecordDoesNotWaitForTheDatabase) {
    const Ticket kept = open(Side::Buy, 0.1, 1.1, 1.095);
    const Ticket closed = open(Side::Sell, 0.1, 1.1, 1.105);
    pass();
    pass();
    ASSERT_EQ(charts.requests, 2);
    actions.request_position_close(closed, "EURUSD");
    settle();
    const std::vector<PositionRow> rows = positions();

    {
        HeldDatabase held(store->database());
        automation.process_positions(rows);
        EXPECT_TRUE(held.release()) << "the pass waited to write its records";
    }
    EXPECT_TRUE(automation.record(uid(closed)).empty());
    EXPECT_TRUE(charts.boxes_of(closed).empty());
    // The hold has ended, so the pending write can go through. A new store object then reads what
    // was really saved, not what the first one has in memory.
    records.wait_for_writes();
    PositionManagementStore reread{store->state()};
    EXPECT_TRUE(reread.get(uid(closed)).empty()) << "the write came once the database was free";
    EXPECT_EQ(reread.get(uid(kept)).at("auto_rr_created"), true);
}

TEST_F(UnpricedBoxes, ASymbolThatTheAccountCannotDescribeIsNotReadAgainAtEachPass) {
    keep_unpriced_record();
    blind.process_positions(positions());
    // An empty answer means that the account cannot describe the symbol. That outcome has to be
    // remembered like a good one, or each pass would ask and read again.
    math.answer({});
    const std::vector<PositionRow> rows = positions();

    HeldDatabase held(store->database());
    blind.process_positions(rows);
    EXPECT_TRUE(held.release()) << "the pass read the symbol's math from the database again";
    EXPECT_EQ(math.asked.size(), 1u);
}

// The key's revision counts its writes, so a rise of one shows that four new records and their
// boxes were gathered into a single write. The same holds when all four positions close together.
TEST_F(Boxes, APassThatTakesInSeveralPositionsWritesTheirRecordsOnce) {
    for (int i = 0; i < 4; ++i)
        open(Side::Buy, 0.1, 1.1, 1.095);
    const std::uint64_t before = store->state().revision(POSITION_MANAGEMENT_STATE_KEY);
    automation.process_positions(positions());
    EXPECT_EQ(records.uids().size(), 4u);
    EXPECT_EQ(charts.requests, 4);
    // The write happens after the pass, so the revision is compared once it is done.
    records.wait_for_writes();
    EXPECT_EQ(store->state().revision(POSITION_MANAGEMENT_STATE_KEY), before + 1);
    PositionManagementStore reread{store->state()};
    EXPECT_EQ(reread.uids().size(), 4u) << "what the pass wrote is stored";
    EXPECT_EQ(reread.get(uid(positions().front().ticket)).at("auto_rr_created"), true);

    // The list is fetched once, before the loop starts, so closing positions on the way does not
    // disturb it.
    for (const PositionRow& row : positions())
        actions.request_position_close(row.ticket, "EURUSD");
    settle();
    automation.process_positions(positions());
    records.wait_for_writes();
    EXPECT_EQ(store->state().revision(POSITION_MANAGEMENT_STATE_KEY), before + 2)
        << "the records of positions that closed together go in one write";
    EXPECT_TRUE(PositionManagementStore{store->state()}.uids().empty());
}

// A streamed row counts when the account is a broker's and the row has a stop. The record is made
// at once, but the box waits until the position's lines are drawn. The lower-case symbol must
// still find the EURUSD chart.
TEST_F(Boxes, ABrokersStreamBringsAPositionWithAStopInWithItsBoxAtOnce) {
    const PositionRow streamed{.ticket = 77,
                               .symbol = "eurusd",
                               .side = Side::Sell,
                               .volume = 0.2,
                               .price_open = 1.1,
                               .sl = 1.104,
                               .time_msc = clock.now_ms() - 60'000,
                               .comment = "Morvane-magic"};
    PositionRow no_stop = streamed;
    no_stop.ticket = 78;
    no_stop.sl = 0;
    automation.apply_broker_stream_positions({streamed});
    EXPECT_TRUE(automation.record(uid(77)).empty()) << "not a broker account";

    // The last callback marks the account as a broker's; the inherited automation is built without
    // it and ignores the stream.
    MoneyManagement broker{{clock, scheduler, store->state(), records, local_math, actions,
                            [this] { return key; }, nullptr, [] { return true; }}};
    broker.set_auto_rr(&charts, &charts);
    bool lines_drawn = false;
    broker.set_position_shown([&](Ticket, const QString&) { return lines_drawn; });
    broker.apply_broker_stream_positions({streamed});
    EXPECT_EQ(charts.requests, 0) << "a broker's box waits for the position's lines";
    EXPECT_FALSE(broker.record(uid(77)).empty());
    lines_drawn = true;
    // The second delivery of the same row brings the box, and the row without a stop is still left
    // out.
    broker.apply_broker_stream_positions({streamed, no_stop});
    const Json record = broker.record(uid(77));
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(record.at("discovered_via"), "event");
    EXPECT_EQ(record.at("open_trade_kind"), "magic");
    EXPECT_EQ(only_box(77).owner_slot, 1);
    EXPECT_TRUE(broker.record(uid(78)).empty());
}

// The wait after a refusal has to be measured by elapsed time. By the wall clock the failure would
// now lie 3600 - 2.1 = 3597.9 s in the future, and the retry would hang for about an hour.
TEST_F(Boxes, AWallClockSetBackDelaysNoRetry) {
    const Ticket ticket = open(Side::Buy, 0.1, 1.1, 1.095);
    charts.refuse = true;
    pass();
    clock.set_now(clock.now_ms() / 1000 - 3600);
    clock.advance(2100ms);
    charts.refuse = false;
    pass();
    EXPECT_EQ(charts.requests, 2);
    EXPECT_EQ(charts.boxes_of(ticket).size(), 1u);
}

// A new session finds boxes that are already on the charts. A start within one second of the open
// is accepted as it stands; two seconds off leads to one request for a box at the true open.
TEST_F(Boxes, AKeptBoxIsAdoptedAfterARestartAndOneOffByMoreThanASecondIsRedrawn) {
    const Ticket ticket = open(Side::Buy, 0.1, 1.1, 1.095);
    const EpochSeconds opened = position(ticket).time_msc / 1000;
    const AutoRrIdentity identity{uid(ticket), ticket, key, "EURUSD", "buy", opened + 1};
    charts.drawings[3].push_back(auto_rr_box(3, identity, 1.1, 1.095, 3));
    pass();
    EXPECT_EQ(charts.requests, 0) << "a second off is the same start";
    EXPECT_EQ(automation.record(uid(ticket)).at("chart_id"), 3);
    EXPECT_EQ(automation.record(uid(ticket)).at("auto_rr_snapshot_verified"), true);

    const Ticket late = open(Side::Buy, 0.1, 1.1, 1.095);
    const EpochSeconds late_open = position(late).time_msc / 1000;
    charts.drawings[2].push_back(
        auto_rr_box(2, {uid(late), late, key, "EURUSD", "buy", late_open + 2}, 1.1, 1.095, 3));
    pass();
    ASSERT_EQ(charts.requests, 1);
    // only_box also shows that the box with the wrong start was replaced and not left next to the
    // new one.
    EXPECT_EQ(only_box(late).ends().first.time, late_open);
}

// A broker's chart may be rebuilt under a box: it counts as missing only after a grace.
TEST_F(Boxes, ABrokersBoxMissingForAMomentIsCountedThenForgottenWhenItShowsAgain) {
    MoneyManagement broker{{clock, scheduler, store->state(), records, local_math, actions,
                            [this] { return key; }, nullptr, [] { return true; }}};
    broker.set_auto_rr(&charts, &charts);
    broker.set_position_shown([](Ticket, const QString&) { return true; });
    const Ticket ticket = open(Side::Buy, 0.1, 1.1, 1.095);
    broker.process_positions(positions());
    ASSERT_EQ(charts.boxes_of(ticket).size(), 1u);

    // Empties the charts while the position stays open, as when a chart is being rebuilt.
    const auto kept = std::exchange(charts.drawings, {});
    broker.process_positions(positions());
    clock.advance(1s);
    broker.process_positions(positions());
    Json record = broker.record(uid(ticket));
    // Both passes without the box are counted, and the time of the first is kept. One second is
    // still within the grace, so the box counts as created and no new one is requested.
    EXPECT_EQ(record.at("auto_rr_missing_count"), 2);
    EXPECT_TRUE(record.contains("auto_rr_missing_since_ms"));
    EXPECT_EQ(record.at("auto_rr_created"), true) << "within the grace";

    // Once the box shows again the count and the time are wiped, so a later gap starts from
    // nothing and is not added to this one.
    charts.drawings = kept;
    broker.process_positions(positions());
    record = broker.record(uid(ticket));
    EXPECT_FALSE(record.contains("auto_rr_missing_count"));
    EXPECT_FALSE(record.contains("auto_rr_missing_since_ms"));
    EXPECT_EQ(record.at("auto_rr_created"), true);
    EXPECT_EQ(charts.requests, 1);
}

} // namespace
} // namespace morvane
