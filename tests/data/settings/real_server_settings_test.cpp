/*
 * Checks how the real-server line settings are parsed from stored text and written back as text.
 * The fixture gives each test its own temporary store; a test puts raw strings or a whole struct
 * into it and compares what loading then returns.
 */
#include "data/settings/real_server_settings.h"
#include "data/settings/setting_keys.h"
#include "support/fake_time.h"
#include "support/temporary_store.h"
#include "support/testing.h"

namespace morvane {
namespace {

class RealServerSettingsTest : public testing::Test {
protected:
    void store(const char* key, const QString& text) {
        ASSERT_TRUE(store_->state().set_state(key, text));
    }

    FakeClock clock;
    // Built from the clock, so the clock has to stay declared before it.
    TemporaryStore store_{clock};
};

TEST_F(RealServerSettingsTest, GarbageReadsAsTheDefaults) {
    EXPECT_EQ(load_real_server_settings(store_->state()), RealServerSettings{});
    // Case and outer spaces do not matter, so " Off " reads as false. "maybe" is no known word and
    // leaves the flag at its default, as "no colour" leaves #a855f7.
    store(setting::REAL_SERVER_SHOW_ASK_LINE.key, " Off ");
    store(setting::REAL_SERVER_SHOW_BID_LINE.key, "maybe");
    store(setting::REAL_SERVER_ASK_LINE_COLOR.key, "no colour");
    store(setting::REAL_SERVER_BID_LINE_COLOR.key, " #ABCDEF ");
    store(setting::REAL_SERVER_APPLY_BID_LINE_COLOR.key, "Yes");
    const RealServerSettings read = load_real_server_settings(store_->state());
    EXPECT_FALSE(read.show_ask_line);
    EXPECT_TRUE(read.show_bid_line_instead_of_price_line);
    EXPECT_EQ(read.ask_line_color, "#a855f7");
    EXPECT_EQ(read.bid_line_color, "#abcdef");
    EXPECT_TRUE(read.apply_bid_line_color);
}

TEST_F(RealServerSettingsTest, WrittenAsTheyReadBack) {
    const RealServerSettings chosen{false, false, "#112233", "red", true};
    save_real_server_settings(store_->state(), chosen);
    EXPECT_EQ(store_->state().get_state(setting::REAL_SERVER_SHOW_ASK_LINE.key).value(), "0");
    EXPECT_EQ(store_->state().get_state(setting::REAL_SERVER_BID_LINE_COLOR.key).value(),
              "#ff0000");
    // A colour name is stored in its hex form, so "red" comes back as #ff0000 and only this field
    // differs from what was saved.
    RealServerSettings expected = chosen;
    expected.bid_line_color = "#ff0000";
    EXPECT_EQ(load_real_server_settings(store_->state()), expected);
}

} // namespace
} // namespace morvane
