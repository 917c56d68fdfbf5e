#include "standin/standin.h"
#include "support/fake_time.h"
#include "support/json_literal.h"
#include "trading/desktop_api/account_lists.h"
#include "trading/desktop_api/account_records.h"
#include "trading/desktop_api/gateway_urls.h"

namespace morvane {
namespace {

class AccountLists : public testing::Test {
protected:
    static inline const QString TOKEN = "s3cret-token";

    AccountLists() { EXPECT_TRUE(succeeded(site.start())); }

    // The base URL ends in a slash here and has none in the calls that build their own request, so
    // both forms must lead to the same paths.
    AccountsRequest request() const { return {site.base_url() + '/', TOKEN}; }
    AccountsFetchResult fetch_demo() { return fetch_demo_accounts_detailed(request(), clock); }
    // Single quotes in `body` become double quotes before it is served, which keeps the literals
    // readable but means that no body can hold an apostrophe.
    void answer(const QString& path, int status, QByteArray body, int times = 1) {
        site.faults().add(
            "/api/desktop/" + path,
            standin::fault::Answer{{.status = status, .body = body.replace('\'', '"')}}, times);
    }

    FakeClock clock;
    standin::StandIn site{{.token = TOKEN}};
    GatewayUrls gateway{{.public_host = "gw.test", .internal_hosts = {"mv_broker"}}};
};

TEST_F(AccountLists, MovesOnAfterNotFoundAndDropsWhatIsNoAccount) {
    // A failing auth/me does not stop the fetch: its 500 is only recorded beside the list's own
    // outcome.
    answer("auth/me", 500, "");
    answer("demo-accounts", 404, "{'reason_code':'GONE','message':'moved'}");
    // Of the three entries, 7 is no object and the second names no account. The third has an empty
    // `account_no`, so its login 42 takes that place. Hence `api_count` is 3 and
    // `normalized_count` is 1.
    answer("demo_accounts", 200,
           "{'email':'a@b.c','results':{'accounts':[7,{'name':'x'},"
           "{'account_no':'','login':42,'margin':0,'balance':'5000','lever':'1:100'}]}}");

    const AccountsFetchResult result = fetch_demo();
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.endpoint, "api/desktop/demo_accounts/");
    EXPECT_EQ(result.connected_email, "a@b.c");
    EXPECT_EQ(result.auth_status_code, 500);
    ASSERT_EQ(result.attempts.size(), 2);
    EXPECT_THAT(result.attempts[0].toStdString(),
                testing::MatchesRegex("api/desktop/demo-accounts/ -> HTTP 404.* - GONE: moved"));
    EXPECT_EQ(result.attempts[1], "api/desktop/demo_accounts/ -> HTTP 200");
    EXPECT_EQ(result.api_count, 3);
    ASSERT_EQ(result.normalized_count(), 1);
    // The margin of 0 gives way to the balance, whose text '5000' becomes a number. The text
    // '1:100' is not read as a leverage of 100.
    EXPECT_TRUE(has_fields(result.items[0], "{'account_no':'42','display_name':'mVn-Demo-42',"
                                            "'initial_margin':5000,'leverage':0}"));
}

TEST_F(AccountLists, Failures) {
    // A base of "/" and a token of one space both count as missing, and the fetch ends before any
    // request goes out.
    EXPECT_EQ(fetch_demo_accounts_detailed({"/", TOKEN}, clock).error,
              "desktop api base is not configured");
    EXPECT_EQ(fetch_demo_accounts_detailed({site.base_url(), " "}, clock).error,
              "desktop token is missing");
    EXPECT_EQ(site.server().request_count(), 0);

    // A 500 ends the search after one attempt, where a 404 would move on to the next path.
    answer("demo-accounts", 500, "");
    EXPECT_EQ(fetch_demo().attempts.size(), 1);
    answer("demo-accounts", 200, "<html>");
    EXPECT_TRUE(fetch_demo().error.startsWith("invalid json response: "));

    // When no path yields a list, the endpoint stays empty and the error joins the list's failure
    // with the one from auth/me, which often explains it.
    answer("auth/me", 401, "{'error':'expired'}");
    answer("demo-accounts", 404, "");
    const AccountsFetchResult missing = fetch_demo();
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.endpoint, "");
    EXPECT_THAT(missing.error.toStdString(),
                testing::MatchesRegex("HTTP 404.*\\. auth/me: HTTP 401.* - expired"));

    site.faults().add("/api/desktop/demo-accounts", standin::fault::Stall{});
    EXPECT_EQ(fetch_demo_accounts_detailed({site.base_url(), TOKEN, 200ms}, clock).error,
              "timed out");
    // The stall was used up by the fetch before, so this one gets the two accounts.
    EXPECT_EQ(fetch_demo().normalized_count(), 2);
}

TEST_F(AccountLists, NoTextShowsASecret) {
    const auto remote = fetch_remote_accounts_detailed(request(), gateway);
    ASSERT_EQ(remote.normalized_count(), 3); // The third is reached through the gateway.
    // The item keeps its token, which a connection needs; only the preview, meant for display, is
    // masked.
    EXPECT_TRUE(has_fields(remote.items[1], "{'socket_token':'s3cret-token','can_connect':true}"));
    EXPECT_FALSE(remote.response_preview.contains("s3cret"));

    // The body is not valid JSON and its last string has no closing quote, so masking cannot
    // depend on parsing it first.
    answer("remote-accounts", 502,
           "bad header s3cret-token [{'broker_password':'s3cret 1','proxy_token': 's3cret, cut");
    const auto failed = fetch_remote_accounts_detailed(request(), gateway);
    EXPECT_TRUE(failed.error.contains("bad header"));
    EXPECT_FALSE((failed.error + failed.response_preview + failed.attempts[0]).contains("s3cret"));
}

TEST_F(AccountLists, RemoteRecords) {
    // Only the fields listed in `wanted` are compared. An endpoint 'relay:9100' splits into host
    // and port 9100, while an explicit host 'a' wins over 'b:x', whose port is no number and rules
    // out connecting. An internal gateway host is replaced by the public one, and the gateway
    // record without a `broker_code` cannot connect.
    for (const auto& [given, wanted] : std::initializer_list<std::pair<const char*, const char*>>{
             {"{'id':'3','proxy_endpoint':'relay:9100','proxy_token':'t','password':'p',"
              "'broker_password':'p','is_active':null,'extra':1}",
              "{'id':3,'display_name':'Remote-3','proxy_host':'relay','proxy_port':9100,"
              "'ip_address':'relay:9100','connection_token':'t','proxy_token':null,'password':'',"
              "'broker_password':null,'socket_transport':'direct_tcp','can_connect':true,"
              "'is_active':false,'extra':1}"},
             {"{'id':3,'proxy_host':'a','proxy_endpoint':'b:x','login':7,'server_name':'Live'}",
              "{'proxy_endpoint':'a','display_name':'7 / Live','can_connect':false,"
              "'is_active':true}"},
             {"{'id':3,'gateway_url':'mv_broker:8001','login':7}",
              "{'broker_gateway_session_open_url':'https://gw.test:18443/api/v1/sessions/open/',"
              "'socket_transport':'broker_gateway_wss','can_connect':false}"},
             {"{'id':3,'gateway_url':'gw.test','login':7,'broker_code':'b'}",
              "{'can_connect':true}"},
             {"{'id':3,'relay_url':'https://r'}",
              "{'socket_transport':'desktop_http_relay','can_connect':true}"},
         })
        EXPECT_TRUE(
            has_fields(normalize_remote_account(json_literal(given), gateway).value(), wanted));
    // An id given as the text '3' is accepted, but '3.5' is not a whole number and yields no
    // record at all.
    EXPECT_FALSE(normalize_remote_account(json_literal("{'id':'3.5'}"), gateway));
}

} // namespace
} // namespace morvane
