#include "support/testing.h"
#include "trading/desktop_api/gateway_urls.h"

#include <QTemporaryFile>

namespace morvane {
namespace {

using Cases = std::initializer_list<std::pair<const char*, const char*>>;

GatewayUrls gateway(const QString& ca_file = "/nowhere/ca.pem") {
    return GatewayUrls({.public_host = "gw.test",
                        .lan_host = "10.0.0.5",
                        .internal_hosts = {"::1", "localhost", "mv_broker"},
                        .ca_cert_path = ca_file});
}

TEST(GatewayUrls, HttpBase) {
    for (const auto& [given, wanted] : Cases{
             {" ", ""},
             {"other.test:9000/api/v1/sessions/open/", "http://other.test:9000"},
             {"https://other.test/base/?a=1#b", "https://other.test/base"},
             {"http://GW.test:18443/x", "https://gw.test:18443"},
             {"gw.test:oops", "https://gw.test:18443"},
             {"gw.test:9000", "http://gw.test:9000"},
             {"10.0.0.5:8001", "https://gw.test:18443"},
             {"10.0.0.5:443", "http://10.0.0.5:443"},
             {"[::1]:77", "https://gw.test:18443"},
             {"http://[broken/", "http://[broken"},
         })
        EXPECT_EQ(gateway().normalize_broker_gateway_http_base(given), wanted) << given;
    EXPECT_EQ(gateway().normalize_broker_gateway_http_base("", WhenEmpty::UsePublicGateway),
              "https://gw.test:18443");
}

TEST(GatewayUrls, SessionUrls) {
    const GatewayUrls urls = gateway();
    for (const auto& [given, wanted] : Cases{
             {"mv_broker:8001/api/v1/sessions/open/",
              "https://gw.test:18443/api/v1/sessions/open/"},
             {"other.test/?k=1", "http://other.test/api/v1/sessions/open/?k=1"},
             {"https://other.test/custom", "https://other.test/custom"},
             {"", "http://base.test/api/v1/sessions/open/"},
         })
        EXPECT_EQ(urls.normalize_broker_gateway_session_open_url(given, "base.test/"), wanted);
    EXPECT_EQ(urls.normalize_broker_gateway_session_open_url(""), "");
    EXPECT_EQ(urls.normalize_broker_gateway_session_open_url("", "", WhenEmpty::UsePublicGateway),
              urls.default_session_open_url());

    for (const auto& [given, wanted] : Cases{
             {"", "http://own.test:81/api/v1/sessions/reconnect/"},
             {"/again", "http://own.test:81/again"},
             {"localhost:8001?k=1", "https://gw.test:18443/api/v1/sessions/reconnect/?k=1"},
             {"other.test/r", "http://other.test/r"},
         })
        EXPECT_EQ(urls.normalize_broker_gateway_session_reconnect_url(given, "own.test:81"),
                  wanted);

    for (const auto& [given, wanted] : Cases{
             {"", ""},
             {"/ws", "wss://gw.test:18443/ws"},
             {"ws://mv_broker:8001/ws?ticket=a%2Bb", "wss://gw.test:18443/ws?ticket=a%2Bb"},
             {"ws://gw.test:9000/ws", "wss://gw.test:18443/ws"},
             {"ws://other.test/ws", "ws://other.test/ws"},
         })
        EXPECT_EQ(urls.normalize_broker_gateway_socket_url(given, "gw.test"), wanted);
}

TEST(GatewayUrls, OnlyThePublicEndpointIsPinnedAndItNeverGoesWithoutItsAuthority) {
    for (const char* url : {"https://gw.test/", "http://gw.test:18443/", "wss://other.test:18443/",
                            "https://gw.test:18443@other.test/"})
        EXPECT_EQ(gateway().pinned_ca_file_for_url(url), QString()) << url;

    EXPECT_EQ(gateway().pinned_ca_file_for_url("wss://GW.test:18443/ws").error().message,
              "Morvane broker gateway CA certificate is missing: /nowhere/ca.pem");
    QTemporaryFile ca;
    ASSERT_TRUE(ca.open());
    EXPECT_EQ(gateway(ca.fileName()).pinned_ca_file_for_url("https://gw.test:18443"),
              ca.fileName());
}

} // namespace
} // namespace morvane
