#include "data/feeds/session_times_request.h"
#include "proxy_fixture.h"

namespace morvane {
namespace {

using SessionTimes = ProxyTest;

// Values in session_setting win over times, a place that is not an object is passed over, and an
// empty times still hides keys at the root. The split literal stops the hex escape from swallowing
// the following 00.
TEST(SessionTimesAnswer, KeysAreMappedFromWhereverTheServerPutsThem) {
    const std::pair<QByteArray, const char*> cases[] = {
        {R"({"times": {"NyEnd": "1"}, "session_setting": {" Asia_Start_Time": "02:00", "id": 3,
             "ny_end_time": "21:00", "NewYork_End_Time": "22:00"}})",
         R"({"AsiaStart":"02:00","NyEnd":"22:00"})"},
        {R"({"session_setting": 1, "data": {"x": 1}, "times": {"NyStart": 9}})",
         R"({"NyStart":9})"},
        {R"({"data": {"asiastart": "1"}})", R"({"asiastart":"1"})"},
        {"{\"LondonEnd\": \"18:\xff"
         "00\"}",
         R"({"LondonEnd":"18:00"})"},
        {R"({"times": {}, "NyEnd": "1"})", "{}"},
        {R"([{"NyEnd": "1"}])", "{}"},
        {"<html>", "{}"},
    };
    for (const auto& [body, times] : cases)
        EXPECT_EQ(json_text(read_session_times(body)), times);
}

TEST_F(SessionTimes, AFetchAnswersWithTheTimesOrWithNone) {
    SessionTimesRequest request;
    const auto fetch = [&] {
        Json answer;
        request.fetch(api_base_of(server) + "/", [&](const Json& times) { answer = times; });
        EXPECT_TRUE(wait_until([&] { return !request.is_running(); }));
        return answer;
    };
    // The next fetch replaces this one, whose callback must then never run.
    request.fetch("http://127.0.0.1:1", [](const Json&) { ADD_FAILURE() << "was replaced"; });
    const Json times = fetch();
    EXPECT_EQ(times.size(), 6u);
    EXPECT_EQ(as_text(field(times, "LondonStart")), "11:30");

    server.faults().add(standin::SESSION_TIMES_PATH, standin::fault::status(500));
    // A server error still yields an empty object.
    EXPECT_EQ(fetch(), Json::object());
}

} // namespace
} // namespace morvane
