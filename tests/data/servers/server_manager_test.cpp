/*
 * Runs a real ServerManager against three local HTTP servers: the site, which hands out the list,
 * and two data servers that appear in it. Requests travel over real sockets while the manager's
 * timers follow a fake clock, so the tests poll, moving the clock a little each time, until a
 * status or condition shows up. The store outlives each manager, so calling start_manager again
 * within a test plays a restart of the program.
 */
#include "data/servers/server_manager.h"

#include "base/net/http_client.h"
#include "base/net/url.h"
#include "standin/standin.h"
#include "support/fake_time.h"
#include "support/temporary_store.h"
#include "support/testing.h"

#include <QRandomGenerator>

namespace morvane {
namespace {

using namespace standin;
using enum ServerStatus;

const QString LIST_PATH = "/api/desktop/data-servers/";

class ServerManagerTest : public testing::Test {
protected:
    void SetUp() override {
        for (StandIn* server : {&site, &first, &second})
            ASSERT_TRUE(succeeded(server->start()));
        for (StandIn* server : {&first, &second})
            ASSERT_TRUE(move_below_the_handed_out_ports(*server));
        // The addresses contain the ports, so they are read only after the move.
        listed = {first.base_url(), second.base_url()};
        // The handler reads the list at each request, so a test can change what the site offers
        // between two fetches.
        site.server().route("GET", LIST_PATH, Access::Token, [this](const Request&) {
            Json servers = Json::array();
            for (const QString& base_url : listed)
                servers.push_back({{"base_url", base_url}});
            return json_response({{"servers", servers}});
        });
    }

    // A server that goes down and comes back must keep its port to itself, and one that the system
    // hands out could be given to another test's server meanwhile, which would then answer the
    // pings. So these two move to a port below the range that the system hands out.
    static bool move_below_the_handed_out_ports(StandIn& server) {
        constexpr int LOWEST = 20000;
        constexpr int PORTS = 12000;
        server.server().shut_down();
        // A random start keeps test processes that run side by side from trying the same ports in
        // the same order. The walk wraps round: from 31999 the next port is 20000.
        const int start = QRandomGenerator::global()->bounded(PORTS);
        for (int step = 0; step < PORTS; ++step) {
            const auto port = static_cast<quint16>(LOWEST + (start + step) % PORTS);
            if (succeeded(server.server().listen(port)))
                return true;
        }
        return false;
    }

    void start_manager() {
        selections.clear();
        // Replaces any earlier manager but keeps the store, so saved servers and choices carry
        // over.
        manager.emplace(store->state(), Site(site.base_url()), "demo", scheduler);
        QObject::connect(&*manager, &ServerManager::status_changed,
                         [this](ServerStatus now) { status = now; });
        QObject::connect(&*manager, &ServerManager::server_selected,
                         [this](const QString& base_url) { selections << base_url; });
        // The signals are connected before this call because the first status is emitted during
        // it, as the next check requires.
        manager->start();
        EXPECT_EQ(status, Connecting);
    }

    // Lets ping rounds pass until the condition holds.
    template <class Condition>
    bool eventually(Condition condition) {
        return wait_until([&] {
            // Ping rounds wait on the fake clock and replies on the real network, so each poll
            // moves the clock and then looks again.
            scheduler.advance(2s);
            return condition();
        });
    }

    bool reports(ServerStatus wanted) {
        // Forgets the last status, so that only one emitted from now on can satisfy the wait.
        status.reset();
        return eventually([&] { return status == wanted; });
    }

    FakeClock clock;
    FakeScheduler scheduler{clock};
    TemporaryStore store{clock};
    StandIn site, first, second;
    QStringList listed;
    QStringList selections;
    std::optional<ServerStatus> status;
    // Declared last and so destroyed first, while the scheduler and store it was given still
    // exist.
    std::optional<ServerManager> manager;
};

TEST_F(ServerManagerTest, FailsOverAndComesBackFromAnOutage) {
    // With the second server down, the first is the only one that can be chosen.
    second.server().shut_down();
    start_manager();
    // Until a server is chosen, API calls go to the site itself.
    EXPECT_EQ(manager->api_base_url(), site.base_url() + "/backend/api");
    ASSERT_TRUE(reports(Connected));
    EXPECT_EQ(manager->api_base_url(), first.base_url() + "/backend/api");

    first.server().shut_down();
    ASSERT_TRUE(reports(Disconnected));
    ASSERT_TRUE(succeeded(second.server().listen(second.server().port())));
    ASSERT_TRUE(reports(Connected));

    // One signal for each switch, and none for the outage between them.
    EXPECT_EQ(selections, QStringList({first.base_url(), second.base_url()}));
}

TEST_F(ServerManagerTest, AManualChoiceSurvivesAnOutageARefreshAndARestart) {
    start_manager();
    ASSERT_TRUE(reports(Connected));
    manager->select_manual(second.base_url());
    second.server().shut_down();
    // The chosen server is now both down and off the list, while the first one is up and could
    // take over.
    listed = {first.base_url(), site.base_url()};
    manager->refresh_from_server();
    // The site's own address is new in the list, so finding it proves that the refresh has
    // arrived.
    ASSERT_TRUE(eventually([&] { return find_server(manager->servers(), site.base_url()); }));
    ASSERT_TRUE(reports(Disconnected));
    EXPECT_EQ(manager->get_current_base_url(), second.base_url());

    start_manager();
    ASSERT_TRUE(reports(Disconnected));
    EXPECT_EQ(manager->get_current_base_url(), second.base_url());
    // A choice restored from the store is not announced as a new selection.
    EXPECT_TRUE(selections.isEmpty());
}

TEST_F(ServerManagerTest, TheCacheServesItsOwnSiteWhenTheListFails) {
    start_manager();
    ASSERT_TRUE(reports(Connected));
    const QString chosen = manager->get_current_base_url();

    // No reply at all, an error status, and valid JSON of the wrong shape.
    for (const Fault& fault :
         {Fault(fault::Stall{}), Fault(fault::status(500)), Fault(fault::Answer{{.body = "[]"}})}) {
        const int earlier = site.server().request_count(LIST_PATH);
        site.faults().add(LIST_PATH, fault);
        start_manager();
        // Makes sure the request has reached the fault, or the checks below could pass before the
        // list had failed.
        ASSERT_TRUE(wait_until([&] { return site.server().request_count(LIST_PATH) > earlier; }));
        ASSERT_TRUE(reports(Connected));
        EXPECT_EQ(manager->servers().size(), 2);
        EXPECT_EQ(manager->get_current_base_url(), chosen);
        EXPECT_TRUE(selections.isEmpty());
    }

    // Same store but another site. It is never started, so anything it knew would have come from
    // the cache.
    const ServerManager elsewhere(store->state(), Site("https://other.example"), "demo", scheduler);
    EXPECT_EQ(elsewhere.get_current_base_url(), "");
    EXPECT_TRUE(elsewhere.servers().empty());
}

TEST_F(ServerManagerTest, AListThatFailedAtFirstIsFetchedAgain) {
    site.faults().add(LIST_PATH, fault::status(503));
    start_manager();
    ASSERT_TRUE(reports(Disconnected));
    // Nothing asks for a refresh here, so the manager must have repeated the fetch by itself.
    EXPECT_TRUE(reports(Connected));
}

TEST_F(ServerManagerTest, AnAddedServerIsUsedAndOutlivesTheSitesList) {
    listed = {first.base_url()};
    first.server().shut_down();
    start_manager();
    ASSERT_TRUE(reports(Disconnected));
    manager->add_local_server(*make_server("Mine", second.base_url()));
    // The same address under a second name is ignored, and the first name stays.
    manager->add_local_server(*make_server("Mine again", second.base_url()));
    ASSERT_TRUE(reports(Connected));

    listed = {site.base_url()};
    start_manager();
    // The old entry goes once the new list is in. What remains is the site's one server, followed
    // by the user's own.
    ASSERT_TRUE(eventually([&] { return !find_server(manager->servers(), first.base_url()); }));
    ASSERT_EQ(manager->servers().size(), 2);
    EXPECT_EQ(manager->servers().back().name, "Mine");
}

TEST_F(ServerManagerTest, NothingFollowsStop) {
    start_manager();
    ASSERT_TRUE(reports(Connected));
    // Leaves a fetch and a ping round under way, so that stopping has something to silence.
    manager->refresh_from_server();
    scheduler.advance(2s);

    manager->stop();
    status.reset();
    scheduler.advance(1min);
    // A real round trip gives late replies time to come in before the check.
    ASSERT_TRUE(http_call({.url = join_url(site.base_url(), "api/health/")}));

    EXPECT_FALSE(status);
}

} // namespace
} // namespace morvane
