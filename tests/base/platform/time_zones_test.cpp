/*
 * Checks how zone text becomes a zone id and how an instant then reads in that zone. The spellings
 * go through resolve_zone_id. local_text turns the result of datetime_for_zone_id into ISO text,
 * so one string comparison covers date, time and offset.
 */
#include "base/platform/time_zones.h"
#include "support/testing.h"

namespace morvane {
namespace {

constexpr EpochSeconds JANUARY_NOON = 1'705'320'000; // 2024-01-15 12:00 UTC
constexpr EpochSeconds JULY_NOON = 1'721'044'800;    // 2024-07-15 12:00 UTC

QString local_text(EpochSeconds time, const QString& zone) {
    const std::optional<QDateTime> local = datetime_for_zone_id(time, zone);
    return local ? local->toString(Qt::ISODate) : "nothing";
}

TEST(TimeZones, EverySpellingResolvesToItsId) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "system"},
        {" System Local ", "system"},
        {"DEFAULT", "system"},
        {"z", "UTC"},
        {"Gmt", "UTC"},
        {"+3:30", "fixed:+03:30"},
        {"+330", "fixed:+03:30"},
        {"UTC-0500", "fixed:-05:00"},
        {"utc + 2", "fixed:+02:00"},
        {"FIXED:-00:45", "fixed:-00:45"},
        {"-0", "fixed:+00:00"},
        {"Asia/Tehran (utc+03:30)", "Asia/Tehran"},
        {"Etc/GMT+3", "Etc/GMT+3"},
    };
    for (const auto& [text, id] : cases) {
        const ResolvedZone resolved = resolve_zone_id(text);
        EXPECT_EQ(resolved.id, id) << text;
        EXPECT_TRUE(resolved.valid()) << text;
    }
}

TEST(TimeZones, AnUnknownZoneIsNotMistakenForLocalTime) {
    // These fall back to the id "system" just as blank text does, so valid() is what tells an
    // unknown zone from a wish for local time.
    for (const char* text :
         {"Mars/Olympus", "+99", "3:30", "EURUSD", "ABC5", "../zoneinfo/Asia/Tokyo"}) {
        EXPECT_EQ(resolve_zone_id(text).id, "system") << text;
        EXPECT_FALSE(resolve_zone_id(text).valid()) << text;
        EXPECT_EQ(local_text(JULY_NOON, text), "nothing") << text;
    }
}

TEST(TimeZones, AnInstantTakesTheOffsetOfItsSeason) {
    EXPECT_EQ(local_text(JANUARY_NOON, "America/New_York"), "2024-01-15T07:00:00-05:00");
    EXPECT_EQ(local_text(JULY_NOON, "America/New_York"), "2024-07-15T08:00:00-04:00");
    EXPECT_EQ(local_text(JULY_NOON, "fixed:-03:30"), "2024-07-15T08:30:00-03:30");
    // Milliseconds taken for seconds land some 54,000 years ahead, and give no date instead of a
    // wrong one.
    EXPECT_EQ(local_text(JULY_NOON * 1000, "utc"), "nothing");
}

} // namespace
} // namespace morvane
