#include "standin/standin.h"
#include "support/json_literal.h"
#include "support/sandbox.h"
#include "trading/commands/trade_manager.h"

#include <QFile>
#include <QTemporaryDir>

namespace morvane {
namespace {

TEST(TradeManager, TheTokenComesFromTheEnvironmentOrTheNearestFile) {
    EXPECT_EQ(env_file_candidates("/opt", "/opt/a/b"),
              QStringList({"/opt/mv_metamanager/.env", "/opt/.env", "/mv_metamanager/.env", "/.env",
                           "/opt/a/mv_metamanager/.env", "/opt/a/.env",
                           "/opt/a/b/mv_metamanager/.env", "/opt/a/b/.env"}));

    const QTemporaryDir folder;
    QFile file(folder.filePath(".env"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#MV_META_TEST_SERVICE_TOKEN=no\nMV_META_TEST_SERVICE_TOKEN=''\n"
               " MV_METAMANAGER_SERVICE_TOKEN = \"a=b\" \r\nMV_META_TEST_SERVICE_TOKEN=later\n");
    file.close();
    const QStringList files{folder.filePath("absent"), file.fileName()};
    EXPECT_EQ(find_trade_manager(files).service_token, "a=b");

    const ScopedEnvironment token("MV_META_TEST_SERVICE_TOKEN", " set ");
    EXPECT_EQ(find_trade_manager(files).service_token, "set");
}

TEST(TradeManager, RepliesAndFailures) {
    standin::StandIn server({.token = "s3cret"});
    ASSERT_TRUE(succeeded(server.start()));
    const PendingOrderChange change{.ticket = 5, .symbol = "EURUSD", .sl = 1.0};
    EXPECT_EQ(TradeManagerOrders({server.base_url(), {}}, "1").send(change).error().message,
              "local MetaManager service token is not configured");
    EXPECT_EQ(server.server().request_count(), 0);

    standin::Request seen;
    QObject::connect(&server.server(), &standin::Server::request_received,
                     [&](const standin::Request& request) { seen = request; });
    const TradeManagerOrders orders({server.base_url(), "s3cret"}, "a?b#c");
    for (const auto& [status, body, wanted] :
         std::initializer_list<std::tuple<int, const char*, const char*>>{
             {200, "{'s':'ok'}", ""},
             {200, "{'code':'ODD','status':'Success'}", ""},
             {200, "{'code':'DENIED','message':'not s3cret'}", "not ***"},
             {200, "{'result':{'retcode':10016,'comment':'Invalid stops'}}", "Invalid stops"},
             {200, "[]", "invalid JSON response"},
             {404, "{'message':'outer','error':{'message':'inner'}}", "inner"},
             {404, "{'code':'outer'}", "outer"},
             {500, "[]", "HTTP 500"},
         }) {
        server.faults().add(
            "/", standin::fault::Answer{standin::json_response(json_literal(body), status)});
        const auto result = orders.send(change);
        EXPECT_EQ(result ? QString() : result.error().message, wanted) << body;
    }
    EXPECT_TRUE(seen.path.endsWith("/orders/5"));
    EXPECT_EQ(seen.header("X-Service-Token"), "s3cret");
    EXPECT_TRUE(has_fields(parse_json(seen.body).value(),
                           "{'orderId':'5','instrument':'EURUSD','stopLoss':1,'tp':null}"));
}

} // namespace
} // namespace morvane
