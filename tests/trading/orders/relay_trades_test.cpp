#include "order_fixture.h"

#include "standin/standin.h"
#include "support/sandbox.h"
#include "trading/accounts/account_policy.h"
#include "trading/commands/broker_gateway.h"
#include "trading/orders/market_open.h"

namespace morvane {
namespace {

TEST(QueuedOpenSeed, AnAcceptedOrQueuedReplyNamesItsRequest) {
    struct Case {
        const char* reply;
        // No value means the reply is not a queued open. An empty string means it is one but names
        // no request, as with "accepted" alone.
        std::optional<QString> seed;
    };
    // The rows fix which name wins: a blank clientRequestId gives way to commandRequestId (c7),
    // and batch_waiter_id goes before the request nested beside it (w1). The status is compared
    // without padding or case, so " Queued " counts, while "done" gives no value although an id is
    // there. A request nested under data is enough without a flag.
    const Case cases[] = {
        {R"({"accepted": true, "clientRequestId": "abc"})", "abc"},
        {R"({"queued": 1, "commandRequestId": "c7", "clientRequestId": " "})", "c7"},
        {R"({"commandRequestStatus": " Queued ", "clientRequestId": "abc"})", "abc"},
        {R"({"batched": true, "data": {"batch_waiter_id": "w1", "request":
            {"clientRequestId": "abc"}}})",
         "w1"},
        {R"({"data": {"request": {"clientRequestId": "abc"}}})", "abc"},
        {R"({"data": {"accepted": true}})", ""},
        {R"({"commandRequestStatus": "done", "clientRequestId": "abc"})", std::nullopt},
        {R"({"accepted": false, "queued": 0, "data": []})", std::nullopt},
        {R"([true])", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(queued_open_seed(parse_json(c.reply).value()), c.seed);
    }
}

// Symbol and side are gates, the rest are points. A wrong symbol rules a row out even when the
// hinted ticket matches; a wrong or unnamed side does so only without that ticket. The ticket
// alone brings 140, more than the 96 of the row that matches in everything else, so a known ticket
// outranks a look-alike.
TEST(OpenedPositionScore, WeighsEachFeatureOfTheOrder) {
    const MarketOpenRequest request{.symbol = "EURUSD",
                                    .side = Side::Buy,
                                    .volume = 0.1,
                                    .comment = "Morvane-magic",
                                    .expected_price = 1.1,
                                    .expected_sl = 1.095};
    // The lower-case symbol still has to match the request's "EURUSD".
    const PositionRow plain{.ticket = 5, .symbol = "eurusd", .side = Side::Buy};
    struct Case {
        const char* what;
        PositionRow row;
        Ticket hint;
        std::optional<int> score;
    };
    PositionRow sell = plain;
    sell.side = Side::Sell;
    PositionRow sideless = plain;
    // The side member still says Buy. The side counts as unnamed because the raw fields are filled
    // in and hold no type; `plain` sets no raw fields and is taken at its side member.
    sideless.fields = Json{{"ticket", 5}, {"symbol", "EURUSD"}};
    PositionRow other_symbol = plain;
    other_symbol.symbol = "GBPUSD";
    PositionRow matching = plain;
    matching.price_open = 1.1004;
    matching.volume = 0.1;
    matching.sl = 1.095;
    matching.magic = 2026;
    matching.comment = "Morvane-magic";
    PositionRow near = plain;
    // 0.0015 off the price and 0.015 off the volume still earn 8 points each. With 8 for a comment
    // of the other kind the row reaches 24.
    near.price_open = 1.1015;
    near.volume = 0.115;
    near.comment = "Morvane-classic";
    const Case cases[] = {
        {"nothing but symbol and side", plain, 0, 0},
        {"another side", sell, 0, std::nullopt},
        {"another side with the ticket", sell, 5, 140},
        {"no side named", sideless, 0, std::nullopt},
        {"no side named, with the ticket", sideless, 5, 140},
        {"another symbol", other_symbol, 5, std::nullopt},
        {"every feature", matching, 0, 20 + 12 + 20 + 18 + 26},
        {"near price and volume, another kind", near, 0, 8 + 8 + 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(opened_position_score(c.row, request, c.hint), c.score) << c.what;
}

class RelayTrades : public OrderFixture {
protected:
    RelayTrades() {
        // An ASSERT cannot be used in a constructor, so a failed start is only recorded and the
        // test body still runs.
        EXPECT_TRUE(succeeded(server.start()));
        entry.set_account_source(&relay);
    }

    // Gives the bid. A failed lookup is recorded as a test failure and yields 0, because an ASSERT
    // cannot leave a function that returns a value.
    double price(const char* symbol) {
        const auto tick = relay.trading().queries().symbol_tick(symbol);
        EXPECT_TRUE(tick.has_value()) << (tick ? "" : tick.error().message.toStdString());
        return tick ? tick->bid : 0;
    }

    // Declared before `relay`, which is built on it, so that it is also destroyed after it.
    standin::StandIn server{{}, &clock};
    RelayAccount relay{server, engine, clock};
};

TEST_F(RelayTrades, TheRelaySizesAMarketTradeFromTheRiskAndTheStop) {
    charts.symbols[1] = "EURUSD";
    const double now = price("EURUSD");
    // The size follows from the distance between the market price and the stop, 0.002, which costs
    // 200 a lot. Measured from the drawn entry it would be 0.003 and 300 a lot, and the volume
    // could not come out as 0.5.
    entry.request_magic_trade(1, now + 0.001, now - 0.002, RiskOrderType::Market);
    settle();
    ASSERT_FALSE(server.relay().requests().empty()) << last_message().toStdString();
    const Json& sent = server.relay().requests().back();
    EXPECT_EQ(first_text(sent, {"cmd"}), "position.create.magic");
    EXPECT_EQ(as_number(field(sent, "risk_amount")), 100.0);
    EXPECT_THAT(last_message().toStdString(), testing::HasSubstr("Magic BUY opened: 0.5 EURUSD"))
        << "the relay chose the volume: 100 at 200 a lot";
    ASSERT_EQ(follow_up.opened.size(), 1u) << "a remote account's position is drawn at once";
    EXPECT_EQ(follow_up.opened.front().kind, OpenTradeKind::Magic);
}

TEST_F(RelayTrades, AQueuedReplyDrawsUnderAProvisionalTicketUntilThePositionShowsUp) {
    charts.symbols[1] = "EURUSD";
    charts.prices[1] = 1.0851;
    const double now = price("EURUSD");
    const Ticket provisional = classic_provisional_ticket("abc");
    // The second pass shows that a repeated request name is not dropped: the reply is drawn again,
    // so the count reaches 2 while the ticket stays the same.
    for (int attempt = 0; attempt < 2; ++attempt) {
        server.relay().script(
            {json_bytes(
                 Json{{"ok", true}, {"data", {{"accepted", true}, {"clientRequestId", "abc"}}}}) +
             "\n"});
        entry.request_magic_trade(1, now + 0.001, now - 0.002, RiskOrderType::Market);
        settle();
        ASSERT_EQ(follow_up.opened.size(), attempt + 1u) << last_message().toStdString();
        const OpenedPosition& opened = follow_up.opened.back();
        EXPECT_TRUE(opened.provisional);
        EXPECT_EQ(opened.ticket, provisional) << "the same request name, the same ticket";
        EXPECT_DOUBLE_EQ(opened.entry, 1.0851) << "the reply has no price: the chart's";
    }
    ASSERT_TRUE(latency.provisional_visuals().contains(provisional));
    const ProvisionalVisual& record = latency.provisional_visuals().at(provisional);
    EXPECT_EQ(record.chart_id, 1);
    EXPECT_EQ(record.symbol, "EURUSD");
    EXPECT_EQ(record.side, "buy");

    // A live position of that side and volume that was not there before takes its place.
    latency.clear_matching_provisional_visuals(std::nullopt, {});
    // An empty list of live positions offers no match, so the record has to stay.
    EXPECT_TRUE(latency.provisional_visuals().contains(provisional));
    // Ticket 77 differs from the provisional one, so the match cannot rest on tickets. The volume
    // is taken from the record because the scripted reply named none.
    const PositionRow live{
        .ticket = 77, .symbol = "EURUSD", .side = Side::Buy, .volume = record.volume};
    latency.clear_matching_provisional_visuals(std::nullopt, std::span(&live, 1));
    EXPECT_FALSE(latency.provisional_visuals().contains(provisional));

    // A reply that names no position and says nothing of a queue draws nothing.
    server.relay().script({json_bytes(Json{{"ok", true}, {"data", {{"retcode", 10009}}}}) + "\n"});
    entry.request_magic_trade(1, now + 0.001, now - 0.002, RiskOrderType::Market);
    settle();
    EXPECT_EQ(follow_up.opened.size(), 2u);
}

TEST_F(RelayTrades, TheOpenSendsItsExpectedPriceAndListsOnlyWhatTheReplyLeavesUnsaid) {
    struct Case {
        const char* what;
        Json reply;
        // Whether a further command has to follow the open.
        bool looked_up;
        Side side;
    };
    // The second row uses other spellings: ticket for position, price_current for the price, and a
    // volume of -0.3 that still counts as given. In the last row the type is 1, a sell in the
    // first row, yet with the volume missing the lookup runs and the result is a Buy.
    const Case cases[] = {
        {"ticket, price, volume and type",
         Json{{"position", 555}, {"price", 1.1}, {"volume", 0.3}, {"type", 1}}, false, Side::Sell},
        {"a side in words",
         Json{{"ticket", 556}, {"price_current", 1.1}, {"volume", -0.3}, {"type_name", "Long"}},
         false, Side::Buy},
        {"no type", Json{{"position", 557}, {"price_open", 1.1}, {"volume", 0.3}}, true, Side::Buy},
        {"no volume", Json{{"position", 558}, {"price_open", 1.1}, {"type", 1}}, true, Side::Buy},
    };
    const MarketOpenRequest request{.symbol = "EURUSD",
                                    .side = Side::Buy,
                                    .volume = 0.3,
                                    .comment = "Morvane-magic",
                                    .expected_price = 1.1002,
                                    .expected_sl = 1.095};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json reply = c.reply;
        reply["retcode"] = 10009;
        server.relay().script({json_bytes(Json{{"ok", true}, {"data", reply}}) + "\n"});
        // The list of requests grows across the cases, so this is the index of the first command
        // that this case sends.
        const std::size_t before = server.relay().requests().size();
        pauses.clear();
        // The callback notes each pause instead of sleeping, so a lookup that waits between tries
        // costs no real time.
        const auto opened = open_market_position(relay.trading(), request,
                                                 [this](Millis pause) { pauses.push_back(pause); });
        ASSERT_TRUE(opened.has_value());
        const std::vector<Json>& sent = server.relay().requests();
        ASSERT_GT(sent.size(), before);
        EXPECT_EQ(first_text(sent[before], {"cmd"}), "order.create");
        EXPECT_EQ(as_number(field(sent[before], "price")), 1.1002);
        EXPECT_EQ(sent.size() > before + 1, c.looked_up);
        EXPECT_EQ(opened->side, c.side);
        // A position on the other side is reported, not refused, and its stop is left out: 1.095
        // lies below the price, which suits a buy but not a sell.
        EXPECT_EQ(opened->direction_mismatch, c.side != Side::Buy);
        EXPECT_EQ(opened->sl_apply_skipped, c.side != Side::Buy);
        EXPECT_GT(opened->position, 0);
    }
}

TEST_F(RelayTrades, TheLookupTakesTheKindOfTradeFromTheReplyWhenTheRequestNamesNone) {
    for (const char* comment : {"Morvane-magic", "Morvane-classic"}) {
        // Two positions alike in symbol, side and volume, so that the comment has to decide
        // between them.
        ASSERT_TRUE(server.desk()
                        .answer("order.create", {{"symbol", "EURUSD"},
                                                 {"order_type", "buy"},
                                                 {"volume", 0.3},
                                                 {"comment", comment}})
                        .has_value());
    }
    const MarketOpenRequest request{.symbol = "EURUSD", .side = Side::Buy, .volume = 0.3};
    MarketOpenResult replied;
    replied.comment = "Morvane-classic";
    const auto queries = relay.trading().queries();
    const MarketOpenResult found = find_opened_position(queries, request, replied, {});
    ASSERT_TRUE(found.row.has_value());
    EXPECT_EQ(found.row->comment, "Morvane-classic") << "20 for the kind, 8 for the other";

    const std::size_t before = server.relay().requests().size();
    MarketOpenRequest nameless = request;
    // A space instead of an empty string, so the symbol has to be trimmed before it is tested.
    nameless.symbol = " ";
    EXPECT_FALSE(find_opened_position(queries, nameless, replied, {}).row.has_value());
    EXPECT_EQ(server.relay().requests().size(), before) << "nothing to list without a symbol";
}

TEST_F(RelayTrades, APendingStopKeepsTheStopsLevelFromTheQuote) {
    charts.symbols[1] = "EURUSD";
    // price() returns the bid. It can stand in for the ask in the text below only because the two
    // agree to five decimals here.
    const double ask = price("EURUSD");
    const QString refusal =
        QString("BUY STOP entry must be above current Ask (%1).").arg(QString::number(ask, 'f', 5));
    // 8 points above the quote, short of the 11 needed; the 20 points of the second request pass.
    entry.request_magic_trade(1, ask + 0.00008, ask - 0.002, RiskOrderType::Stop);
    settle();
    EXPECT_EQ(last_message(), refusal) << "10 points of stops level and one more";
    EXPECT_EQ(last_toast().kind, StatusKind::Error);

    entry.request_magic_trade(1, ask + 0.00020, ask - 0.002, RiskOrderType::Stop);
    settle();
    EXPECT_THAT(last_message().toStdString(), testing::HasSubstr("Magic BUY STOP placed"));
    ASSERT_FALSE(pending.all().empty());
    const RiskSizingMeta& meta = *pending.all().back().risk_sizing_meta;
    EXPECT_DOUBLE_EQ(meta.commission_per_lot, 7.0) << "a charge of -7 is 7 per lot";
    // The commission is added once per lot to the cost of the stop distance. The equality holds
    // only while the settings add no boost.
    EXPECT_NEAR(meta.risk_per_lot_total, meta.risk_per_lot + 7.0, 1e-9);
}

} // namespace
} // namespace morvane
