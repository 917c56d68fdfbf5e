/*
 * Runs the gateway stream reducer against a fake clock and checks what it makes of positions,
 * orders, account state and quotes. The StreamRules tests call its free rule functions directly;
 * the StreamReducerTest ones push events and snapshots through one helper, which returns the
 * reduced state with its change flags. The reducer keeps its state between calls, so the order of
 * ticks, clock advances and holds inside a test is part of what it checks. Time moves just where a
 * test advances the clock, which puts a list before or after the end of a hold.
 */
#include "support/fake_time.h"
#include "support/json_literal.h"
#include "support/testing.h"
#include "trading/accounts/broker_time.h"
#include "trading/accounts/gateway_stream_reducer.h"
#include "trading/accounts/partial_close_holds.h"
#include "trading/model/row_readers.h"

#include <cmath>
#include <limits>

namespace morvane {
namespace {

// Holds are remembered under this same key, so a hold that a test places by hand is the one the
// reducer finds when it folds events for the account.
const QString KEY = "trade-account:broker:12";
const TradeSessionId SESSION = "broker-gateway:s1";

// Answers the reducer's questions from plain members: a test fills math before a tick and reads
// closed after it.
class Lookups final : public StreamReducerLookups {
public:
    // Account 7 alone has a mapping: " eurusd.m" becomes EURUSD there, while under the default
    // account 0 of the tick helper it would stay EURUSD.M. Any other symbol comes back trimmed and
    // in upper case.
    QString resolve_system_symbol_for_account(std::int64_t account_id,
                                              const QString& broker_symbol) override {
        const QString symbol = broker_symbol.trimmed().toUpper();
        return account_id == 7 && symbol == "EURUSD.M" ? QString("EURUSD") : symbol;
    }
    // A symbol without an entry yields an empty object, which leaves the profit calculation with
    // nothing but its built-in values.
    Json mm_symbol_metadata_trade_math(const QString& symbol) override {
        return math.value(symbol.toStdString(), Json::object());
    }
    // Appends instead of replacing, so a position reported closed twice would show as two entries.
    void mark_recently_closed_position_hold(Ticket ticket, Millis hold) override {
        closed.emplace_back(ticket, hold);
    }
    Json math = Json::object();
    std::vector<std::pair<Ticket, Millis>> closed;
};

// Type 0 is a buy and 1 a sell. A stop-loss or take-profit of 0 means that the position has no
// such level.
Json position(Ticket ticket, const char* symbol, int type, double volume, double entry,
              double sl = 0, double tp = 0) {
    return {{"ticket", ticket},    {"symbol", symbol}, {"type", type}, {"volume", volume},
            {"price_open", entry}, {"sl", sl},         {"tp", tp}};
}

Json upsert(const Json& row) {
    return {{"type", "position.upsert"}, {"position", row}};
}
Json quote(const char* symbol, double bid, double ask) {
    return {{"type", "quote.tick"}, {"symbol", symbol}, {"quote", {{"bid", bid}, {"ask", ask}}}};
}
// The extra fields are merged last, so they can add authority, scope, reason or time stamps and
// would also override the type or the rows.
Json list(const Json& rows, Json extra = Json::object()) {
    Json event = {{"type", "positions.snapshot"}, {"positions", rows}};
    event.update(extra);
    return event;
}

// Holds one reducer with everything it depends on. Ticks within a test build on each other, while
// a new test starts with an empty reducer and no holds.
class StreamReducerTest : public testing::Test {
protected:
    // Queues the events in the order given and reduces them in a single call, always for the same
    // session and key. With no events it still returns the state held so far, which tests use to
    // read the result of earlier ticks.
    BrokerGatewayStreamReduction tick(const std::vector<Json>& events,
                                      const StreamSnapshotCopy& snapshot = {},
                                      std::int64_t account_id = 0) {
        std::vector<BrokerGatewayStreamEvent> queued;
        for (const Json& event : events)
            queued.push_back(std::make_shared<const Json>(event));
        return reducer.broker_gateway_reduce_stream_events(SESSION, KEY, account_id, queued,
                                                           snapshot);
    }
    // Sorted, so expectations do not depend on the order of the rows; a ticket held twice would
    // appear twice.
    static std::vector<Ticket> tickets(const BrokerGatewayStreamReduction& reduction) {
        std::vector<Ticket> list;
        for (const PositionRow& row : reduction.positions)
            list.push_back(row.ticket);
        std::ranges::sort(list);
        return list;
    }
    // The pointer leads into the reduction passed in, so that reduction must outlive its use. It
    // is null when no row has the ticket.
    static const PositionRow* find(const BrokerGatewayStreamReduction& reduction, Ticket ticket) {
        for (const PositionRow& row : reduction.positions)
            if (row.ticket == ticket)
                return &row;
        return nullptr;
    }

    // The clock comes first because the broker time, the holds and the reducer are built on it.
    // Tests advance it and add holds after the reducer exists, and the next tick takes account of
    // both.
    FakeClock clock;
    BrokerTime broker_time{clock};
    PartialCloseHolds holds{clock};
    Lookups lookups;
    GatewayStreamReducer reducer{{clock, broker_time, holds, lookups}};
};

// Checks how the fields that travel with a positions list decide what the list may do, for a
// stream that follows EURUSD.
TEST(StreamRules, ListClassification) {
    // The source doubles as the failure message, so a failing row of the table can be told from
    // the others.
    struct Case {
        const char* source;
        bool authoritative;
        bool destructive, identity, account_wide, close, opening;
    };
    // Authority comes from positions_authoritative, authoritative or complete. A bootstrap reason
    // takes away the power to remove rows and, with it, the identity match, although the symbol is
    // right. A list for XAUUSD does not match a EURUSD stream unless its scope is the whole
    // account. A close reason turns an opening list into a closing one. The last row shows that
    // account scope and a close reason are recognised without any authority, and that the reason
    // may come from buffer_reason in mixed case.
    const Case cases[] = {
        {"{'symbol': 'EURUSD', 'positions_authoritative': true}", true, true, true, false, false,
         true},
        {"{'symbol': 'XAUUSD', 'authoritative': true}", true, true, false, false, false, false},
        {"{'symbol': 'XAUUSD', 'authoritative': true, 'positions_scope': 'account'}", true, true,
         true, true, true, true},
        {"{'symbol': 'EURUSD', 'complete': true, 'reason': 'position.closed'}", true, true, true,
         false, true, false},
        {"{'symbol': 'EURUSD', 'authoritative': true, 'reason': 'pl_bootstrap_1'}", true, false,
         false, false, false, false},
        {"{'symbol': 'EURUSD'}", false, false, false, false, false, false},
        {"{'buffer_reason': 'Close burst', 'scope': 'pl_account'}", false, false, false, true, true,
         false},
    };
    for (const Case& c : cases) {
        const Json source = json_literal(c.source);
        EXPECT_EQ(positions_snapshot_authoritative(source), c.authoritative) << c.source;
        // Takes the expected authority from the table instead of the value just computed, so a
        // failure in reading authority does not spread into the checks below.
        const PositionsListClass list = classify_positions_list(source, c.authoritative, "EURUSD");
        EXPECT_EQ(list.destructive, c.destructive) << c.source;
        EXPECT_EQ(list.identity_match, c.identity) << c.source;
        EXPECT_EQ(list.account_wide, c.account_wide) << c.source;
        EXPECT_EQ(list.close, c.close) << c.source;
        EXPECT_EQ(list.opening, c.opening) << c.source;
    }
    // A list from no record at all matches whatever the stream follows.
    EXPECT_TRUE(classify_positions_list(Json(), true, "EURUSD").identity_match);
}

// Covers the ways to value a position at a quote: by points, by ticks, by contract size and by
// built-in sizes, with no result where none of these is known.
TEST(StreamRules, ProfitAtAQuote) {
    const Json none = Json::object();
    // An empty profit means that the function must decline to calculate, which is different from a
    // profit of 0.
    struct Case {
        const char* symbol;
        Side side;
        double volume, entry, current;
        Json metadata;
        std::optional<double> profit;
    };
    // EURUSD: 0.0010 x 100,000 x 1 = 100, and half that, negative, for the sell of 0.5. With a
    // point of 0.00001 the same move is 100 points at 1 each. USDJPY earns yen, so the result is
    // divided by the current price: 0.50 x 100,000 / 149.50 = 334.45. By ticks it is 0.10 / 0.001
    // = 100 ticks x 0.66 x 2 lots = 132. Gold uses 100 per lot, 10.5 x 100 x 0.1 = 105, unless the
    // metadata gives a contract size, here 10.
    const Case cases[] = {
        {"EURUSD", Side::Buy, 1, 1.1000, 1.1010, none, 100.0},
        {"EURUSD", Side::Sell, 0.5, 1.1000, 1.1010, none, -50.0},
        {"EURUSD", Side::Buy, 1, 1.1, 1.1010,
         json_literal("{'point': 0.00001, 'point_value_usd': 1}"), 100.0},
        {"USDJPY", Side::Sell, 1, 150.00, 149.50, none, 334.45},
        {"USDJPY", Side::Buy, 2, 150.00, 150.10,
         json_literal("{'trade_tick_size': 0.001, 'trade_tick_value': 0.66}"), 132.0},
        {"XAUUSD", Side::Buy, 0.1, 2000, 2010.5, none, 105.0},
        {"XAUUSD", Side::Sell, 1, 2000, 1990, json_literal("{'trade_contract_size': 10}"), 100.0},
        {"BTCUSD", Side::Buy, 0.5, 60000, 61000, none, std::nullopt},
        {"BTCUSD", Side::Buy, 0.5, 60000, 61000, json_literal("{'contract_size': 1}"), 500.0},
        // Without values of their own a coin and a cross keep the gateway's profit.
        {"SOLUSD", Side::Buy, 10, 150, 151, none, std::nullopt},
        {"EURGBP", Side::Buy, 1, 0.85, 0.86, none, std::nullopt},
        {"USDSEK", Side::Buy, 1, 10.0, 10.1, none, 990.1},
    };
    for (const Case& c : cases) {
        const Json row = {{"symbol", c.symbol}, {"volume", c.volume}, {"price_open", c.entry}};
        const auto profit = quote_profit_for_position(row, c.side, c.current, c.metadata);
        // Stops the test when one side has a profit and the other has none, so the comparison
        // below reads the expected value only where there is one.
        ASSERT_EQ(profit.has_value(), c.profit.has_value()) << c.symbol;
        if (profit)
            EXPECT_NEAR(*profit, *c.profit, 0.005) << c.symbol;
    }
    // The row's own values win over the metadata's.
    const Json own = {{"symbol", "EURUSD"},
                      {"volume", 1},
                      {"price_open", 1.1},
                      {"point", 0.0001},
                      {"point_value_usd", 10}};
    // By the row's values the move is 0.0010 / 0.0001 = 10 points at 10 each, so 100. The
    // metadata's point of 1 would give 0.001, far outside the tolerance.
    EXPECT_NEAR(*quote_profit_for_position(own, Side::Buy, 1.1010,
                                           json_literal("{'point': 1, 'point_value_usd': 1}")),
                100.0, 0.005);
}

// A level of 0 means that none is set. Without that rule a sell at 1.2 would count as past a
// stop-loss of 0, since a sell is stopped when the price rises to its level or beyond.
TEST(StreamRules, LevelsCountOnlyWhenPositive) {
    EXPECT_EQ(quote_tpsl_crossed_position(Side::Sell, 1.2, 0, 0).level, CrossedLevel::None);
    // A sell takes its profit when the price falls, and 1.2 is still above the target of 1.1.
    EXPECT_EQ(quote_tpsl_crossed_position(Side::Sell, 1.2, 0, 1.1).level, CrossedLevel::None);
    EXPECT_EQ(quote_tpsl_crossed_position(Side::Sell, 1.2, 1.15, 0).level, CrossedLevel::StopLoss);
    // Both levels are set, yet 1.05 lies below the target of 1.1 and has not risen to the stop at
    // 1.15, so the take-profit is the one reported.
    EXPECT_EQ(quote_tpsl_crossed_position(Side::Sell, 1.05, 1.15, 1.1).level,
              CrossedLevel::TakeProfit);
    // Touching the target is not crossing it: a buy at exactly 1.1 with a take-profit of 1.1 stays
    // open. The quote test below relies on the same rule.
    EXPECT_EQ(quote_tpsl_crossed_position(Side::Buy, 1.1, 1.0, 1.1).level, CrossedLevel::None);
    EXPECT_EQ(quote_tpsl_crossed_position(Side::Buy, 0.9, 1.0, 0).level, CrossedLevel::StopLoss);
}

// The tag is found anywhere in the comment and in any case, and the kind is returned in lower
// case. An empty result means that no known kind was found.
TEST(StreamRules, OpenTradeKindFromComment) {
    // A space, a bar, a hyphen or the end of the text closes the kind, whereas a letter or an
    // underscore continues the word and spoils the match. The hyphen after the prefix is required,
    // so "morvane magic" yields nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"Morvane-magic", "magic"},
        {"x MORVANE-Parallel|7", "parallel"},
        {"morvane-classic", "classic"},
        {"morvane-magical", ""}, // A kind must end the word.
        {"morvane-magic_2", ""},
        {"morvane-x morvane-classic-1", "classic"}, // A later tag counts.
        {"morvane magic", ""},
        {"Morvane-magic é", "magic"},
        {"", ""},
    };
    for (const auto& [comment, kind] : cases)
        EXPECT_EQ(extract_open_trade_kind_from_comment(QString::fromUtf8(comment)), kind)
            << comment;
}

// Sends more events than one tick takes in and checks that the latest value of a ticket is the one
// that stays.
TEST_F(StreamReducerTest, OnlyTheLastThousandEventsApplyInOrder) {
    std::vector<Json> events;
    // Event i sets ticket 1 + i % 700 to a volume of 0.01 x (i + 1), so the volume tells which
    // event wrote a row last. Event 1400 gives ticket 1 a volume of 14.01, and event 800 gives
    // ticket 101 a volume of 8.01. The last thousand events still reach all 700 tickets, so the
    // cut costs no row.
    for (int i = 0; i < 1500; ++i)
        events.push_back(upsert(position(1 + i % 700, "EURUSD", 0, 0.01 * (i + 1), 1.1)));
    // An entry that is not a record sits in the middle of the part that is applied; it must be
    // skipped without stopping the events after it.
    events.insert(events.begin() + 700, Json("not a record"));
    const auto reduction = tick(events);
    EXPECT_EQ(reduction.positions.size(), 700u);
    // Ticket 1 came last as event 1400; tickets 101 to 500 were last set by events 500 to 899.
    EXPECT_NEAR(find(reduction, 1)->volume, 14.01, 1e-9);
    EXPECT_NEAR(find(reduction, 101)->volume, 8.01, 1e-9);
    EXPECT_TRUE(reduction.positions_changed && reduction.changed);
}

// Repeating the same values must leave all the change flags down, or listeners would be woken for
// nothing.
TEST_F(StreamReducerTest, ATickThatBringsNothingNewReportsNoChange) {
    tick({upsert(position(5, "EURUSD", 0, 1, 1.1)),
          quote("EURUSD", 1.1010, 1.1012),
          {{"type", "account.state"}, {"state", {{"balance", 1000}, {"margin", 10}}}}});
    // The second account state also brings an equity of 999 that the first one lacked. With the
    // quote in place, equity follows from balance and open profit, 1000 + 100, so the reported
    // figure alone is no news.
    const auto same = tick({upsert(position(5, "EURUSD", 0, 1, 1.1)),
                            quote("EURUSD", 1.1010, 1.1012),
                            {{"type", "account.state"},
                             {"state", {{"balance", 1000}, {"margin", 10}, {"equity", 999}}}}});
    EXPECT_FALSE(same.changed);
    EXPECT_FALSE(same.quote_changed);
    EXPECT_FALSE(same.quote_pl_changed);
    EXPECT_FALSE(tick({}).changed);
}

// A quote that only revalues positions leaves changed false and reports through quote_changed and
// quote_pl_changed. Code that looked at changed alone would miss the new profit and equity.
TEST_F(StreamReducerTest, AQuoteMovesProfitAndEquityOnTheLightPath) {
    tick({upsert(position(5, "EURUSD", 0, 1, 1.1000)),
          {{"type", "account.state"}, {"state", {{"balance", 1000}, {"equity", 1000}}}}});
    const auto moved = tick({quote("EURUSD", 1.1010, 1.1012)});
    EXPECT_FALSE(moved.changed);
    EXPECT_TRUE(moved.quote_changed);
    EXPECT_TRUE(moved.quote_pl_changed);
    // A buy is valued at the bid: (1.1010 - 1.1000) x 100,000 = 100. The same 100 is then added to
    // the balance of 1000 to give the equity of 1100 checked below.
    EXPECT_NEAR(moved.positions.at(0).profit, 100.0, 1e-9);
    EXPECT_NEAR(moved.positions.at(0).price_current, 1.1010, 1e-12);
    // The row's fields record that the profit was calculated from a quote and was not the one the
    // gateway sent.
    EXPECT_TRUE(has_fields(moved.positions.at(0).fields, "{'profit_source': 'common_quote'}"));
    EXPECT_NEAR(moved.account->equity, 1100.0, 1e-9);
    EXPECT_NEAR(moved.account->profit, 100.0, 1e-9);
}

// A position past its level is removed at once, without waiting for the gateway to report the
// close, except while a partial close is pending on it.
TEST_F(StreamReducerTest, AQuoteThatCrossesALevelClosesThePositionSpeculatively) {
    tick({upsert(position(1, "EURUSD", 0, 1, 1.1000, 1.0900, 1.1050)),
          upsert(position(2, "EURUSD", 1, 1, 1.1000)), // A sell without levels.
          upsert(position(3, "EURUSD", 1, 1.0, 1.1000, 1.1040))});
    // The hold names the volume that should remain, 0.4 of 1.0, not the part being closed. It has
    // to be in place before the quote, because the ask of 1.1052 is already beyond this sell's
    // stop-loss of 1.1040.
    holds.remember_broker_partial_close_hold(KEY, 3, 0.4);
    // The bid stands exactly on the take-profit of ticket 1, which does not count as crossed, and
    // the hold protects ticket 3, so nothing may be reported as closed.
    auto reduction = tick({quote("EURUSD", 1.1050, 1.1052)});
    EXPECT_EQ(tickets(reduction), (std::vector<Ticket>{1, 2, 3}));
    EXPECT_TRUE(lookups.closed.empty());

    // One point further the bid is past 1.1050 and the buy goes.
    reduction = tick({quote("EURUSD", 1.10501, 1.10503)});
    EXPECT_EQ(tickets(reduction), (std::vector<Ticket>{2, 3}));
    // Exactly one entry: the removed position is marked as recently closed for 2.5 seconds, and
    // the held sell is not marked although its stop was crossed.
    ASSERT_EQ(lookups.closed.size(), 1u);
    EXPECT_EQ(lookups.closed[0], std::make_pair(Ticket(1), Millis(2500)));
    // The sell under a partial-close hold crossed its stop-loss but stays at the held volume.
    EXPECT_DOUBLE_EQ(find(reduction, 3)->volume, 0.4);
    EXPECT_TRUE(has_fields(find(reduction, 3)->fields, "{'partial_close_pending': true}"));
    EXPECT_TRUE(reduction.positions_changed);

    // A new bid at the same ask: the held sell is kept as it was and the other sell's profit
    // stays, so nothing moved.
    reduction = tick({quote("EURUSD", 1.10502, 1.10503)});
    // Sells are valued at the ask. Ticket 2 stands at (1.1000 - 1.10503) x 100,000 = -503 in both
    // ticks, and the buy that a new bid would have moved is already gone.
    EXPECT_TRUE(reduction.quote_changed);
    EXPECT_FALSE(reduction.quote_pl_changed);
    EXPECT_FALSE(reduction.changed);
    EXPECT_EQ(tickets(reduction), (std::vector<Ticket>{2, 3}));
}

// The position is stored under the system symbol while the quote arrives under the broker's name,
// so the two meet only if the quote is mapped for account 7 as well.
TEST_F(StreamReducerTest, AMappedAccountsQuoteReachesItsPositions) {
    tick({upsert(position(1, "EURUSD.m", 0, 1, 1.1000))}, {}, 7);
    const auto reduction = tick({quote("EURUSD.m", 1.1010, 1.1012)}, {}, 7);
    EXPECT_EQ(reduction.positions.at(0).symbol, "EURUSD");
    EXPECT_TRUE(reduction.quote_pl_changed);
    EXPECT_NEAR(reduction.positions.at(0).profit, 100.0, 1e-9);
    // The symbol reported for the quote keeps the broker's name, in upper case, although the
    // position's row shows EURUSD.
    EXPECT_EQ(reduction.quote_symbol, "EURUSD.M");
}

// Follows three positions through lists that leave them out, inside and outside the time in which
// a hold protects them.
TEST_F(StreamReducerTest, ListsAgainstUpsertAndPartialCloseHolds) {
    const Json eur = json_literal("{'symbol': 'EURUSD', 'positions_authoritative': true}");
    const Json rows1 = Json::array({position(1, "EURUSD", 0, 1, 1.1)});
    tick({list(rows1, eur), quote("EURUSD", 1.0, 1.0)});
    // Ten seconds put ticket 1 well past any hold from its own arrival, so the next steps depend
    // on ticket 2 alone.
    clock.advance(10s);
    tick({upsert(position(2, "EURUSD", 0, 1, 1.1))});
    clock.advance(2s);
    // The list lacks the position opened 2 s ago: its upsert hold keeps it.
    EXPECT_EQ(tickets(tick({list(rows1, eur)})), (std::vector<Ticket>{1, 2}));
    // An explicit close list drops it although the hold lasts.
    Json closing = eur;
    closing["reason"] = "positions.closed";
    // A close reason outranks the upsert hold, so ticket 2 goes although it was opened only two
    // seconds ago.
    EXPECT_EQ(tickets(tick({list(rows1, closing)})), (std::vector<Ticket>{1}));

    tick({upsert(position(3, "EURUSD", 0, 1, 1.1))});
    // After 4.3 seconds the upsert hold is over, and an ordinary authoritative list removes ticket
    // 3. With the check at two seconds above, this places the end of the hold between the two.
    clock.advance(4300ms);
    EXPECT_EQ(tickets(tick({list(rows1, eur)})), (std::vector<Ticket>{1}));

    // A partial close of 0.3 from 1.0 keeps the row at 0.7 while the hold lasts, even against an
    // account-wide empty list; the first such list after the hold drops it.
    holds.remember_broker_partial_close_hold(KEY, 1, 0.7);
    Json account_wide = eur;
    account_wide["positions_scope"] = "account";
    auto reduction = tick({list(Json::array(), account_wide)});
    ASSERT_EQ(tickets(reduction), (std::vector<Ticket>{1}));
    EXPECT_DOUBLE_EQ(reduction.positions[0].volume, 0.7);
    EXPECT_TRUE(has_fields(reduction.positions[0].fields, "{'partial_close_pending': true}"));
    // One millisecond more than five seconds takes the clock past the partial-close hold, and the
    // same empty list that was resisted above now removes the row.
    clock.advance(5001ms);
    EXPECT_TRUE(tick({list(Json::array(), account_wide)}).positions.empty());
}

// An empty or unusable list must not wipe out open positions unless it has the authority, the
// scope and the freshness to do so.
TEST_F(StreamReducerTest, ListsThatMustNotClear) {
    const Json rows =
        Json::array({position(1, "EURUSD", 0, 1, 1.1), position(2, "EURUSD", 1, 2, 1.2)});
    tick({list(rows, json_literal("{'authoritative': true}")), quote("EURUSD", 1.0, 1.0)});
    clock.advance(5s); // Past the holds of the opening.
    struct Case {
        const char* name;
        Json event;
    };
    // The list without an acceptable row is authoritative, but its entries have a ticket of 0, a
    // negative one, one that is text, a missing entry price, or are no records at all. Such a list
    // says nothing about what is held, so it must not be taken for an empty account. The stale one
    // fails on its time stamp, which lies far behind the list already applied.
    const Case cases[] = {
        {"empty, not authoritative", list(Json::array())},
        {"empty, bootstrap", list(Json::array(), json_literal("{'authoritative': true, "
                                                              "'reason': 'pl_bootstrap'}"))},
        {"empty, another symbol",
         list(Json::array(), json_literal("{'authoritative': true, 'symbol': 'XAUUSD'}"))},
        {"no row acceptable",
         list(json_literal("[{'ticket': 0, 'symbol': 'EURUSD', 'type': 0, 'volume': 1, "
                           "'price_open': 1}, {'ticket': -4, 'symbol': 'EURUSD', 'type': 0, "
                           "'volume': 1, 'price_open': 1}, {'ticket': 'x', 'symbol': 'EURUSD'}, "
                           "{'ticket': 9, 'symbol': 'EURUSD', 'type': 0, 'volume': 1}, 17, "
                           "[1, 2]]"),
              json_literal("{'authoritative': true}"))},
        {"not a list", list(Json("positions"), json_literal("{'authoritative': false}"))},
        {"stale", list(Json::array(), json_literal("{'authoritative': true, "
                                                   "'received_at_ms': 5}"))},
    };
    // The cases share one state with no reset between them, so a list that did clear would also
    // fail the cases after it.
    for (const Case& c : cases) {
        const auto reduction = tick({c.event});
        EXPECT_EQ(tickets(reduction), (std::vector<Ticket>{1, 2})) << c.name;
        EXPECT_FALSE(reduction.changed) << c.name;
    }
    // An authoritative list for the stream's symbol does clear.
    EXPECT_TRUE(tick({list(Json::array(), json_literal("{'authoritative': true, "
                                                       "'symbol': 'EURUSD'}"))})
                    .positions.empty());
}

// A list with usable rows replaces what is held even without authority, unlike an empty one. What
// survives beside the new ticket depends on the kind of list and on the holds.
TEST_F(StreamReducerTest, ListsThatReplaceTheSlice) {
    // Held: 1, opened long ago, and 2, being closed from 1.0 to 0.4. Each list brings ticket 9.
    const Json eur9 = Json::array({position(9, "EURUSD", 0, 1, 1.1)});
    struct Case {
        const char* name;
        Json rows;
        const char* source;
        std::vector<Ticket> shown;
    };
    // Ticket 2 is in all the results because of its partial-close hold. Ticket 1 has no hold left
    // and survives only beside an opening list that brings a new ticket; a close reason, a
    // bootstrap, another symbol or missing authority lets it go.
    const Case cases[] = {
        // A new ticket's upsert hold protects what the opening list leaves out.
        {"opening, a new ticket", eur9, "{'authoritative': true, 'symbol': 'EURUSD'}", {1, 2, 9}},
        {"account-wide opening",
         eur9,
         "{'authoritative': true, 'symbol': 'XAUUSD', 'positions_scope': 'account'}",
         {1, 2, 9}},
        {"explicit close",
         eur9,
         "{'authoritative': true, 'symbol': 'EURUSD', 'reason': 'positions.closed'}",
         {2, 9}},
        {"bootstrap", eur9, "{'authoritative': true, 'reason': 'pl_bootstrap'}", {2, 9}},
        {"another symbol",
         Json::array({position(9, "XAUUSD", 0, 1, 2000)}),
         "{'authoritative': true, 'symbol': 'XAUUSD'}",
         {2, 9}},
        {"not authoritative", eur9, "{'symbol': 'EURUSD'}", {2, 9}},
    };
    for (const Case& c : cases) {
        // Clears the reducer's state from the case before. The holds live in a separate object,
        // which is why the loop also removes its hold by hand at the end.
        reducer.clear_stream_states();
        tick({upsert(position(1, "EURUSD", 0, 1, 1.1)), upsert(position(2, "EURUSD", 1, 1, 1.1)),
              quote("EURUSD", 1.0, 1.0)});
        clock.advance(5s); // Past the upsert holds.
        // Placed after the clock has moved, so the hold is fresh when the list arrives while the
        // upsert holds have run out.
        holds.remember_broker_partial_close_hold(KEY, 2, 0.4);
        const auto reduction = tick({list(c.rows, json_literal(c.source))});
        EXPECT_EQ(tickets(reduction), c.shown) << c.name;
        EXPECT_DOUBLE_EQ(find(reduction, 2)->volume, 0.4) << c.name;
        holds.clear_broker_partial_close_hold(KEY, 2);
    }
}

// One bad row must cost only itself. An infinite entry price, an empty symbol or an entry that is
// no record drops that row, and the good ones beside it still count.
TEST_F(StreamReducerTest, BadRowsAreSkippedAndTheRestKept) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Json rows = Json::array({position(1, "EURUSD", 0, nan, 1.1), position(2, "EURUSD", 0, 1, inf),
                             position(3, "EURUSD", 0, 1, 1.1), position(3, "EURUSD", 1, 2, 1.2),
                             position(4, "", 0, 1, 1.1), Json("row")});
    rows[0]["qty"] = 0.5; // A volume that is no number counts as absent.
    const auto reduction = tick({list(rows)});
    EXPECT_EQ(tickets(reduction), (std::vector<Ticket>{1, 3}));
    // The volume was not a number, so the reader went on to qty and found 0.5; without that second
    // field this row would have no volume at all.
    EXPECT_DOUBLE_EQ(find(reduction, 1)->volume, 0.5);
    EXPECT_EQ(find(reduction, 3)->side, Side::Sell); // The later row of a ticket wins.

    // Events of the wrong shape change nothing.
    const auto after = tick({json_literal("{'type': 'position.upsert', 'position': [1]}"),
                             json_literal("{'type': 'position.closed', 'position': 'x'}"),
                             json_literal("{'type': 'quote.tick', 'symbol': 'EURUSD', "
                                          "'quote': {'bid': 'x'}}"),
                             json_literal("{'type': 'account.state', 'state': [1, 2]}"),
                             json_literal("{'type': 5}"), Json::array()});
    // All the malformed events go through in one tick: records replaced by a list or text, a bid
    // that is text, a numeric type and an event that is itself a list. Neither the rows nor the
    // quote may move.
    EXPECT_FALSE(after.changed || after.quote_changed);
    EXPECT_EQ(tickets(after), (std::vector<Ticket>{1, 3}));
}

// Covers closes that name their ticket in different places, and the rules for pending orders.
TEST_F(StreamReducerTest, CloseAndOrderEvents) {
    tick({upsert(position(1, "EURUSD", 0, 1, 1.1)), upsert(position(2, "EURUSD", 0, 1, 1.1))});
    // The ticket may sit inside the position record or directly on the event. Both closes take
    // effect right after the upserts, so an upsert hold does not protect against an explicit
    // close.
    auto reduction =
        tick({{{"type", "position.closed"}, {"position", position(2, "EURUSD", 0, 1, 1.1)}},
              {{"type", "position.closed"}, {"ticket", 1}}});
    EXPECT_TRUE(reduction.positions.empty());

    reduction =
        tick({json_literal("{'type': 'orders.snapshot', 'orders': [{'ticket': 7, "
                           "'symbol': 'EURUSD', 'type_name': 'buy_limit', 'volume': 1, "
                           "'price': 1.05}, {'ticket': 8, 'symbol': 'EURUSD', 'type': 0}]}")});
    // Ticket 8 has type 0, a market buy, which is no pending order, so only the buy limit is kept.
    ASSERT_EQ(reduction.orders.size(), 1u);
    EXPECT_EQ(reduction.orders[0].kind, OrderKind::BuyLimit);
    EXPECT_TRUE(reduction.orders_ok && reduction.orders_changed);
    reduction = tick({json_literal("{'type': 'order.upsert', 'order': {'ticket': 7, "
                                   "'type_name': 'buy_limit', 'price': 1.04, 'sl': ''}}")});
    // The upsert carries no symbol, so the row keeps the one it had: an order upsert merges into
    // the existing row and does not replace it.
    EXPECT_DOUBLE_EQ(reduction.orders.at(0).price, 1.04);
    EXPECT_EQ(reduction.orders.at(0).symbol, "EURUSD");
    // An upsert that names a market kind removes the order; a list that is no list empties them.
    reduction = tick({json_literal("{'type': 'order.upsert', 'order': {'ticket': 7, 'type': 1}}")});
    // Type 1 is a market sell: the order can no longer be pending, so its row is removed and this
    // counts as a change.
    EXPECT_TRUE(reduction.orders.empty() && reduction.orders_changed);
    tick({json_literal("{'type': 'order.upsert', 'order': {'ticket': 9, 'type_name': 'sell_stop', "
                       "'symbol': 'EURUSD', 'volume': 1, 'price': 1.0}}")});
    // The text in place of the orders empties them, whereas the unauthoritative positions event
    // with text instead of rows, tested earlier, leaves the positions alone.
    EXPECT_TRUE(
        tick({json_literal("{'type': 'orders.snapshot', 'orders': 'none'}")}).orders.empty());
}

// Orders can also come from the snapshot, and unlike positions they may hold several rows for one
// ticket.
TEST_F(StreamReducerTest, OrdersOfTheSnapshotAndAnUpsertOfATicketListedTwice) {
    const auto order = [](Ticket ticket, const char* kind, double price, double sl) {
        return Json{{"ticket", ticket}, {"symbol", "EURUSD"}, {"type_name", kind},
                    {"volume", 1},      {"price", price},     {"sl", sl}};
    };
    StreamSnapshotCopy snapshot;
    snapshot.ok = true;
    snapshot.orders_update_ms = clock.now_ms();
    // Mixes two pending orders with a null pointer, a plain number and a market buy. The reader
    // must pass over these three and keep tickets 7 and 9 in their order.
    snapshot.state.orders = {std::make_shared<const Json>(order(7, "buy_limit", 1.05, 1.04)),
                             nullptr, std::make_shared<const Json>(17),
                             std::make_shared<const Json>(order(8, "buy", 1.1, 0)),
                             std::make_shared<const Json>(order(9, "sell_stop", 1.0, 1.01))};
    auto reduction = tick({}, snapshot);
    ASSERT_EQ(reduction.orders.size(), 2u);
    EXPECT_EQ(reduction.orders[0].ticket, 7);
    EXPECT_EQ(reduction.orders[1].kind, OrderKind::SellStop);
    EXPECT_TRUE(reduction.orders_ok && reduction.orders_changed);

    // Ticket 7 appears twice, with stop-losses of 1.04 and 1.03, and with ticket 6 between them so
    // that a row changed by mistake would show.
    tick({{{"type", "orders.snapshot"},
           {"orders", Json::array({order(7, "buy_limit", 1.05, 1.04), order(6, "buy_stop", 1.2, 0),
                                   order(7, "buy_limit", 1.06, 1.03)})}}});
    reduction = tick({json_literal("{'type': 'order.upsert', 'order': {'ticket': 7, "
                                   "'type_name': 'buy_limit', 'price': 1.07}}")});
    // The size is checked first because the lines below index into the rows; it also shows that
    // the upsert neither merged the two rows nor added a fourth.
    ASSERT_EQ(reduction.orders.size(), 3u);
    // Each row of the ticket takes the new price and keeps its other values.
    for (const auto& [at, sl] : {std::pair(0, 1.04), std::pair(2, 1.03)}) {
        EXPECT_DOUBLE_EQ(reduction.orders[at].price, 1.07) << at;
        EXPECT_DOUBLE_EQ(reduction.orders[at].sl, sl) << at;
    }
    EXPECT_DOUBLE_EQ(reduction.orders[1].price, 1.2);
    EXPECT_TRUE(reduction.orders_changed);
}

// A snapshot is read in slices, with a time of its own for positions and for the quote, and is
// ignored as a whole when it is not ok.
TEST_F(StreamReducerTest, SnapshotSlicesApplyOnlyWhenNewer) {
    tick({upsert(position(1, "EURUSD", 0, 1, 1.1)), upsert(position(2, "EURUSD", 0, 1, 1.1))});
    StreamSnapshotCopy snapshot;
    snapshot.ok = true;
    snapshot.state.symbol = "EURUSD";
    snapshot.state.positions = {std::make_shared<const Json>(position(2, "EURUSD", 0, 1, 1.1))};
    // The authority lies in the scopes, apart from the rows. It allows the list to remove ticket
    // 1, which it does not contain.
    snapshot.state.scopes = json_literal("{'positions_authoritative': true}");
    snapshot.state.quote = json_literal("{'bid': 1.2, 'ask': 1.3}");
    clock.advance(5s); // The upsert hold of ticket 1 is over.
    // Both stamps lie later than the upserts above, so the slices count as newer than what is
    // held.
    snapshot.positions_update_ms = clock.now_ms() + 10;
    snapshot.quote_update_ms = clock.now_ms() + 10;

    // Differs from the accepted snapshot in its ok flag alone and is tried first: had it been
    // applied, ticket 1 would be gone already.
    StreamSnapshotCopy refused = snapshot;
    refused.ok = false;
    EXPECT_EQ(tickets(tick({}, refused)), (std::vector<Ticket>{1, 2}));

    auto reduction = tick({}, snapshot);
    EXPECT_EQ(tickets(reduction), (std::vector<Ticket>{2}));
    EXPECT_TRUE(reduction.quote_changed);
    // At the same times the positions stay, while the quote applies again.
    tick({upsert(position(3, "EURUSD", 0, 1, 1.1))});
    // Only the bid changes, so the quote flag below can be up only if the quote was applied once
    // more at an unchanged stamp.
    snapshot.state.quote = json_literal("{'bid': 1.25, 'ask': 1.3}");
    reduction = tick({}, snapshot);
    EXPECT_EQ(tickets(reduction), (std::vector<Ticket>{2, 3}));
    EXPECT_TRUE(reduction.quote_changed);
}

// Times stamped by the gateway and times taken on this machine may differ by any amount, so
// staleness is judged within each clock separately.
TEST_F(StreamReducerTest, EachClockIsComparedOnlyWithItself) {
    const EpochMillis now = clock.now_ms();
    // Stamps the snapshot with the time of the call, so one made after an advance is later on this
    // machine's clock.
    const auto snapshot_of = [&](Ticket ticket) {
        StreamSnapshotCopy snapshot;
        snapshot.ok = true;
        snapshot.state.positions = {
            std::make_shared<const Json>(position(ticket, "EURUSD", 0, 1, 1.1))};
        snapshot.positions_update_ms = clock.now_ms();
        return snapshot;
    };
    // A gateway whose clock runs a minute ahead stamps an upsert; a later snapshot, on this
    // machine's clock, still applies.
    Json ahead = upsert(position(1, "EURUSD", 0, 1, 1.1));
    ahead["updated_at_ms"] = now + 60000;
    tick({ahead});
    // The snapshot is stamped 6 seconds after the start and the upsert 60 seconds after it.
    // Compared directly, the snapshot would look old and ticket 1 would stay. The six seconds also
    // end the upsert hold, which might otherwise keep the ticket.
    clock.advance(6s);
    EXPECT_EQ(tickets(tick({}, snapshot_of(2))), (std::vector<Ticket>{2}));

    // One a minute behind: its lists are not stale against this machine's times, only against
    // its own.
    reducer.clear_stream_states();
    tick({}, snapshot_of(2));
    Json behind = list(Json::array({position(3, "EURUSD", 0, 1, 1.1)}));
    // This stamp is 66 seconds behind the snapshot just applied, yet the list replaces ticket 2,
    // because no earlier gateway time has been seen since the reset.
    behind["cache_updated_at_ms"] = now - 60000;
    EXPECT_EQ(tickets(tick({behind})), (std::vector<Ticket>{3}));
    Json older = behind;
    // One second older than the gateway's own last list, so this one is stale and ticket 4 must
    // not appear.
    older["cache_updated_at_ms"] = now - 61000;
    older["positions"] = Json::array({position(4, "EURUSD", 0, 1, 1.1)});
    EXPECT_EQ(tickets(tick({older})), (std::vector<Ticket>{3}));
}

// Upserts follow other rules than lists: the volume they report is shown as it is, and reaching
// the held volume ends the hold.
TEST_F(StreamReducerTest, UpsertsAgainstAPartialCloseHoldAndTheFirstOpenTime) {
    Json opened = position(1, "EURUSD", 0, 1.0, 1.1);
    opened["time"] = 1'768'392'000;
    tick({upsert(opened)});
    holds.remember_broker_partial_close_hold(KEY, 1, 0.7);
    // The upsert still says 1.0 and the row shows 1.0, not the held 0.7. The hold stays, because
    // the close has not yet been seen to happen.
    auto reduction = tick({upsert(position(1, "EURUSD", 0, 1.0, 1.1))});
    EXPECT_DOUBLE_EQ(reduction.positions.at(0).volume, 1.0);
    EXPECT_TRUE(holds.broker_partial_close_hold_for(KEY, 1).has_value());
    // The volume has come down to the held 0.7, so the partial close is confirmed and the hold has
    // nothing left to wait for.
    reduction = tick({upsert(position(1, "EURUSD", 0, 0.7, 1.1))});
    EXPECT_FALSE(holds.broker_partial_close_hold_for(KEY, 1).has_value());

    // A later open time in a new list keeps the first one, and becomes the update time.
    Json moved = position(1, "EURUSD", 0, 0.7, 1.1);
    // Thirty seconds after the first open time. Taking it over would make the position look newer
    // after its partial close.
    moved["time"] = 1'768'392'030;
    reduction = tick({list(Json::array({moved}), json_literal("{'authoritative': true}"))});
    EXPECT_TRUE(has_fields(reduction.positions.at(0).fields,
                           "{'time': 1768392000, 'time_update': 1768392030}"));
}

// A reduction keeps the rows that it handed out and makes again only those that changed: each must
// still read as its fields do, through quotes, upserts, closes and order changes.
TEST_F(StreamReducerTest, TheRowsHandedOutReadAsTheirFieldsAfterEveryChange) {
    // Builds a second row from the fields of the one handed out and compares the two member by
    // member, so a typed value that was updated without its field, or the reverse, fails here.
    const auto expect_as_read = [](const BrokerGatewayStreamReduction& reduction) {
        for (const PositionRow& row : reduction.positions) {
            const PositionRow read = position_row_from(row.fields);
            EXPECT_EQ(std::tie(row.ticket, row.symbol, row.side, row.volume, row.price_open,
                               row.price_current, row.sl, row.tp, row.profit, row.time_msc,
                               row.comment, row.fields),
                      std::tie(read.ticket, read.symbol, read.side, read.volume, read.price_open,
                               read.price_current, read.sl, read.tp, read.profit, read.time_msc,
                               read.comment, read.fields))
                << "position " << row.ticket;
        }
        for (const PendingOrderRow& row : reduction.orders) {
            const PendingOrderRow read = pending_order_row_from(row.fields);
            EXPECT_EQ(std::tie(row.ticket, row.symbol, row.kind, row.volume, row.price, row.sl,
                               row.fields),
                      std::tie(read.ticket, read.symbol, read.kind, read.volume, read.price,
                               read.sl, read.fields))
                << "order " << row.ticket;
        }
    };
    const auto order = [](Ticket ticket, double price) {
        return Json{{"type", "order.upsert"},
                    {"order",
                     {{"ticket", ticket},
                      {"symbol", "EURUSD"},
                      {"type_name", "buy_limit"},
                      {"volume", 1},
                      {"price", price}}}};
    };
    // A symbol whose point value makes a quote's profit overflow: read as a number, it is none.
    lookups.math["GBPUSD"] = {{"point", 1e-300}, {"point_value_usd", 1e300}};
    // The ticks cover the ways a row can change: opening, a quote alone, a quote together with an
    // upsert of the same position, a return to the entry price, a deleted and a repriced order,
    // and a close in the same tick as a quote.
    const std::vector<std::vector<Json>> ticks{
        {upsert(position(1, "EURUSD", 0, 1, 1.1)), upsert(position(2, "EURUSD", 1, 2, 1.1)),
         upsert(position(3, "XAUUSD", 0, 1, 2000)), upsert(position(4, "GBPUSD", 0, 1, 1.2)),
         order(7, 1.05), order(8, 1.04), order(9, 1.03)},
        {quote("EURUSD", 1.1010, 1.1012), quote("GBPUSD", 1.25, 1.2502)},
        {quote("EURUSD", 1.1020, 1.1022), upsert(position(2, "EURUSD", 1, 2, 1.1, 1.2))},
        // Back to the entry: a profit of nothing.
        {quote("EURUSD", 1.1000, 1.1000), quote("XAUUSD", 2001, 2001.5)},
        {{{"type", "order.deleted"}, {"ticket", 7}}, order(9, 1.02)},
        {{{"type", "position.closed"}, {"ticket", 1}}, quote("EURUSD", 1.0990, 1.0992)},
    };
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        SCOPED_TRACE(i);
        const BrokerGatewayStreamReduction reduction = tick(ticks[i]);
        // Without rows the comparison below would pass with nothing compared.
        EXPECT_FALSE(reduction.positions.empty());
        expect_as_read(reduction);
    }
    const BrokerGatewayStreamReduction last = tick({});
    // Ticket 2 is a sell, so its current price is the last ask, 1.0992, and not the bid.
    EXPECT_NEAR(find(last, 2)->price_current, 1.0992, 1e-12);
    // The gold quote came two ticks before the end and still holds: (2001 - 2000) x 100 = 100.
    EXPECT_NEAR(find(last, 3)->profit, 100.0, 1e-9);
    EXPECT_EQ(tickets(last), (std::vector<Ticket>{2, 3, 4}));
    ASSERT_EQ(last.orders.size(), 2u);
    // Deleting ticket 7 closed the gap, and repricing ticket 9 left it in its place behind ticket
    // 8.
    EXPECT_EQ(last.orders[0].ticket, 8);
    EXPECT_EQ(last.orders[1].ticket, 9);
    EXPECT_DOUBLE_EQ(last.orders[1].price, 1.02);
}

} // namespace
} // namespace morvane
