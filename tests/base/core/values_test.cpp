/*
 * Pins down the value helpers: rounding and number texts, the sorted window, times, texts and
 * JSON. Where exact results matter, a plain but slower way of getting the answer serves as the
 * reference: formatted text for rounding, a sorted vector for the window, Qt's locale for times
 * and the library's parser for JSON. Random inputs come from generators with fixed seeds, so a
 * failure comes back on the next run. Doubles are compared by their bits where the sign of a zero
 * counts.
 */
#include "base/core/date_text.h"
#include "base/core/json.h"
#include "base/core/numbers.h"
#include "base/core/sorted_window.h"
#include "base/core/text.h"
#include "support/testing.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QTimeZone>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <deque>
#include <limits>
#include <random>
#include <vector>

namespace morvane {
namespace {

TEST(Numbers, RoundHalfToEvenOnTheBinaryValue) {
    EXPECT_EQ(round_to_int(2.5), 2);
    EXPECT_EQ(round_to_int(-3.5), -4);
    // A double holds 0.125 and 0.375 exactly, so these are true ties and go to the even digit:
    // 0.12 and 0.38. The nearest double to 2.675 lies slightly below it, so it is no tie and goes
    // down to 2.67.
    EXPECT_EQ(round_to(0.125, 2), 0.12);
    EXPECT_EQ(round_to(0.375, 2), 0.38);
    EXPECT_EQ(round_to(2.675, 2), 2.67);
    EXPECT_EQ(fixed_text(0.125, 2), "0.12");
    EXPECT_EQ(fixed_text(2.5, 0), "2");
    EXPECT_EQ(fixed_text(2.675, 2), "2.67");
    // The sign survives even when every digit shown is zero.
    EXPECT_EQ(fixed_text(-0.001, 2), "-0.00");
    EXPECT_EQ(fixed_text(1e20, 1), "100000000000000000000.0");
    // 301 digits before the point, the point itself and two decimals make 304, so no fixed buffer
    // of modest size would do.
    EXPECT_EQ(fixed_text(1e300, 2).size(), 304);
    EXPECT_EQ(signed_text(0, 2), "+0.00");
    EXPECT_EQ(signed_text(-4, 2), "-4.00");
    EXPECT_EQ(signed_text(12.305, 2), "+12.30"); // 12.3049999...
    EXPECT_EQ(signed_text(0.375, 2), "+0.38");
    EXPECT_EQ(signed_text(HUGE_VAL, 2), "+inf");
}

// What rounding gave while it went through the formatting library's text.
double round_through_format(double value, int decimals) {
    if (!std::isfinite(value))
        return value;
    fmt::memory_buffer text;
    // Decimals outside 0 to 30 are brought to the nearer end: -1 rounds as 0 does, and 40 as 30.
    fmt::format_to(std::back_inserter(text), "{:.{}f}", value, std::clamp(decimals, 0, 30));
    // from_chars leaves its target untouched when it cannot give a value, so it starts out as the
    // input.
    double rounded = value;
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    return rounded;
}

// Every bit of the result, the sign of a zero included, is what the formatted text reads back as:
// across magnitudes and signs, on and beside the grid of steps, at halfway points and at the ends.
TEST(Numbers, RoundingMatchesTheFormattedText) {
    std::mt19937_64 random(7);
    std::vector<double> values{0.0,
                               -0.0,
                               0.125,
                               0.375,
                               2.675,
                               1.005,
                               12.305,
                               0.5,
                               1.5,
                               2.5,
                               -2.5,
                               0.1,
                               0.3,
                               1.1,
                               1.23456789,
                               110000.5,
                               0x1p50,
                               0x1p51,
                               0x1p52,
                               0x1p53,
                               0x1p53 + 2,
                               1e15 + 0.5,
                               1e22,
                               1e23,
                               1e300,
                               std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::min(),
                               std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::epsilon(),
                               1e-310};
    // The doubles directly above and below a value are where a rounding that is off by one bit
    // first shows.
    const auto add_with_neighbours = [&](double value) {
        values.push_back(value);
        values.push_back(std::nextafter(value, HUGE_VAL));
        values.push_back(std::nextafter(value, -HUGE_VAL));
    };
    std::uniform_int_distribution<int> decimal_places(0, 10);
    std::uniform_int_distribution<int> digits(1, 20);
    for (int draw = 0; draw < 800; ++draw) {
        // Any finite double, denormals included.
        if (const double any = std::bit_cast<double>(random()); std::isfinite(any))
            values.push_back(any);
        // A whole number of steps, up to and past 2^53 of them.
        const double scale = std::pow(10.0, decimal_places(random));
        // The shift keeps between 3 and 60 random bits: one digit shifts by 61 and gives 0 to 7,
        // twenty shift by 4. Small and huge step counts thus come up equally often.
        const auto steps = static_cast<double>(random() >> (64 - 3 * digits(random)));
        // With 267 steps and a scale of 100 this adds 2.67, and the halfway value below becomes
        // 535 / 200, or 2.675.
        add_with_neighbours(steps / scale);
        // Halfway between two steps, which a double holds at most nearly.
        add_with_neighbours((2 * steps + 1) / (2 * scale));
        // Prices and quantities of every size.
        values.push_back(std::ldexp(std::uniform_real_distribution(1.0, 2.0)(random),
                                    std::uniform_int_distribution(-60, 80)(random)));
    }
    // The size is taken beforehand because the loop appends to the same vector; reading it afresh
    // would never end. Indices are used since growing the vector invalidates iterators.
    const std::size_t unsigned_count = values.size();
    for (std::size_t at = 0; at < unsigned_count; ++at)
        values.push_back(-values[at]);

    int mismatches = 0;
    for (const double value : values) {
        // The first and the last lie outside the range the reference clamps to. A double holds
        // powers of ten exactly up to 10^22, so 22 and 23 stand on either side of that limit.
        for (const int decimals : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 16, 22, 23, 30, 40}) {
            const double expected = round_through_format(value, decimals);
            const double rounded = round_to(value, decimals);
            // Comparing with == would let 0.0 pass for -0.0. The count goes up only on a mismatch,
            // and only the first ten are printed, while the check after the loop still sees them
            // all.
            if (std::bit_cast<std::uint64_t>(rounded) != std::bit_cast<std::uint64_t>(expected) &&
                ++mismatches <= 10)
                ADD_FAILURE() << fmt::format("round_to({}, {}) gave {}, the text {}", value,
                                             decimals, rounded, expected);
        }
    }
    EXPECT_EQ(mismatches, 0);
    for (const double special : {HUGE_VAL, -HUGE_VAL})
        EXPECT_EQ(round_to(special, 2), special);
    // A NaN equals nothing, itself included, so it cannot go through the comparison above.
    EXPECT_TRUE(std::isnan(round_to(std::nan(""), 2)));
}

// Moving a window on in one step leaves every value, a zero's sign included, where taking the
// leaving one out and putting the coming one in would: with many equal values, with zeros of both
// signs, and with infinities.
TEST(SortedWindowTest, ReplacingIsErasingThenInserting) {
    std::mt19937 random(11);
    const std::vector<std::vector<double>> pools{
        {1.1, 1.10001, 1.10002, 1.10003},
        {0.0, -0.0, 0.5, -0.5},
        {1.0, 2.0, 3.0, -HUGE_VAL, HUGE_VAL},
    };
    for (const std::vector<double>& pool : pools) {
        // A width of one replaces the only value each time, where the leaving and the coming one
        // share a place.
        for (const std::size_t width : {1, 2, 7, 240}) {
            std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
            SortedWindow window;
            std::vector<double> expected;
            std::deque<double> in_order;
            for (int step = 0; step < 2000; ++step) {
                const double coming = pool[pick(random)];
                in_order.push_back(coming);
                // The first steps fill the window and the later ones move it on: at width 7, steps
                // 0 to 6 insert and step 7 is the first to replace.
                if (in_order.size() > width) {
                    const double leaving = in_order.front();
                    in_order.pop_front();
                    window.replace(leaving, coming);
                    // The first of several equal values is erased. As each is inserted behind its
                    // equals, that first one is also the oldest, so among zeros of both signs the
                    // very one that leaves is taken out.
                    expected.erase(std::ranges::lower_bound(expected, leaving));
                } else {
                    window.insert(coming);
                }
                expected.insert(std::ranges::upper_bound(expected, coming), coming);
                // The projection to bits is what tells the zeros apart; as doubles they would
                // compare equal in either order.
                ASSERT_TRUE(std::ranges::equal(window.values(), expected, {},
                                               std::bit_cast<std::uint64_t, double>,
                                               std::bit_cast<std::uint64_t, double>))
                    << "width " << width << ", step " << step;
            }
            // For an even width the upper of the two middle values counts, not their mean: with
            // 240 values it is the one at index 120.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(window.median()),
                      std::bit_cast<std::uint64_t>(expected[expected.size() / 2]));
        }
    }
}

TEST(Numbers, WholeNumbersSaturateAndDivideDownward) {
    // Converting a double beyond the integer's range with a plain cast is undefined, so the ends
    // of the range are given instead, and zero for NaN.
    EXPECT_EQ(round_to_int(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(floor_to_int(-HUGE_VAL), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(truncate_to_int(std::nan("")), 0);
    // The quotient goes down and the remainder stays positive: -2 * 60 + 59 = -61. The built-in
    // operators would give -1 and -1.
    EXPECT_EQ(floor_div(-61, 60), -2);
    EXPECT_EQ(floor_mod(-61, 60), 59);
}

TEST(Numbers, Texts) {
    EXPECT_EQ(grouped_text(-123456.5, 2), "-123,456.50");
    EXPECT_EQ(grouped_text(1000, 0), "1,000");
    // Only zeros behind a decimal point may be trimmed; those of 100 belong to the number, also
    // when no decimals are asked for.
    EXPECT_EQ(trimmed_text(100, 2), "100");
    EXPECT_EQ(trimmed_text(100, 0), "100");
    // A whole double keeps its ".0", so its text still reads as a decimal number.
    EXPECT_EQ(shortest_text(2), "2.0");
    EXPECT_EQ(shortest_text(0.1), "0.1");
    // This one takes milliseconds, the next one seconds, both for the same moment.
    EXPECT_EQ(iso_utc_text(1'767'323'045'678), "2026-01-02T03:04:05.678Z");
    EXPECT_EQ(utc_text(1'767'323'045, "ddd d MMM"), "Fri 2 Jan");
}

TEST(Numbers, FullTimeTextIsTheLocalesInEveryZone) {
    const QString pattern = "yyyy-MM-dd HH:mm:ss";
    // The last zone is a fixed offset of nine and a half hours behind UTC, so the minutes shift as
    // well as the hours.
    const QTimeZone zones[] = {QTimeZone::utc(), QTimeZone("Europe/Berlin"),
                               QTimeZone("America/New_York"), QTimeZone(-9 * 3600 - 1800)};
    const qint64 times[] = {0,
                            951'782'400,
                            1'709'164'799,
                            1'711'846'800,
                            1'767'323'045,
                            253'402'300'799,
                            -30'610'224'000,
                            -30'610'224'001};
    for (const QTimeZone& zone : zones) {
        for (const qint64 time : times) {
            const QDateTime at = QDateTime::fromSecsSinceEpoch(time, zone);
            EXPECT_EQ(date_time_text(at, pattern), QLocale::c().toString(at, pattern))
                << time << " " << zone.id().toStdString();
        }
    }
    // An invalid time must also give what the locale gives.
    EXPECT_EQ(date_time_text(QDateTime(), pattern), QLocale::c().toString(QDateTime(), pattern));
}

TEST(Text, ArgumentsAreNotSubstitutedAndEmojiAreNotCut) {
    // The argument itself holds both kinds of placeholder. Filling the text in repeated passes
    // would put the 2 inside it.
    EXPECT_EQ(format_text("{} {}", QString("{} %1 é"), 2), "{} %1 é 2");
    // The emoji takes two UTF-16 units, so the QString has a size of 4 but three code points;
    // cutting after two units would split it.
    EXPECT_EQ(code_point_count("a🙂b"), 3);
    EXPECT_EQ(first_code_points("a🙂b", 2), "a🙂");
}

TEST(Json, KeepsKeyOrderDecimalsAndCharacters) {
    // The escaped quote and the bracket sit inside a string, where a reader that only counts
    // brackets would lose its place.
    const QString text = R"({"b":1.0,"a":[1,{"z":"é\"[","y":null}]})";
    const auto parsed = parse_json_text(text);
    ASSERT_TRUE(succeeded(parsed));
    EXPECT_EQ(json_text(*parsed), text);
    // Objects within arrays are sorted as well, while the order of the array's elements stays.
    EXPECT_EQ(json_text(with_sorted_keys(*parsed)), R"({"a":[1,{"y":null,"z":"é\"["}],"b":1.0})");
}

TEST(Json, RefusesDamagedAndBottomlessDocuments) {
    EXPECT_FALSE(parse_json(""));
    EXPECT_FALSE(parse_json(R"({"a":)"));
    // Valid in form, but too large for a double.
    EXPECT_FALSE(parse_json("[1e999]"));
    // Every bracket is closed, so the depth alone is the ground for refusing it. The test also
    // shows that such a document does not exhaust the stack.
    EXPECT_FALSE(parse_json(QByteArray(100'000, '[') + QByteArray(100'000, ']')));
}

// What the library's own parser makes of each, a repeated key included: its later value takes the
// first one's place, in a small object and in one large enough to have its keys indexed.
TEST(Json, ReadsAsTheLibrarysParserDoes) {
    QByteArray large = "{";
    // Keys 70 to 99 come round again as k0 to k29, so k0 keeps the first place but ends up with
    // 70. k3 is then given a third time, with an object that itself repeats a key.
    for (int key = 0; key < 100; ++key)
        large += QByteArray(key ? "," : "") + "\"k" + QByteArray::number(key % 70) +
                 "\":" + QByteArray::number(key);
    large += ",\"k3\":{\"x\":[1,2,{\"x\":3,\"x\":4}]}}";
    for (const QByteArray& text :
         {QByteArray(R"({"b":1,"a":2,"b":3})"),
          QByteArray(R"([null,true,false,-1,18446744073709551615,2.5e-3,"\u00e9"])"),
          QByteArray(R"({"a":{"b":[[],{}],"c":""},"a":[0]})"), QByteArray("  7 "), large}) {
        const auto parsed = parse_json(text);
        ASSERT_TRUE(succeeded(parsed)) << text.toStdString();
        const Json library = Json::parse(text.toStdString());
        EXPECT_EQ(*parsed, library) << text.toStdString();
        // The texts are compared as well because they show the order of the keys and how each
        // number is written.
        EXPECT_EQ(json_text(*parsed), json_text(library)) << text.toStdString();
    }
}

// A document of many keys, as the stored level traces of a long-used account: read in time that
// grows with its size, not with its square. Ten times the keys take about ten times as long (50,000
// keys took 6.7 s, where they now take 0.06 s, and a hundred times what 5,000 took); the two are
// timed against each other, each the fastest of three, so that a busy machine slows both alike.
TEST(Json, AnObjectOfManyKeysIsReadInTimeAlongItsSize) {
    // Counting from a million gives each key seven digits, so the text grows evenly with the
    // number of keys.
    const auto document = [](int keys) {
        QByteArray text = "{";
        for (int key = 0; key < keys; ++key)
            text +=
                QByteArray(key ? "," : "") + "\"" + QByteArray::number(1'000'000 + key) + "\":{}";
        return text + "}";
    };
    const auto fastest_read = [](const QByteArray& text) {
        qint64 fastest = std::numeric_limits<qint64>::max();
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer reading;
            reading.start();
            const auto parsed = parse_json(text);
            fastest = std::min(fastest, reading.nsecsElapsed());
            EXPECT_TRUE(succeeded(parsed));
        }
        return fastest;
    };
    const QByteArray many = document(50'000);
    // Reading in line with the size gives a ratio near 10, reading with its square one near 100. A
    // limit of 30 leaves room for noise and still tells the two apart.
    EXPECT_LT(fastest_read(many), 30 * fastest_read(document(5'000)));
    const auto parsed = parse_json(many);
    ASSERT_TRUE(succeeded(parsed));
    EXPECT_EQ(parsed->size(), 50'000u);
    EXPECT_EQ(parsed->begin().key(), "1000000");
}

TEST(Json, ReadsNumbersLeniently) {
    // An empty optional means the value cannot be read as that type. Fractions are cut toward
    // zero, so -3.7 gives -3. The text 9007199254740993 is one more than 2^53, which no double
    // holds, so the integer must not be read by way of a double. 1e30 is a number but fits no
    // 64-bit integer.
    const struct {
        const char* json;
        std::optional<double> number;
        std::optional<std::int64_t> integer;
    } cases[] = {
        {"-3.7", -3.7, -3},
        {R"(" 3.7 ")", 3.7, 3},
        {R"("9007199254740993")", 9007199254740992.0, 9007199254740993},
        {"true", 1.0, 1},
        {"1e30", 1e30, {}},
        {R"("nan")", {}, {}},
        {R"("1,5")", {}, {}},
        {"null", {}, {}},
        {"[1]", {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(as_number(*parse_json(c.json)), c.number) << c.json;
        EXPECT_EQ(as_integer(*parse_json(c.json)), c.integer) << c.json;
    }
}

TEST(Json, AliasKeysTellAbsentFromZero) {
    const Json row = *parse_json(R"({"a":null,"b":0,"c":" ","d":"2.5"})");
    // A missing key and a null are both passed over, but a zero is an answer.
    EXPECT_EQ(first_present(row, {"x", "a", "b", "d"}), 0);
    // Here the zero is passed over too, and the value found comes back as the text it was, not as
    // a number.
    EXPECT_EQ(first_truthy(row, {"a", "b", "d"}), "2.5");
    // The blank text is no number, so the search goes on to the zero and stops there.
    EXPECT_EQ(first_number(row, {"a", "c", "b", "d"}), 0.0);
    EXPECT_EQ(first_non_zero(row, {"a", "b", "c", "d"}), 2.5);
    EXPECT_EQ(first_non_zero(row, {"a", "b"}), std::nullopt);
    EXPECT_EQ(first_text(row, {"a", "c", "d"}), "2.5");
    // Asking something other than an object for a field gives null rather than an exception.
    EXPECT_TRUE(field(Json::array({1}), "a").is_null());
}

} // namespace
} // namespace morvane
