/*
 * Checks how bars are grouped into trading sessions and calendar periods. The tests build
 * half-hour bars from a UTC time, pass them with a configuration to a SessionCalendar, and compare
 * the resulting boxes or separator labels as short texts. Hours are configured in a zone of their
 * own, while the expected spans are written in UTC.
 */
#include "base/core/date_text.h"
#include "base/core/json.h"
#include "chart/overlays/session_policy.h"
#include "support/testing.h"

namespace morvane {
namespace {

using testing::ElementsAre;

// Half-hour bars, each one unit above the last.
Candles half_hours(const QString& first_utc, int count) {
    // The "Z" makes Qt read the text as UTC; without it the bars would depend on the machine's
    // zone.
    const EpochSeconds first =
        QDateTime::fromString(first_utc + "Z", Qt::ISODate).toSecsSinceEpoch();
    Candles bars;
    // Bar i spans i to i + 1, so a box's low and high tell which bars went into it: the first
    // one's number and the last one's plus one.
    for (int i = 0; i < count; ++i)
        bars.push_back({.time = first + i * 1800, .high = i + 1.0, .low = i + 0.0});
    return bars;
}

// Writes a box as name, day, and the times of its first and last bars in UTC, such as "ASIA 04
// 00:00 05:30".
QStringList spans(const SessionsConfig& config, CandleSpan bars) {
    QStringList found;
    for (const SessionBox& box : SessionCalendar(config).boxes(bars)) {
        found.append(box.label.section(' ', 0, 0) + utc_text(box.start_time, " dd HH:mm") +
                     utc_text(box.end_time, " HH:mm"));
    }
    return found;
}

TEST(Sessions, TimesMustBeHoursAndMinutesOfOneDay) {
    EXPECT_EQ(parse_session_time_minutes(" 3:05 "), 185);
    for (const char* text : {"24:00", "09:30:00", "9h30", "", "10:60", "-1:00", "7"})
        EXPECT_EQ(parse_session_time_minutes(text), std::nullopt) << text;
}

TEST(Sessions, HoursAreReadInTheirZoneAndEndBeforeTheirLastMinute) {
    SessionsConfig config{.enabled = true, .sessions_tz = "fixed:+03:30"};
    config.times = SessionTimes::from_json({{"AsiaStart", "03:30"},
                                            {"AsiaEnd", "09:30"},
                                            {"LondonStart", "11:30"},
                                            {"LondonEnd", "18:00"},
                                            {"NyStart", "18:00"},
                                            {"NyEnd", "23:00"}});
    config.colors = SessionColors::from_json({{"ny", {{"color", "blue"}, {"opacity", 0}}}});
    const Candles bars = half_hours("2024-03-03T23:00", 46);
    // At +03:30 the Asian hours 03:30 to 09:30 are 00:00 to 06:00 UTC. The end is exclusive, so
    // the last bar is the one at 05:30. Likewise the 14:30 bar, where London ends and New York
    // starts, belongs to New York alone.
    EXPECT_THAT(spans(config, bars),
                ElementsAre("ASIA 04 00:00 05:30", "LONDON 04 08:00 14:00", "NY 04 14:30 19:00"));

    const auto boxes = SessionCalendar(config).boxes(bars);
    EXPECT_EQ(boxes[0].label, "ASIA 03:30-09:30");
    EXPECT_EQ(std::pair(boxes[0].low, boxes[0].high), std::pair(2.0, 14.0));
    EXPECT_EQ(boxes[0].fill_alpha, 26);
    EXPECT_EQ(boxes[2].color, Qt::blue);
    // An opacity of 0 still leaves a faint fill of 12.
    EXPECT_EQ(boxes[2].fill_alpha, 12);

    // "24:00" does not parse, so London drops out and the other two sessions stay.
    config.times.london.end = "24:00";
    EXPECT_EQ(spans(config, bars).size(), 2);
    config.enabled = false;
    EXPECT_TRUE(spans(config, bars).isEmpty());
}

TEST(Sessions, HoursMayWrapMidnightOrFillTheDay) {
    const Candles bars = half_hours("2024-03-04T06:00", 48);
    EXPECT_THAT(spans({.enabled = true, .times = {.asia = {"22:00", "02:00"}}}, bars),
                ElementsAre("ASIA 04 22:00 01:30"));
    // Equal start and end mean a full day. The bars from 06:00 to 07:30 belong to the session
    // begun the day before, so that box starts at the first bar there is.
    EXPECT_THAT(spans({.enabled = true, .times = {.ny = {"08:00", "08:00"}}}, bars),
                ElementsAre("NY 04 06:00 07:30", "NY 04 08:00 05:30"));
}

TEST(Sessions, FollowSummerTime) {
    const SessionsConfig config{
        .enabled = true, .times = {.london = {"08:00", "09:00"}}, .sessions_tz = "Europe/London"};
    // British clocks go forward on 31 March 2024, so 08:00 in London is 08:00 UTC on the 30th and
    // 07:00 UTC on the 31st.
    EXPECT_THAT(spans(config, half_hours("2024-03-30T00:00", 96)),
                ElementsAre("LONDON 30 08:00 08:30", "LONDON 31 07:00 07:30"));
}

TEST(Sessions, ABoxIsTheSameWhicheverPartOfItIsInSight) {
    const SessionCalendar calendar({.enabled = true, .times = {.ny = {"08:00", "08:00"}}});
    const Candles bars = half_hours("2024-03-04T08:00", 480);
    // A session lasts 48 bars, so bars 240 and 287 are the first and last of the sixth. From
    // either one alone the span must be widened to the whole session, yet not to all ten days.
    for (const std::size_t position : {240U, 287U}) {
        const auto boxes =
            calendar.boxes(with_whole_sessions(bars, CandleSpan(bars).subspan(position, 1)));
        EXPECT_LE(boxes.size(), 4U);
        EXPECT_EQ(
            std::ranges::count_if(
                boxes, [](const SessionBox& box) { return box.low == 240 && box.high == 288; }),
            1);
    }
}

TEST(Separators, MarkTheFirstBarOfEachPeriodInTheCalendarZone) {
    const Candles bars = half_hours("2024-02-28T22:00", 5 * 48);
    const SessionCalendar calendar({.separators = {true, true, true},
                                    .sessions_tz = "fixed:+02:00",
                                    .calendar_tz = "no such zone"});
    const auto labels = [&](Period period) {
        QStringList found;
        for (const std::size_t position : calendar.period_starts(bars, period))
            found.append(calendar.separator_label(bars[position].time, period));
        return found;
    };
    // The unknown calendar zone gives way to the sessions' +02:00, where the bars start at
    // midnight on 29 February. That day has no separator because no bar comes before it.
    EXPECT_THAT(labels(Period::Day),
                ElementsAre("01 Mar 00:00", "02 Mar 00:00", "03 Mar 00:00", "04 Mar 00:00"));
    EXPECT_THAT(labels(Period::Week), ElementsAre("Week 04 Mar"));
    EXPECT_THAT(labels(Period::Month), ElementsAre("Mar 2024"));
    EXPECT_TRUE(SessionCalendar().period_starts(bars, Period::Day).empty());
}

} // namespace
} // namespace morvane
