// What the charts' gateway monitor shows of a session's status.
#include "support/testing.h"
#include "trading/accounts/gateway_monitor_values.h"

namespace morvane {
namespace {

TEST(GatewayMonitorValues, AnEmptyStatusShowsADeadSessionWithoutClock) {
    const GatewayMonitorValues values =
        broker_gateway_monitor_values({.stream_line = " ", .command_line = "", .session = ""}, {});
    EXPECT_EQ(values.stream_line, "BK");
    EXPECT_EQ(values.command_line, "BK");
    EXPECT_EQ(values.session, "Dead");
    EXPECT_EQ(values.broker_offset_text, "missing");
    EXPECT_EQ(values.broker_time_text, "-");
    EXPECT_EQ(values.broker_utc_text, "-");
    EXPECT_TRUE(values.broker_time_missing);
    EXPECT_TRUE(values.error_message.isEmpty());
}

TEST(GatewayMonitorValues, OffsetTexts) {
    const struct {
        Json offset;
        QString text;
    } cases[] = {
        {10800, "UTC+03:00"},  {-16200, "UTC-04:30"}, {0, "UTC+00:00"},
        {30, "UTC+00:00"},     {90, "UTC+00:02"},     {150, "UTC+00:02"}, // ties go to even
        {7260.9, "UTC+02:01"}, {"3600", "UTC+01:00"}, {"3600.5", "missing"},
        {"east", "missing"},   {Json(), "missing"},   {Json::array({1}), "missing"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(broker_offset_text_from_context(Json{{"broker_utc_offset_sec", c.offset}}),
                  c.text)
            << c.offset.dump();
    EXPECT_EQ(broker_offset_text_from_context(Json::array()), "missing");
    EXPECT_EQ(broker_offset_text_from_context(Json::object()), "missing");
}

TEST(GatewayMonitorValues, ClockTexts) {
    const struct {
        Json context;
        QString text;
    } cases[] = {
        {{{"broker_time", 1700000000}}, "22:13:20"},
        {{{"broker_time", 1700000000000LL}}, "22:13:20"}, // milliseconds above 9999999999
        {{{"broker_time_msc", 1700000001000LL}, {"broker_time", 5}}, "22:13:21"},
        {{{"broker_time_msc", Json()}, {"broker_time", 1700000000.9}}, "22:13:20"},
        {{{"broker_time", 0}}, "-"},
        {{{"broker_time", -5}}, "-"},
        {{{"broker_time", "soon"}}, "-"},
        {Json::object(), "-"},
        {Json::array(), "-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(broker_clock_text_from_context(c.context, "broker_time"), c.text)
            << c.context.dump();
}

TEST(GatewayMonitorValues, NotesOfWarmUpAndOfTheBrokersClock) {
    GatewayStripStatus warming{.session = "warming up",
                               .warmup_missing = {"quote", "account", "positions", "orders"}};
    EXPECT_EQ(broker_gateway_monitor_values(warming, {}).session_note,
              "Preparing: quote, account, positions");
    warming.warmup_missing.clear();
    EXPECT_EQ(broker_gateway_monitor_values(warming, {}).session_note, "Preparing trade line");
    warming.session_note = "own note";
    EXPECT_EQ(broker_gateway_monitor_values(warming, {}).session_note, "own note");

    const GatewayMonitorValues syncing = broker_gateway_monitor_values(
        {.session = "Live", .session_danger = true, .error_message = "broker_time_unavailable"},
        {});
    EXPECT_TRUE(syncing.error_message.isEmpty());
    EXPECT_FALSE(syncing.session_danger);
    EXPECT_EQ(syncing.session_note, "Syncing broker time");

    // The status's own context wins over the one the window knows.
    const Json known{{"broker_utc_offset_sec", 3600}};
    EXPECT_EQ(broker_gateway_monitor_values({}, known).broker_offset_text, "UTC+01:00");
    EXPECT_FALSE(broker_gateway_monitor_values({}, known).broker_time_missing);
    EXPECT_EQ(broker_gateway_monitor_values(
                  {.broker_time_context = Json{{"broker_utc_offset_sec", 7200}}}, known)
                  .broker_offset_text,
              "UTC+02:00");
}

TEST(GatewayMonitorValues, ActiveAndTradeReady) {
    const struct {
        GatewayStripStatus status;
        bool active;
        bool ready;
    } cases[] = {
        {{.connected = true, .session = " Live "}, true, false},
        {{.connected = true, .session = "Ready"}, true, true},
        {{.connected = true, .session = "ready", .warmup_missing = {"quote"}}, true, false},
        {{.connected = true, .session = "Warming Up"}, true, false},
        {{.connected = false, .session = "Live"}, false, false},
        {{.connected = false, .session = "Dead", .trade_ready = true}, false, true},
        {{.connected = true, .session = "Disconnected"}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(broker_gateway_status_is_active(c.status), c.active)
            << c.status.session.toStdString();
        EXPECT_EQ(broker_gateway_status_is_trade_ready(c.status), c.ready)
            << c.status.session.toStdString();
    }
}

TEST(GatewayMonitorValues, TheTransportsStatusCarriesItsFirstError) {
    BrokerGatewayConnectionStatus status;
    status.stream_error = "stream closed";
    status.command_error = "command closed";
    status.server_session_dead = true;
    const GatewayStripStatus strip = gateway_strip_status(status);
    EXPECT_EQ(strip.error_message, "stream closed");
    EXPECT_TRUE(broker_gateway_session_declared_dead(strip));
    EXPECT_TRUE(
        broker_gateway_session_declared_dead({.session = "dead", .session_authoritative = true}));
    EXPECT_FALSE(broker_gateway_session_declared_dead({.session = "dead"}));
}

} // namespace
} // namespace morvane
