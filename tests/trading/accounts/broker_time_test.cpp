#include "support/fake_time.h"
#include "support/json_literal.h"
#include "support/testing.h"
#include "trading/accounts/account_gateway.h"
#include "trading/accounts/broker_time.h"

#include <thread>

namespace morvane {
namespace {

const QString BROKER_KEY = "trade-account:broker:12";
const TradeSessionId GATEWAY_SESSION = "broker-gateway:s1";

TEST(BrokerTimeContext, OnlyAUsableContextIsKept) {
    const EpochMillis now = 1'700'000'000'000;
    struct Case {
        Json value;
        Json wanted; // Fields of the result; null for an empty result.
    };
    const std::vector<Case> cases = {
        {json_literal("{'broker_offset_minutes': 120, 'utc_time_msc': 5}"),
         json_literal("{'broker_utc_offset_sec': 7200, 'valid': true, 'utc_time_msc': 5}")},
        {json_literal("{'broker_utc_offset_sec': 5430}"),
         json_literal("{'broker_offset_minutes': 91, 'generated_at_utc_msc': 1700000000000}")},
        {json_literal("{'broker_utc_offset_sec': 0, 'generated_at_utc_msc': 9}"),
         json_literal("{'broker_utc_offset_sec': 0, 'generated_at_utc_msc': 9}")},
        {json_literal("{'broker_time_context': {'broker_utc_offset_sec': 3600}, "
                      "'broker_utc_offset_sec': 1}"),
         json_literal("{'broker_utc_offset_sec': 3600}")},
        {json_literal("{'broker_time': {'broker_offset_minutes': -300}}"),
         json_literal("{'broker_utc_offset_sec': -18000}")},
        {json_literal("{'broker_offset_minutes': 9223372036854775807}"), Json()},
        {json_literal("{'broker_utc_offset_sec': 3600, 'valid': false}"), Json()},
        {json_literal("{'broker_utc_offset_sec': 3600, 'valid': 0}"), Json()},
        {json_literal("{'ttl_sec': 30}"), Json()},
        {Json("text"), Json()},
        {Json::array(), Json()},
    };
    for (const Case& c : cases) {
        const Json context = coerce_broker_time_context(c.value, now);
        if (c.wanted.is_null()) {
            EXPECT_TRUE(context.empty()) << c.value;
            continue;
        }
        for (const auto& [key, value] : c.wanted.items())
            EXPECT_EQ(field(context, key), value) << key << " of " << c.value;
    }
}

class BrokerTimeTest : public testing::Test {
protected:
    void select_broker(TradeConnectionContext connection = {.host = "broker-gateway",
                                                            .port = 443,
                                                            .session = GATEWAY_SESSION,
                                                            .account_id = 12}) {
        time.set_scope({.broker_selected = true,
                        .selected_account_key = "broker:12",
                        .monitor_key = BROKER_KEY,
                        .connection = connection,
                        .display_zone = "utc"});
    }
    void select_demo() {
        time.set_scope({.monitor_key = "demo:1001",
                        .connection = {.host = "demo", .port = 1, .session = "demo-session"}});
    }

    FakeClock clock;
    BrokerTime time{clock};
    int asked = 0;
};

TEST_F(BrokerTimeTest, OtherAccountsPassTimesThrough) {
    select_demo();
    EXPECT_TRUE(time.ensure_required({}, true));
    EXPECT_EQ(time.position_time_for_chart(1'700'000'000, {}), 1'700'000'000);
    EXPECT_EQ(time.position_time_for_chart(1'700'000'000'600.0, {}), 1'700'000'001);
    EXPECT_EQ(time.position_time_for_chart(-3, {}), 0);
    PositionRow position{.ticket = 1, .time_msc = 1'700'000'000'000};
    EXPECT_EQ(time.enrich_position(position, "demo:1001").time_msc, position.time_msc);
    EXPECT_FALSE(time.context_is_broker("demo:1001"));
    EXPECT_TRUE(time.context_is_broker("broker:3"));
    EXPECT_TRUE(time.context_is_broker("x:broker:3"));
}

TEST_F(BrokerTimeTest, ABrokerSessionWaitsForItsClock) {
    select_broker();
    time.set_broker_time_request([this](const TradeConnectionContext&) -> TradeEngineResult<Json> {
        ++asked;
        return not_sent("broker gateway command timed out");
    });
    const Json row = json_literal("{'ticket': 1, 'time': 1700007200}");
    EXPECT_EQ(time.position_time_for_chart(1'700'007'200, {}), 0);
    EXPECT_EQ(time.enrich_time_fields_for_row(row, {}), row);
    const auto gate = time.ensure_required({});
    ASSERT_FALSE(gate);
    EXPECT_EQ(gate.error().message, BROKER_TIME_REQUIRED_ERROR);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(time.ensure_required({}, true).error().message, "broker gateway command timed out");
    EXPECT_EQ(asked, 1);

    // Without a host nothing is asked.
    select_broker({.session = GATEWAY_SESSION});
    EXPECT_EQ(time.ensure_required({}, true).error().message, BROKER_TIME_NOT_READY_ERROR);
    EXPECT_EQ(asked, 1);
}

TEST_F(BrokerTimeTest, AForcedGateKeepsTheBrokersAnswer) {
    select_broker();
    Json answer = json_literal("{'ok': true, 'broker_time': {'ttl_sec': 1}}");
    time.set_broker_time_request(
        [&](const TradeConnectionContext& connection) -> TradeEngineResult<Json> {
            EXPECT_EQ(connection.session, GATEWAY_SESSION);
            return answer;
        });
    EXPECT_EQ(time.ensure_required({}, true).error().message, BROKER_TIME_INVALID_ERROR);
    answer = json_literal("{'ok': true, 'broker_time': {'broker_offset_minutes': 120}}");
    const auto gate = time.ensure_required({}, true);
    ASSERT_TRUE(gate);
    EXPECT_EQ(field(*gate, "broker_utc_offset_sec"), 7200);
    // Kept under the monitor's key, and used without asking again.
    answer = Json::object();
    EXPECT_TRUE(time.ensure_required(BROKER_KEY));
}

TEST_F(BrokerTimeTest, BrokerTimesBecomeUtc) {
    select_broker();
    time.remember(json_literal("{'broker_utc_offset_sec': 7200}"), {});
    EXPECT_EQ(time.position_time_for_chart(1'700'007'200, {}), 1'700'000'000);
    EXPECT_EQ(time.position_time_for_chart(1'700'007'200'250.0, BROKER_KEY), 1'700'000'000);
    EXPECT_EQ(time.position_time_for_chart(7'000, {}), 0);

    const Json row =
        time.enrich_time_fields_for_row(json_literal("{'time': 1, 'time_msc': 1700007200250}"), {});
    EXPECT_TRUE(has_fields(row, "{'time': 1700000000, 'time_msc': 1700000000250, "
                                "'time_broker_raw': 1700007200, "
                                "'time_msc_broker_raw': 1700007200250, 'time_utc': 1700000000, "
                                "'time_msc_utc': 1700000000250, 'time_user': 1700000000, "
                                "'time_user_text': '2023-11-14 22:13:20'}"));
    const Json closed = time.enrich_time_fields_for_row(json_literal("{'close_time': 1700007200}"),
                                                        {}, "close_time");
    EXPECT_TRUE(has_fields(closed, "{'close_time': 1700000000, "
                                   "'close_time_msc_broker_raw': 1700007200000}"));

    PositionRow position{.ticket = 5,
                         .time_msc = 1'700'007'200'250,
                         .time_update_msc = 1'700'007'260'000,
                         .fields = json_literal("{'ticket': 5}")};
    const PositionRow utc = time.enrich_position(position, BROKER_KEY);
    EXPECT_EQ(utc.time_msc, 1'700'000'000'250);
    EXPECT_EQ(utc.time_update_msc, 1'700'000'060'000);
    EXPECT_EQ(field(utc.fields, "time_broker_raw"), 1'700'007'200);
}

TEST_F(BrokerTimeTest, AnOffsetThatPutsATimeBeyondMillisecondsPlacesNothing) {
    select_broker();
    const Json row = json_literal("{'time': 1700007200, 'time_msc': 1700007200999}");
    const std::pair<const char*, EpochSeconds> cases[] = {
        {"-9300000000000000", 9'300'001'700'007'200},
        // The largest second whose milliseconds fit, but not with the row's 999 milliseconds.
        {"-9223370336847574", 9'223'372'036'854'774},
        {"-9223372036854775808", 0},
        {"1e300", 0},
        {"-1e300", 0}};
    for (const auto& [offset, chart_time] : cases) {
        time.remember(json_literal(QString("{'broker_utc_offset_sec': %1}").arg(offset)), {});
        EXPECT_EQ(time.enrich_time_fields_for_row(row, BROKER_KEY), row) << offset;
        EXPECT_EQ(time.position_time_for_chart(1'700'007'200, BROKER_KEY), chart_time) << offset;
    }
    // A trade's time in the history is placed as a row's is.
    EXPECT_FALSE(BrokerTime::place_time_msc(1'700'007'200'999, -9'223'370'336'847'574));
    EXPECT_EQ(BrokerTime::place_time_msc(1'700'007'200'999, 3'600)->utc_msc, 1'700'003'601'999);
}

// A book is placed in one pass that reads the clock once: each of its rows comes out as the row
// alone would, the odd ones left as they were, and the next pass reads the clock again.
TEST_F(BrokerTimeTest, ABookIsPlacedAsEachOfItsRowsAlone) {
    select_broker();
    const char* fields[] = {"null",
                            "[1]",
                            "{'ticket': 1, 'symbol': 'EURUSD'}",
                            "{'time': 1700007200, 'time_update_msc': '1700007260500'}",
                            "{'time_msc': 0, 'time': '1700007200.6', 'time_user_text': 'kept'}",
                            "{'time_update': 7000, 'time_utc': 1}",
                            "{'time_msc': 1e300, 'time': 1700007200}"};
    const EpochMillis times[] = {0, -7, 1'700'007'200'250, 9'223'372'036'854'775'807};
    std::vector<PositionRow> book;
    for (const char* row : fields)
        for (const EpochMillis opened : times)
            for (const EpochMillis updated : times)
                book.push_back({.ticket = Ticket(book.size() + 1),
                                .time_msc = opened,
                                .time_update_msc = updated,
                                .fields = json_literal(row)});
    // Each row alone, through the record's own placing.
    const auto alone = [&](PositionRow position) {
        Json row = position.fields.is_object() ? position.fields : Json::object();
        if (position.time_msc > 0)
            row["time_msc"] = position.time_msc;
        if (position.time_update_msc > 0)
            row["time_update_msc"] = position.time_update_msc;
        row = time.enrich_time_fields_for_row(row, BROKER_KEY, "time");
        row = time.enrich_time_fields_for_row(row, BROKER_KEY, "time_update");
        position.time_msc = as_integer(field(row, "time_msc")).value_or(position.time_msc);
        position.time_update_msc =
            as_integer(field(row, "time_update_msc")).value_or(position.time_update_msc);
        position.fields = row;
        return position;
    };
    for (const char* offset : {"7200", "-18000", "0", "1.5", "-9223370336847574"}) {
        for (const char* zone : {"utc", "Europe/Berlin"}) {
            time.remember(json_literal(QString("{'broker_utc_offset_sec': %1}").arg(offset)), {});
            BrokerTimeScope scope = time.scope();
            scope.display_zone = zone;
            time.set_scope(scope);
            const std::vector<PositionRow> placed = time.enrich_positions(book, BROKER_KEY);
            ASSERT_EQ(placed.size(), book.size());
            for (std::size_t i = 0; i < book.size(); ++i) {
                const PositionRow wanted = alone(book[i]);
                EXPECT_EQ(placed[i].fields, wanted.fields) << offset << " " << zone << " " << i;
                EXPECT_EQ(placed[i].time_msc, wanted.time_msc) << offset << " " << i;
                EXPECT_EQ(placed[i].time_update_msc, wanted.time_update_msc) << offset << " " << i;
            }
        }
    }
    // A row that the offset places, as it shows in the table.
    time.remember(json_literal("{'broker_utc_offset_sec': 7200}"), {});
    const PositionRow row = time.enrich_positions({book[10]}, BROKER_KEY).front();
    EXPECT_EQ(row.time_msc, 1'700'000'000'250);
    EXPECT_TRUE(has_fields(row.fields, "{'time': 1700000000, 'time_msc': 1700000000250, "
                                       "'time_user_text': '2023-11-14 23:13:20', "
                                       "'time_update_msc_broker_raw': 1700007200250}"));
}

TEST_F(BrokerTimeTest, TheStreamsContextIsRememberedAndNeverExpires) {
    select_broker();
    Json held = json_literal("{'broker_offset_minutes': 60, 'ttl_sec': 1}");
    int snapshots = 0;
    time.set_snapshot_source([&](const TradeSessionId& session, const QString& symbol) {
        ++snapshots;
        EXPECT_EQ(session, GATEWAY_SESSION);
        EXPECT_EQ(symbol, "EURUSD");
        return held;
    });
    EXPECT_EQ(time.position_time_for_chart(3'600 + 100, {}), 100);
    EXPECT_EQ(snapshots, 1);
    clock.advance(std::chrono::days(30));
    EXPECT_EQ(time.position_time_for_chart(3'600 + 100, {}), 100);
    EXPECT_EQ(snapshots, 1);
    // A newer one replaces it; an unusable one does not.
    time.remember(json_literal("{'broker_utc_offset_sec': 0}"), BROKER_KEY);
    EXPECT_EQ(time.position_time_for_chart(3'700, {}), 3'700);
    time.remember(json_literal("{'broker_utc_offset_sec': 60, 'valid': false}"), BROKER_KEY);
    EXPECT_EQ(time.position_time_for_chart(3'700, {}), 3'700);
    // Without any key a context falls back on the account it names.
    time.set_scope({});
    time.remember(json_literal("{'broker_utc_offset_sec': 60, 'trading_account': ' 777 '}"), {});
    time.set_scope({.broker_selected = true, .monitor_key = "777"});
    EXPECT_EQ(time.position_time_for_chart(3'700, {}), 3'640);
}

TEST_F(BrokerTimeTest, ReadersSeeAWholeContext) {
    select_broker();
    std::atomic<bool> stop = false;
    std::thread writer([&] {
        for (int i = 0; !stop; ++i)
            time.remember(Json{{"broker_utc_offset_sec", (i % 2) * 3600},
                               {"broker_offset_minutes", (i % 2) * 60}},
                          BROKER_KEY);
    });
    for (int i = 0; i < 2000; ++i) {
        const Json context = time.current_context(BROKER_KEY);
        if (context.empty())
            continue;
        EXPECT_EQ(field(context, "broker_utc_offset_sec").get<int>(),
                  field(context, "broker_offset_minutes").get<int>() * 60);
    }
    stop = true;
    writer.join();
}

TEST(AccountGateway, PassesCommandsThroughAndAnswersTheBrokersClock) {
    FakeClock clock;
    auto time = std::make_shared<BrokerTime>(clock);
    const auto gateway = make_account_gateway(make_detached_gateway(), time);
    const auto sent = gateway->proxy_call("broker-gateway:x", Json::object(), 1000ms, {});
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error().delivery, Delivery::NotSent);
    EXPECT_FALSE(gateway->socket_connected("broker-gateway:x"));
    // Nothing of a broker selected: the gate passes, as for a demo account.
    EXPECT_TRUE(gateway->ensure_required_broker_time_context());
    time->set_scope({.broker_selected = true, .monitor_key = BROKER_KEY});
    const auto gate = gateway->ensure_required_broker_time_context();
    ASSERT_FALSE(gate);
    EXPECT_TRUE(gateway->broker_time_error_is_transient(gate.error()));
    EXPECT_TRUE(gateway->broker_time_error_is_transient({"x", "MV_BROKER_TIME_UNAVAILABLE"}));
    EXPECT_FALSE(gateway->broker_time_error_is_transient({BROKER_TIME_REQUEST_FAILED_ERROR, {}}));
    EXPECT_TRUE(gateway->error_needs_reconnect({"gone", "SESSION_NOT_FOUND"}));
    EXPECT_FALSE(gateway->error_needs_reconnect({"Not enough money", "TRADE_RETCODE"}));
}

} // namespace
} // namespace morvane
