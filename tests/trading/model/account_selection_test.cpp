/*
 * Checks how stored account text becomes a kind, a normal key and a legacy flag, which of these
 * selections yield a monitor key, and how session text is split into a session and its token.
 */
#include "support/testing.h"
#include "trading/model/account_selection.h"
#include "trading/model/trade_session.h"

namespace morvane {
namespace {

TEST(AccountSelection, EveryStoredTextHasANormalForm) {
    using enum TradeAccountKind;
    // Prefixes match in any case, while a demo name keeps its own case and inner space. A remote
    // number is cut to a whole one, so 012.5 gives 12; a bare number such as 4.2e1 is read as
    // remote 42 and marked legacy. A demo prefix with nothing after it keeps the Demo kind but
    // takes the data-only key.
    const struct {
        const char* stored;
        TradeAccountKind kind;
        const char* key;
        bool legacy;
    } cases[] = {
        {" ", DataOnly, "morvane:data-only", false},
        {"Morvane:Data-Only", DataOnly, "morvane:data-only", false},
        {"MORVANE", DataOnly, "morvane:data-only", true},
        {"MORVANE:REMOTE:012.5", Remote, "morvane:remote:12", false},
        {"morvane:remote:-3", DataOnly, "morvane:data-only", true},
        {"Morvane:Demo: Ab 7 ", Demo, "morvane:demo:Ab 7", false},
        {"morvane:demo:", Demo, "morvane:data-only", false},
        {"broker:local:5", Broker, "broker:local:5", false},
        {"broker:local:", DataOnly, "morvane:data-only", true},
        {"tarnix:not-implemented", TarnixPlaceholder, "tarnix:not-implemented", false},
        {"tarnix:9", TarnixPlaceholder, "tarnix:not-implemented", true},
        {"4.2e1", Remote, "morvane:remote:42", true},
        {"inf", DataOnly, "morvane:data-only", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const SelectedTradeAccount selection = parse_selected_trade_account_state(c.stored);
        EXPECT_EQ(selection.kind, c.kind);
        EXPECT_EQ(selection.key, c.key);
        EXPECT_EQ(selection.legacy, c.legacy);
    }
}

TEST(AccountSelection, OnlyAnAccountThatCanTradeHasAMonitorKey) {
    // The monitor key is the normal key behind "trade-account:"; a data-only or placeholder
    // selection has none.
    EXPECT_EQ(parse_selected_trade_account_state("morvane:demo:7").monitor_account_key(),
              "trade-account:morvane:demo:7");
    EXPECT_FALSE(parse_selected_trade_account_state("").monitor_account_key());
    EXPECT_FALSE(parse_selected_trade_account_state("tarnix:x").monitor_account_key());
}

TEST(TradeSession, OnlyARelaySessionIsSplitFromItsToken) {
    // The split is at the first "::" and both halves are trimmed, so a later "::" stays in the
    // token.
    const SessionAuth relay = split_proxy_session_auth(" s1 :: a::b ");
    EXPECT_EQ(relay.session, "s1");
    EXPECT_EQ(relay.token, "a::b");
    // A demo session is left whole although it holds "::", since that text belongs to the account
    // number.
    EXPECT_EQ(split_proxy_session_auth("DEMO:7::x").token, "");
    EXPECT_EQ(parse_demo_account_no(" DEMO: 7::x "), "7::x");
    EXPECT_EQ(parse_demo_account_no("broker-gateway:7"), "");
    EXPECT_FALSE(is_broker_gateway_session("Broker-Gateway:7"));
}

} // namespace
} // namespace morvane
