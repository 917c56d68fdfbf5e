#include "app/bootstrap/ui/sign_in.h"

#include "data/auth/credentials.h"
#include "standin/standin.h"
#include "support/fake_time.h"
#include "support/temporary_store.h"
#include "support/testing.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

namespace morvane {
namespace {

class SignInTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(succeeded(site.start())); }

    void save_token(const QString& token) {
        ASSERT_TRUE(succeeded(save_credentials(store->state(), {token, "main"})));
    }

    // Signs in as a user who does this with the one dialog that may come up.
    std::expected<Site, StartExit> sign_in_with(const std::function<void(QDialog&)>& user) {
        // A real timer, because it has to fire inside the dialog's own event loop while sign_in
        // has not yet returned.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                // Stopped first, so that events handled during the callback cannot call it a
                // second time.
                watch.stop();
                user(*dialog);
            }
        });
        watch.start(1ms);
        return sign_in(store->state(),
                       {{"other", "Other", {}}, {"main", "Main", {site.base_url()}}}, scheduler);
    }

    // What the token dialog says to a user who then cancels it.
    QString problem_shown() {
        // Remains if no dialog comes up, which keeps that case apart from a dialog with an empty
        // status.
        QString problem = "no dialog";
        const auto outcome = sign_in_with([&](QDialog& dialog) {
            problem = dialog.findChild<QLabel*>("status")->text();
            dialog.reject();
        });
        EXPECT_TRUE(!outcome && outcome.error() == StartExit::Cancelled);
        return problem;
    }

    // The scheduler and the store are built on the clock, so it must be declared before them.
    FakeClock clock;
    FakeScheduler scheduler{clock};
    TemporaryStore store{clock};
    standin::StandIn site;
};

TEST_F(SignInTest, AValidSavedTokenAsksNothing) {
    save_token("demo");
    // A dialog would be rejected and the outcome would then be an error, so a good outcome shows
    // that none came up.
    const auto outcome = sign_in_with([](QDialog& dialog) { dialog.reject(); });
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->get_auth_base_url(), site.base_url());
}

TEST_F(SignInTest, NoServerEndsWithTheConnectionError) {
    save_token("demo");
    site.server().shut_down();
    const auto outcome = sign_in_with([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Connection Error");
        // The cast to a reference throws if the dialog is of another kind, such as the one that
        // asks for a token.
        EXPECT_TRUE(dynamic_cast<QMessageBox&>(dialog).text().startsWith(
            "Unable to connect to any server.\n\nPlease"));
        dialog.accept();
    });
    ASSERT_FALSE(outcome);
    // The number itself is checked, not the name, so renumbering the enum fails here.
    EXPECT_EQ(std::to_underlying(outcome.error()), 2);
}

TEST_F(SignInTest, TheDialogSaysWhyItAsksAndTheSavedTokenStays) {
    // An empty token is no failure to explain, so the dialog asks without a message.
    save_token("");
    EXPECT_EQ(problem_shown(), "");

    save_token("revoked");
    EXPECT_EQ(problem_shown(), "The desktop token is not valid.");

    save_token("demo");
    site.faults().add("/api/desktop/auth/me", standin::fault::status(503));
    EXPECT_TRUE(problem_shown().contains("HTTP 503"));
    // A failing server says nothing about the token, so it must survive the cancelled dialog.
    EXPECT_EQ(get_desktop_token(store->state()), "demo");

    store.secrets().set_key(fail("The keyring is locked."));
    EXPECT_TRUE(problem_shown().contains("could not be read"));
}

TEST_F(SignInTest, ATypedTokenSignsIn) {
    save_token("revoked");
    const auto outcome = sign_in_with([](QDialog& dialog) {
        auto* token = dialog.findChild<QLineEdit*>();
        // The "\r" presses Enter, which submits the dialog from within the field.
        QTest::keyClicks(token, "demo\r");
    });
    EXPECT_TRUE(outcome);
    EXPECT_EQ(get_desktop_token(store->state()), "demo");
}

} // namespace
} // namespace morvane
