#include "data/auth/regions.h"
#include "data/auth/site_probe.h"
#include "data/auth/token_verification.h"
#include "standin/standin.h"
#include "support/sandbox.h"
#include "support/testing.h"

namespace morvane {
namespace {

using namespace standin;

TEST(Regions, KeepOnlyUsableEntriesAndFallBackToTheFirst) {
    // Two of the four entries survive; the one without an id and the bare string are dropped. In
    // "eu" the trailing slash is cut, and the address without a scheme and the number are skipped.
    const auto regions = parse_regions(R"({"regions": [
        {"id": "eu", "candidates": ["https://a.example/", "a.example", 7, "https://b.example"]},
        {"name": "no id"}, "text", {"id": "us", "name": "America"}]})");

    ASSERT_TRUE(succeeded(regions));
    ASSERT_EQ(regions->size(), 2);
    EXPECT_EQ(region_or_default(*regions, "us").name, "America");
    EXPECT_EQ(region_or_default(*regions, "gone").candidates,
              QStringList({"https://a.example", "https://b.example"}));
    for (const char* broken : {"", "[]", R"({"regions": [{}]})"})
        EXPECT_FALSE(parse_regions(broken)) << broken;
}

TEST(Regions, TheOverrideWinsOverThePackagedFile) {
    EXPECT_EQ(load_regions().front().candidates, QStringList("http://127.0.0.1:8000"));
    const ScopedEnvironment site("MORVANE_SITE_BASE_OVERRIDE", " https://site.example/ ");
    EXPECT_EQ(load_regions().front().candidates, QStringList("https://site.example"));
}

TEST(SiteProbe, KeepsTheFirstCandidateThatAnswers) {
    StandIn gone, stalling, failing, good, spare;
    QStringList candidates;
    for (StandIn* site : {&gone, &stalling, &failing, &good, &spare}) {
        ASSERT_TRUE(succeeded(site->start()));
        candidates << site->base_url();
    }
    // Each site before the good one fails in its own way: refused, silent, server error. A 404
    // still counts as an answer, while a 503 does not. The 500 ms limit ends the wait for the
    // silent one.
    gone.server().shut_down();
    stalling.faults().add("/", fault::Stall{});
    failing.faults().add("/", fault::status(503));
    good.faults().add("/", fault::status(404));

    const auto site = probe_candidates(candidates, {}, 500ms);

    ASSERT_TRUE(succeeded(site));
    EXPECT_EQ(site->get_auth_base_url(), good.base_url());
    EXPECT_EQ(spare.server().request_count(), 0);
    EXPECT_EQ(probe_candidates({gone.base_url()}).error().code, "NETWORK_REFUSED");
}

TEST(TokenVerification, TellsABadTokenFromABadServer) {
    StandIn standin;
    ASSERT_TRUE(succeeded(standin.start()));
    const auto body = [](const char* text) { return fault::Answer{{.body = text}}; };
    // An empty code stands for an accepted token. White space around a token is trimmed, but a
    // line break inside makes it invalid. A reply that is not a JSON object is blamed on the
    // server, so a sign-in page does not condemn a good token.
    const struct {
        QString token;
        std::optional<Fault> fault;
        QString code;
    } cases[] = {
        {" demo\n", {}, ""},
        {"demo", body(R"({"user": {"email": "a@b"}})"), ""},
        {" ", {}, "TOKEN_MISSING"},
        {"wrong", {}, "TOKEN_INVALID"},
        {"demo\r\nX-Other: 1", {}, "TOKEN_INVALID"},
        {"demo", fault::status(403), "TOKEN_INVALID"},
        {"demo", body(R"({"ok": false, "user": {"email": "a@b"}})"), "TOKEN_INVALID"},
        {"demo", body("<html>Welcome to our Wi-Fi</html>"), "BAD_RESPONSE"},
        {"demo", body("[true]"), "BAD_RESPONSE"},
        {"demo", fault::status(500), "SERVER_ERROR"},
        {"demo", fault::CutBody{}, "NETWORK_RESET"},
        {"demo", fault::Stall{}, "NETWORK_TIMEOUT"},
    };
    for (const auto& [token, fault, code] : cases) {
        // Nothing is cleared between cases, so the request of a case has to use up its own fault.
        // Otherwise "wrong", which has none, would get the accepting answer scripted two cases
        // earlier.
        if (fault)
            standin.faults().add("/", *fault);
        const VerifyResult result = verify_desktop_token(Site(standin.base_url()), token, {}, 1s);
        EXPECT_EQ(result ? QString() : result.error().code, code);
    }
}

} // namespace
} // namespace morvane
