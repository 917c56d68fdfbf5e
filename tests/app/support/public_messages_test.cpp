#include "app/support/public_messages.h"
#include "app/support/ui/public_messages_check.h"

#include "base/core/clock.h"
#include "base/core/json.h"
#include "base/core/workers.h"
#include "standin/standin.h"
#include "support/json_literal.h"
#include "support/testing.h"

#include <QElapsedTimer>
#include <QSignalSpy>

namespace morvane {
namespace {

Json json(const char* text) {
    return parse_json(text).value();
}

const QDateTime NOW = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);

TEST(PublicMessageList, is_found_under_any_of_its_keys) {
    struct Row {
        const char* reply;
        std::size_t count;
    };
    for (const Row& row : std::initializer_list<Row>{
             {R"([{"text": "a"}])", 1},
             {R"({"results": [{"text": "a"}, {"text": "b"}]})", 2},
             {R"({"results": {"items": [{"text": "a"}]}})", 1},
             {R"({"data": [{"text": "a"}]})", 1},
             {R"({"other": [{"text": "a"}]})", 0},
             {R"("text")", 0},
         }) {
        EXPECT_EQ(public_message_list(json(row.reply)).size(), row.count) << row.reply;
    }
}

TEST(PublicMessagesBanner, shows_the_current_messages_once_each) {
    struct Row {
        const char* messages;
        QString banner;
    };
    for (
        const Row& row : std::initializer_list<Row>{
            {R"([{"id": 1, "text": " "}, {"id": 1, "text": "later"}, {"pk": 2, "text": "kept"}])",
             "kept"},
            {R"([{"text": "today", "expire_date": "2024-05-01"},
                  {"text": "gone", "expire_date": "2024-04-30"},
                  {"text": "zulu", "expires_at": "2024-05-01T11:59:59Z"},
                  {"text": "offset", "expires_at": "2024-05-01T12:30:00+01:00"},
                  {"text": "no zone", "expire_at": "2024-05-01T12:00:01"},
                  {"text": "soon", "expire_date": "soon"}, 7])",
             "today | no zone | soon"},
            {R"([{"text": "<b>bold</b>"}, {"message": "fish & chips"}])",
             R"(<b>bold</b> <span style="color:#ffffff;"> | </span> fish &amp; chips)"},
            {R"([{"text": "see https://a.test/x?q=\"1\"."}, {"title": "more"}])",
             R"(see <a href="https://a.test/x?q=&quot;1&quot;.">https://a.test/x?q="1".</a> | more)"},
            {R"([{"text": "a < b and c > d"}, {"text": "x&y"}])",
             R"(a < b and c > d <span style="color:#ffffff;"> | </span> x&amp;y)"},
            {R"([{"text": "1 < 2"}])", "1 &lt; 2"},
            {R"([{"text": " ", "message": "behind a blank text"}, {"message": "shown"}])", "shown"},
            {R"([])", ""},
        }) {
        EXPECT_EQ(public_messages_banner(json(row.messages), NOW), row.banner) << row.messages;
    }
}

class PublicMessagesFetch : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(_site.start()); }

    standin::StandIn _site;
    Workers _workers;
};

TEST_F(PublicMessagesFetch, asks_the_older_path_when_the_first_is_missing) {
    _site.support().set_public_messages(json(R"([{"id": 3, "text": "Maintenance at noon"}])"));
    _site.faults().add("/api/desktop/public-messages/", standin::fault::status(404));
    const auto messages =
        fetch_public_messages(public_messages_url(_site.base_url()), _site.token());
    ASSERT_TRUE(succeeded(messages));
    EXPECT_EQ(messages->size(), 1u);
    EXPECT_EQ(_site.server().request_count("/sa/api/public-messages/"), 1);

    _site.faults().add("/api/desktop/public-messages/", standin::fault::status(404));
    _site.faults().add("/sa/api/public-messages/",
                       standin::fault::Answer{{.status = 500, .body = QByteArray(400, 'x')}});
    const auto failed = fetch_public_messages(public_messages_url(_site.base_url()), _site.token());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "HTTP 500: " + QString(200, 'x'));
}

TEST_F(PublicMessagesFetch, the_banner_follows_each_reply_and_hides_without_a_token) {
    QString token = _site.token();
    SystemClock clock;
    PublicMessagesCheck check(_site.base_url(), [&token] { return token; }, _workers, clock);
    QSignalSpy banner(&check, &PublicMessagesCheck::banner_changed);
    _site.support().set_public_messages(json(R"([{"id": 1, "text": "Hello"}])"));
    check.check_public_messages();
    check.check_public_messages(); // dropped while the first runs
    ASSERT_TRUE(wait_until([&] { return !banner.isEmpty(); }));
    EXPECT_EQ(banner.takeFirst().first().toString(), "Hello");
    EXPECT_EQ(_site.server().request_count("/api/desktop/public-messages/"), 1);

    _site.support().set_public_messages_reply("not json");
    check.check_public_messages();
    ASSERT_TRUE(wait_until([&] { return _workers.is_idle(); }));
    EXPECT_TRUE(banner.isEmpty()); // a failure keeps what is shown

    token.clear();
    check.check_public_messages();
    ASSERT_EQ(banner.size(), 1);
    EXPECT_EQ(banner.first().first().toString(), "");
    EXPECT_EQ(_site.server().request_count("/api/desktop/public-messages/"), 2);
}

TEST_F(PublicMessagesFetch, a_stalled_fetch_ends_within_its_time_out_and_the_next_one_runs) {
    SystemClock clock;
    PublicMessagesCheck check(_site.base_url(), [this] { return _site.token(); }, _workers, clock);
    QSignalSpy banner(&check, &PublicMessagesCheck::banner_changed);
    _site.support().set_public_messages(json(R"([{"text": "Hello"}])"));
    _site.faults().add("/api/desktop/public-messages/", standin::fault::Stall{});
    QElapsedTimer waited;
    waited.start();
    check.check_public_messages();
    ASSERT_TRUE(wait_until([&] { return _workers.is_idle(); }, 8s));
    EXPECT_LT(waited.elapsed(), 7000);
    EXPECT_TRUE(banner.isEmpty());

    _site.faults().clear();
    check.check_public_messages();
    ASSERT_TRUE(wait_until([&] { return !banner.isEmpty(); }));
    EXPECT_EQ(banner.first().first().toString(), "Hello");
}

} // namespace
} // namespace morvane
