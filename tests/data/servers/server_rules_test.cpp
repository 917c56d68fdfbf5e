/*
 * Checks the server rules that need no network: reading a list from JSON, choosing a server from
 * its ping history, and the length of that history. Servers are built by hand, so each outcome
 * depends only on the values written here.
 */
#include "base/core/json.h"
#include "data/servers/server_choice_policy.h"
#include "support/testing.h"

namespace morvane {
namespace {

constexpr PingResult LOST = std::nullopt;

TEST(ServerList, BuildsMissingAddressesAndDropsUnusableRecords) {
    const ServerList servers = servers_from_json(*parse_json(R"({"servers": [
        {"name": "A", "base_url": "https://a.example/"},
        {"name": "A again", "host": "a.example", "port": 443},
        {"scheme": "HTTP", "ip": "10.0.0.5", "port": "8000"},
        {"host": "::1", "port": 9},
        {"base_url": "file:///etc"}, {"host": "b.example/path"}, {"host": "b.example", "port": 70000},
        {"name": "no address"}, null, 5]})"));

    QStringList found;
    for (const ServerRecord& server : servers)
        found << server.name + " " + server.base_url;
    EXPECT_EQ(found, QStringList({"A https://a.example", "10.0.0.5 http://10.0.0.5:8000",
                                  "::1 https://[::1]:9"}));
}

TEST(ServerChoicePolicy, PrefersASteadyServerButOnlyMovesWhenItMust) {
    // The latest ping is the last in the history. The flaky server answered in 1 ms but lost one
    // before that, so the steady one at 40 ms ranks higher.
    const ServerList servers{
        {.base_url = "slow", .hist = {90.0, 90.0}},
        {.base_url = "flaky", .hist = {LOST, 1.0}},
        {.base_url = "down", .hist = {1.0, LOST}},
        {.base_url = "steady", .hist = {40.0, 40.0}},
    };
    using enum ServerStatus;
    // An empty switch_to means stay. A slow server is kept unless the best is asked for, and a
    // manual choice is kept even then, or when it is down.
    const struct {
        ServerChoice choice;
        QString switch_to;
        ServerStatus status;
    } cases[] = {
        {{""}, "steady", Connected},
        {{"unlisted"}, "steady", Connected},
        {{"down"}, "steady", Connected},
        {{"slow"}, "", Connected},
        {{.current_base_url = "slow", .wants_best = true}, "steady", Connected},
        {{.current_base_url = "steady", .wants_best = true}, "", Connected},
        {{.current_base_url = "slow", .is_manual = true, .wants_best = true}, "", Connected},
        {{.current_base_url = "down", .is_manual = true}, "", Disconnected},
    };
    for (const auto& [choice, switch_to, status] : cases) {
        const auto plan = plan_server_choice(servers, choice);
        EXPECT_EQ(plan.switch_to, switch_to) << choice.current_base_url.toStdString();
        EXPECT_EQ(plan.status, status) << choice.current_base_url.toStdString();
    }
}

TEST(ServerRecord, ForgetsALossAfterFiveMorePings) {
    // The history holds five results, so the fifth new ping pushes the loss out.
    ServerRecord server{.hist = {LOST}};
    for (int i = 0; i < 5; ++i)
        server.record_ping(3.0);
    EXPECT_EQ(server.hist, std::vector<PingResult>(5, 3.0));
}

} // namespace
} // namespace morvane
