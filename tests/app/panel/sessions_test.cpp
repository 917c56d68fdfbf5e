/*
 * Checks where the charts' session times come from: built-in values, the server's answer, the
 * cache file or the user's own settings. Switching the sessions on makes the shared source fetch
 * if its times have expired. An answer reaches the charts first, and the file writer then stores
 * it on its own thread. Tests therefore wait for the fetch before they look at a chart, and for
 * the writer before they read a file.
 */
#include "app/panel/panel_sessions.h"
#include "app/panel/session_times.h"
#include "base/core/json.h"
#include "base/platform/data_folder.h"
#include "panel_fixture.h"
#include "standin/server.h"
#include "support/disk_syncs.h"

#include <QFile>

#include <latch>
#include <memory>

namespace morvane {
namespace {

using namespace standin;

class SessionsTest : public PanelFixture {
protected:
    void SetUp() override {
        // Files outlive a test; a cache left by an earlier one would make the first fetch
        // unnecessary.
        QFile::remove(cache_path);
        QFile::remove(settings_path);
        server.route("GET", "/api/session-settings", Access::Public, [this](const Request&) {
            ++requests;
            return answer;
        });
        ASSERT_TRUE(server.listen());
        session_times.set_api_base_url(server.base_url() + "/api/");
        QObject::connect(&session_times, &SessionTimesSource::session_times_updated,
                         [this] { ++updates; });
    }

    const SessionTimes& shown() { return panel.sessions().config().times; }

    // Returns at once when no fetch is running, so it also serves where the cached times are still
    // good.
    void await_answer() {
        ASSERT_TRUE(wait_until([&] { return !session_times.is_fetching(); }));
    }

    // Setting the switch again while it is on still checks the expiry, which lets a test call this
    // repeatedly.
    void switch_on_and_wait() {
        panel.sessions().set_switch(SessionSwitch::Sessions, true);
        await_answer();
    }

    const QString cache_path = data_path("session_times_cache.json");
    const QString settings_path = data_path("sessions_settings.json");
    const SessionTimes served{.asia = {.start = "02:00"}, .ny = {.end = "22:00"}};
    // The times under "session_setting" win over those under "times". Names match despite capitals
    // and a leading blank, and the numeric id is ignored.
    Response answer{.body = R"({"times": {"AsiaStart": "09:09"}, "session_setting":
        {"asia_start_time": "02:00", " NewYork_End_Time": "22:00", "id": 7}})"};
    int requests = 0;
    int updates = 0;
    // Last, so that it is destroyed before the answer and the counter that its handler uses.
    Server server{"token"};
};

TEST_F(SessionsTest, AllChartsShareOneFetchAndShowTheBuiltInTimesMeanwhile) {
    ASSERT_TRUE(write_file(settings_path, R"({"colors": {"ny": 1}, "times": {}})"));
    PanelSessions other(session_times);
    click("Sessions");
    // The switch belongs to one chart, while the times are shared.
    EXPECT_FALSE(other.config().enabled);
    other.set_switch(SessionSwitch::Sessions, true);
    EXPECT_EQ(shown(), default_session_times());

    // The disk is slow: the writer is held until the charts have the answer.
    const auto disk = std::make_shared<std::latch>(1);
    // The task holds its own share of the latch, which therefore lives as long as either side
    // needs it.
    settings_writer.run([disk] { disk->wait(); });
    const int syncs = disk_syncs_on_this_thread();
    await_answer();
    // The cache and the user's settings are written on the writer's thread.
    EXPECT_EQ(disk_syncs_on_this_thread(), syncs);
    EXPECT_FALSE(QFile::exists(cache_path));
    EXPECT_EQ(shown(), served);
    EXPECT_EQ(other.config().times, served);
    PanelSessions later(session_times);
    later.set_switch(SessionSwitch::Sessions, true);
    EXPECT_EQ(later.config().times, served);
    EXPECT_FALSE(session_times.is_fetching()) << "the answer counts before the cache is written";
    // Has to come before wait(), which would otherwise never return, as the writer is stuck in the
    // task above.
    disk->count_down();
    settings_writer.wait();
    EXPECT_EQ(load_session_times_cache().times, served);
    EXPECT_EQ(requests, 1);
    // The write adds only the two times the server gave and keeps the user's colours.
    EXPECT_EQ(json_text(*parse_json(*read_file(settings_path))),
              R"({"colors":{"ny":1},"times":{"AsiaStart":"02:00","NyEnd":"22:00"}})");
}

TEST_F(SessionsTest, TheCacheHoldsUntilOneInTheMorning) {
    switch_on_and_wait();
    const QDate today = QDateTime::fromSecsSinceEpoch(clock.now()).date();
    // A QDateTime built without a zone is in local time, so the cache expires at one o'clock local
    // time on the next day.
    const EpochSeconds expiry = QDateTime(today.addDays(1), QTime(1, 0)).toSecsSinceEpoch();
    clock.set_now(expiry - 1);
    switch_on_and_wait();
    EXPECT_EQ(requests, 1);
    clock.set_now(expiry);
    switch_on_and_wait();
    EXPECT_EQ(requests, 2);
}

TEST_F(SessionsTest, ABadAnswerLeavesTheExpiredTimesInPlace) {
    switch_on_and_wait();
    // The cache is written after the answer has arrived, so reading it now needs the writer to be
    // done.
    settings_writer.wait();
    const QByteArray cache = *read_file(cache_path);
    clock.advance(48h);
    // In turn a failed status with a usable body, an object without times, an array, and text that
    // is not JSON.
    for (const Response& bad : {Response{.status = 500, .body = R"({"AsiaStart": "01:00"})"},
                                Response{.body = R"({"data": {"detail": "closed"}})"},
                                Response{.body = "[1]"}, Response{.body = "<html>"}}) {
        answer = bad;
        switch_on_and_wait();
        EXPECT_EQ(shown(), served);
    }
    // One good fetch and four bad ones: a bad answer does not renew the expiry, so each switch
    // asks again.
    EXPECT_EQ(requests, 5);
    EXPECT_EQ(updates, 1);
    settings_writer.wait();
    EXPECT_EQ(*read_file(cache_path), cache);
}

TEST_F(SessionsTest, TheUsersOwnHoursAreNeverReplaced) {
    click("Sessions");
    // Applied while the fetch is under way: the answer still arrives, but is neither shown nor
    // announced.
    panel.sessions().apply_sessions_settings({{"auto", false}, {"times", {{"AsiaEnd", "05:00"}}}});
    await_answer();
    switch_on_and_wait();
    EXPECT_EQ(shown(), (SessionTimes{.asia = {.end = "05:00"}}));
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(updates, 0);

    const QByteArray manual = R"({"auto": false})";
    ASSERT_TRUE(write_file(settings_path, manual));
    // Succeeds without touching the file, down to its spacing, because "auto" is false.
    ASSERT_TRUE(update_sessions_settings_json(served));
    EXPECT_EQ(*read_file(settings_path), manual);
}

TEST_F(SessionsTest, SettingsLeaveTheSwitchesAndWhatTheyDoNotName) {
    PanelSessions& sessions = panel.sessions();
    sessions.set_switch(SessionSwitch::WeekSeparators, true);
    EXPECT_TRUE(button("Week").isChecked());
    click("Day");
    sessions.apply_sessions_settings({{"base_tz", "UTC"}, {"times", {{"NyStart", "13:00"}}}});
    // The empty object names no time, so the start set just before stays at 13:00.
    sessions.apply_sessions_settings({{"show_times", false}, {"times", Json::object()}});

    EXPECT_EQ(sessions.config(), (SessionsConfig{.separators = {.day = true, .week = true},
                                                 .times = {.ny = {.start = "13:00"}},
                                                 .show_times = false,
                                                 .sessions_tz = "UTC"}));
}

} // namespace
} // namespace morvane
