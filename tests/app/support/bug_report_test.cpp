#include "app/support/bug_report.h"
#include "app/support/ui/bug_report_dialog.h"

#include "base/core/json.h"
#include "base/core/workers.h"
#include "data/loading/loading_host.h"
#include "standin/standin.h"
#include "support/testing.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace morvane {
namespace {

TEST(BugReportChecks, count_code_points_of_the_trimmed_text) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x90\x9B");
    EXPECT_EQ(bug_report_refusal({" ", "text"}), "Both title and text are required.");
    EXPECT_EQ(bug_report_refusal({"title", "\n\t"}), "Both title and text are required.");
    EXPECT_FALSE(bug_report_refusal({"t", " " + emoji.repeated(5000) + " "}));
    EXPECT_EQ(bug_report_refusal({"t", QString(5001, 'a')}),
              "Text is too long (max 5000 characters).");
}

TEST(BugReportReply, refuses_only_with_ok_false) {
    struct Row {
        const char* body;
        Result<QString> answer;
    };
    for (const Row& row : std::initializer_list<Row>{
             {R"({"ok": true, "id": 42})", QString("Bug report submitted. ID: 42")},
             {R"({"ok": false, "error": "Too many reports"})", fail("Too many reports")},
             {R"({"ok": false})", fail("Server rejected the request")},
             {R"({"ok": "false"})", QString("Bug report submitted successfully.")},
             {"<html>thanks</html>", QString("Bug report submitted successfully.")},
             {"", QString("Bug report submitted successfully.")},
             {"{\"id\": \"4\xc3"
              "2\"}",
              QString("Bug report submitted. ID: 42")},
         }) {
        EXPECT_EQ(read_bug_report_reply(row.body), row.answer) << row.body;
    }
}

class Prompts final : public UserPrompts {
public:
    bool confirm(const QString&, const QString&) override { return true; }
    void warn(const QString& title, const QString& text) override { shown << title + ": " + text; }
    void inform(const QString& title, const QString& text) override { warn(title, text); }
    QStringList shown;
};

class BugReportSend : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(_site.start()); }
    standin::StandIn _site;
    Workers _workers;
    Prompts _prompts;
};

TEST_F(BugReportSend, travels_as_utf8_with_the_token) {
    const QString title = QString::fromUtf8("Graphique gel\xC3\xA9");
    const auto sent = send_bug_report(_site.base_url() + "/", _site.token(), {title, " details "});
    ASSERT_TRUE(succeeded(sent));
    EXPECT_EQ(*sent, "Bug report submitted. ID: 1");
    ASSERT_EQ(_site.support().bug_reports().size(), 1u);
    const auto& report = _site.support().bug_reports().front();
    EXPECT_EQ(report.title, title);
    EXPECT_EQ(report.text, "details");
    EXPECT_EQ(header_value(report.headers, "User-Agent"), "Morvane-Zell-BugReport");

    _site.faults().add("/api/public/bug-report/", standin::fault::status(500));
    EXPECT_EQ(send_bug_report(_site.base_url(), _site.token(), {"t", "x"}).error().message,
              "HTTP 500 Internal Server Error");
    EXPECT_EQ(send_bug_report("", _site.token(), {"t", "x"}).error().message,
              "Auth server URL is not configured");
}

TEST_F(BugReportSend, the_dialog_keeps_the_report_after_a_refusal_and_closes_after_delivery) {
    BugReportDialog dialog(_site.base_url(), _site.token(), _prompts, _workers);
    auto* title = dialog.findChild<QLineEdit*>();
    auto* text = dialog.findChild<QPlainTextEdit*>();
    QPushButton* send = nullptr;
    for (auto* button : dialog.findChildren<QPushButton*>())
        send = button->text() == "Send" ? button : send;
    ASSERT_TRUE(title && text && send);

    send->click();
    EXPECT_EQ(_prompts.shown, QStringList{"Bug Report: Both title and text are required."});

    title->setText("Frozen chart");
    text->setPlainText("It froze.");
    _site.support().set_bug_report_reply(
        standin::json_response({{"ok", false}, {"error", "Try later"}}));
    send->click();
    EXPECT_FALSE(send->isEnabled());
    ASSERT_TRUE(wait_until([&] { return send->isEnabled(); }));
    EXPECT_EQ(_prompts.shown.last(), "Bug Report: Try later");
    EXPECT_EQ(title->text(), "Frozen chart");

    _site.support().set_bug_report_reply(std::nullopt);
    send->click();
    ASSERT_TRUE(wait_until([&] { return dialog.result() == QDialog::Accepted; }));
    EXPECT_EQ(_prompts.shown.last(), "Bug Report: Bug report submitted. ID: 2");
}

} // namespace
} // namespace morvane
