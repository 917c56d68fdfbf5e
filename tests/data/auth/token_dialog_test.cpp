#include "data/auth/ui/token_dialog.h"

#include "base/net/http_client.h"
#include "base/net/url.h"
#include "standin/standin.h"
#include "support/fake_time.h"
#include "support/temporary_store.h"
#include "support/testing.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace morvane {
namespace {

using Context = TokenDialog::Context;

class TokenDialogTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(succeeded(europe.start()));
        ASSERT_TRUE(succeeded(asia.start()));
        // As an older version left it: in the clear.
        ASSERT_TRUE(succeeded(store->state().set_state("general.desktop_token", " eu-token ")));
    }

    void open(Context context) {
        const Regions regions{{"eu", "Europe", {europe.base_url()}},
                              {"asia", "Asia", {asia.base_url()}}};
        dialog.emplace(store->state(), regions, scheduler, context,
                       TokenDialog::Reveal::WithEyeToggle);
        dialog->show();
    }

    QLineEdit& token_field() { return *dialog->findChild<QLineEdit*>(); }
    QString status() { return dialog->findChild<QLabel*>("status")->text(); }

    void submit(const QString& region, const QString& token) {
        dialog->findChild<QComboBox*>()->setCurrentText(region);
        token_field().setText(token);
        QTest::keyClick(&token_field(), Qt::Key_Return);
    }

    // Relies on submit() putting up "Verifying..." at once; with an older text still showing, the
    // wait would end before the verdict. A timeout fails the test but leaves only this helper, so
    // the caller runs on.
    void await_verdict() {
        ASSERT_TRUE(
            wait_until([this] { return !dialog->isVisible() || status() != "Verifying..."; }));
    }

    // The order matters: the scheduler and the store are built on the clock, and the dialog comes
    // last so that it is destroyed before the store and the scheduler it was given.
    FakeClock clock;
    FakeScheduler scheduler{clock};
    TemporaryStore store{clock};
    standin::StandIn europe{{.token = "eu-token"}};
    standin::StandIn asia{{.token = "asia-token"}};
    std::optional<TokenDialog> dialog;
};

TEST_F(TokenDialogTest, AChangeIsSavedProtectedAndAnnouncesTheRestart) {
    open(Context::Settings);
    submit("Asia", " asia-token ");
    await_verdict();

    EXPECT_EQ(status(), "Saved. Morvane will restart to apply authentication changes.");
    // Nothing closes at 899 ms and the next millisecond does it, which pins the pause at 900 ms.
    scheduler.advance(899ms);
    EXPECT_TRUE(dialog->isVisible());
    scheduler.advance(1ms);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(dialog->result_value()->changed);
    EXPECT_EQ(dialog->result_value()->site.get_auth_base_url(), asia.base_url());
    EXPECT_EQ(get_region(store->state()), "asia");
    EXPECT_EQ(get_desktop_token(store->state()), "asia-token");
    // The getter above returns the token, yet the raw value does not contain it, so it is no
    // longer kept in the clear.
    EXPECT_FALSE(store->state().get_state("general.desktop_token")->contains("asia-token"));
}

TEST_F(TokenDialogTest, EscapeCannotHideAChangeThatWasSaved) {
    open(Context::Settings);
    submit("Asia", "asia-token");
    await_verdict();
    // Escape comes before the pause is over, when the token is already stored. A rejected result
    // would leave the caller unaware of the change.
    QTest::keyClick(&*dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(TokenDialogTest, TheSavedTokenIsMaskedAndAcceptedAsUnchanged) {
    open(Context::Settings);
    EXPECT_FALSE(token_field().displayText().contains("eu-token"));
    token_field().actions().first()->trigger();
    EXPECT_EQ(token_field().displayText(), "eu-token");

    // Sends back what the field already holds. The scheduler is not advanced, so an unchanged
    // token closes the dialog without the restart pause.
    submit("Europe", token_field().text());
    await_verdict();

    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->result_value()->changed);
}

TEST_F(TokenDialogTest, NoFailureTouchesTheSavedToken) {
    open(Context::Startup);
    const auto expect_refusal = [this](const QString& token, const QString& words) {
        submit("Asia", token);
        await_verdict();
        EXPECT_TRUE(status().contains(words)) << status().toStdString();
        EXPECT_TRUE(dialog->isVisible() && token_field().isEnabled());
        EXPECT_FALSE(dialog->result_value());
        EXPECT_EQ(get_desktop_token(store->state()), "eu-token");
        EXPECT_EQ(get_region(store->state()), "");
    };

    // Three causes in turn on one open dialog: Asia refuses Europe's token, then accepts its own
    // but the keyring will not store it, then no longer listens.
    expect_refusal("eu-token", "not valid");
    store.secrets().set_key(fail("The keyring is locked."));
    expect_refusal("asia-token", "could not be saved");
    asia.server().shut_down();
    expect_refusal("asia-token", "connection refused");
}

TEST_F(TokenDialogTest, CancellingDropsAVerificationUnderWay) {
    open(Context::Startup);
    asia.faults().add("/api/desktop/auth/me", standin::fault::Delay{50ms});
    submit("Asia", "asia-token");
    // Cancelling has to fall between the request and its answer, so the request must have reached
    // the server first.
    ASSERT_TRUE(wait_until([this] { return asia.server().request_count("/api/desktop") == 1; }));

    dialog->reject();
    asia.faults().add("/", standin::fault::Delay{100ms});
    // This reply takes 100 ms against 50 ms for the verdict, so by now a dialog that still acted
    // on the verdict would have done so.
    ASSERT_TRUE(http_call({.url = join_url(asia.base_url(), "later-than-the-verdict")}));

    EXPECT_FALSE(dialog->result_value());
    EXPECT_EQ(get_desktop_token(store->state()), "eu-token");
}

} // namespace
} // namespace morvane
