/*
 * Checks how bars are put in order, written to JSON rows, read back, and packed into compressed
 * containers. Most checks are round trips: a value is encoded, decoded and compared whole. Two
 * readers take rows straight from text, and they are held to the slower path, which parses a full
 * document and hands its rows to read_bar_rows. That document path is the reference, so a change
 * to its rules must be matched in the text readers.
 */
#include "data/market/bar_json.h"
#include "data/market/history_container.h"
#include "support/testing.h"

#include <QtEndian>

namespace morvane {
namespace {

// Only for text that is known to parse, since the result is unwrapped with no handling of an
// error.
Json parsed(const char* text) {
    return parse_json(text).value();
}

TEST(Bars, SortByBrokerTimeAndTheLaterOfTwinsWins) {
    // The second bar has no broker time and sorts by its plain time, 200, ahead of the two at 300.
    // Those two share a broker time though their plain times are 10 and 20, and the later in the
    // input stays. The third has no time at all and is dropped.
    const Bars bars = sorted_unique_bars({
        {.time = 10, .broker_open_ts = 300, .close = 1},
        {.time = 200, .close = 2},
        {.close = 3},
        {.time = 20, .broker_open_ts = 300, .close = 4},
    });
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].close, 2);
    EXPECT_EQ(bars[1].close, 4);
}

TEST(BarJson, RowsKeepPricesExactlyAndSkipWhatIsMalformed) {
    // 0.1 + 0.2 is not the double 0.3, so a writer that rounds prices would fail the comparison.
    const CandlePayload closed{60, 7260, 0.1 + 0.2, 1.23457, 1e-8, 1.1, 5, true, "test", 60};
    CandlePayload forming = closed;
    forming.confirmed = false;
    Json rows = bars_to_rows({closed, forming});
    // In turn: not an array, too few fields, a zero time, a null price, and a time too large to
    // accept.
    for (const char* bad :
         {"7", "[60,0,1,1,1]", "[0,0,1,1,1,1,0]", "[60,0,1,null,1,1,0]", "[9e18,0,1,1,1,1,0]"})
        rows.push_back(parsed(bad));

    // Skipped rows still count, so two good and five bad give 7. Both good bars open at 60 and
    // both stay, so reading does not remove twins.
    EXPECT_EQ(read_bar_rows(parse_json(json_bytes(rows)).value(), "test"),
              (BarRows{.listed = true, .rows = 7, .bars = {closed, forming}}));
    EXPECT_EQ(read_bar_rows(parsed(R"({"a":[60,0,1,1,1,1,0]})")), BarRows{});
}

TEST(BarJson, EpochValuesAreToldApartBySize) {
    constexpr EpochMillis NEW_YEAR = 1'704'067'200'000;
    // Ten digits are seconds and are multiplied by 1000, thirteen are already milliseconds,
    // sixteen are microseconds and are divided. Text may hold a padded number or a date: 03:30 at
    // +03:30 is midnight UTC, and a date without an offset is read as UTC. Whatever cannot be a
    // time gives 0.
    const std::pair<const char*, EpochMillis> cases[] = {
        {"1704067200", NEW_YEAR},
        {R"(" 1704067200000 ")", NEW_YEAR},
        {"1704067200000000", NEW_YEAR},
        {R"("2024-01-01T03:30:00+03:30")", NEW_YEAR},
        {R"("2024-01-01 00:00:00")", NEW_YEAR},
        {"10000000000", 10'000'000'000'000},
        {"true", 0},
        {"-5", 0},
        {"1e300", 0},
        {R"("soon")", 0},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(coerce_epoch_milliseconds(parsed(text)), expected) << text;
}

TEST(HistoryContainer, OnlyAnIntactContainerOfTheRightKindDecodes) {
    const Json body = parsed(R"({"source": "test", "bars": [[60, 0, 1.0, 2.0, 0.5, 1.5, 3.0]]})");
    const QByteArray bytes = encode_container(ContainerKind::day, body);
    EXPECT_EQ(decode_container(ContainerKind::day, bytes), body);
    EXPECT_EQ(decode_container(ContainerKind::bootstrap,
                               encode_container(ContainerKind::bootstrap, body)),
              body);

    EXPECT_FALSE(decode_container(ContainerKind::bootstrap, bytes));
    EXPECT_FALSE(decode_container(ContainerKind::day, bytes + 'x'));
    // Encoding accepts a bare number, but decoding insists on an object.
    EXPECT_FALSE(decode_container(ContainerKind::day, encode_container(ContainerKind::day, 5)));
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        EXPECT_FALSE(decode_container(ContainerKind::day, bytes.left(i))) << "cut at " << i;
        QByteArray altered = bytes;
        // Inverting all bits of one byte at a time covers the header as well as the compressed
        // stream.
        altered[i] = static_cast<char>(~altered[i]);
        EXPECT_FALSE(decode_container(ContainerKind::day, altered)) << "altered at " << i;
    }
}

TEST(HistoryContainer, InflatingStopsAtTheLimit) {
    // A run of one letter compresses to a small fraction of the limit used below, so the refusal
    // must come from the inflated size and not from the container's own.
    const Json body = {{"padding", std::string(1'000'000, 'x')}};
    const QByteArray bytes = encode_container(ContainerKind::day, body);
    EXPECT_TRUE(decode_container(ContainerKind::day, bytes));
    EXPECT_FALSE(decode_container(ContainerKind::day, bytes, 100'000));
}

// A day container around a body's text as it stands, which a document could not keep.
QByteArray day_container_of(const QByteArray& text) {
    // qCompress puts a four-byte length before the zlib stream. The container carries its own
    // length field, so that prefix is cut off.
    const QByteArray stream = qCompress(text).mid(4);
    QByteArray fields(8, Qt::Uninitialized);
    qToLittleEndian<quint32>(1, fields.data());
    qToLittleEndian<quint32>(static_cast<quint32>(stream.size()), fields.data() + 4);
    return "MVNDAY01" + fields + stream;
}

TEST(HistoryContainer, RowsReadFromTheTextAreWhatTheDocumentReads) {
    // Covers spacing, nested and escaped keys, repeated keys, and numbers at the edge of their
    // types: 9223372036854775807 is the largest signed 64-bit value, 18446744073709551616 is one
    // past the unsigned range, and 1e400 overflows a double.
    const char* const texts[] = {
        R"({"rules_version": 1, "bars": [[60,0,1.5,2,1,1.25,3],[120,7320,1,1,1,1,0,0]]})",
        R"({"bars":[[60,0,1,1,1,1,0]],"source":"x","server_days":[{"start":1,"end":[2]}]})",
        "{ \"bars\" :\n\t[ [ 60 , 0 , 1 ,1, 1 , 1 , 0 ] ,[120,0,1,1,1,1,0]\r\n] , \"x\" : 1 }",
        R"({"bars":[[60.9,-5,1e0,1E+1,-0,2.5e-3,7,1],[],[60,0,1,1,1,1],[0,0,1,1,1,1,0],[-60,0,1,1,1,1,0]]})",
        R"({"bars":[[9e18,0,1,1,1,1,0],[253402300800,0,1,1,1,1,0],[60,9.3e18,1,1,1,1,0,0.0,[1]]]})",
        R"({"bars":[[9223372036854775807,0,1,1,1,1,0],[18446744073709551616,0,1,1,1,1,0]]})",
        R"({"bars":[[60,0,1e400,1,1,1,0],[60,0,1,1,1,1,1e-400]]})",
        R"({"bars":[[60,0,"1.5",1,1,1,0],[60,0,1,null,1,1,0],7]})",
        R"({"bars":[]})",
        R"({"meta":{"bars":[[1]]},"list":[{"bars":2}],"bars":[[60,0,1,1,1,1,0]]})",
        R"({"name":"bars","bars":[[60,0,1,1,1,1,0]]})",
        R"({"n\"bars":1,"bars":[[60,0,1,1,1,1,0]]})",
        R"({"b\u0061rs":[[60,0,1,1,1,1,0]]})",
        R"({"bars":[[60,0,1,1,1,1,0]],"bars":[[120,0,2,2,2,2,0]]})",
        R"({"source":"x"})",
        R"({"bars":null})",
        R"({"bars":{"a":[60,0,1,1,1,1,0]}})",
        // Not JSON, or no object: both ways fail.
        R"({"bars":[[60,0,01,1,1,1,0]]})",
        R"({"bars":[[60,0,1.,1,1,1,0]]})",
        R"({"bars":[[60,0,.5,1,1,1,0]]})",
        R"({"bars":[[60,0,+1,1,1,1,0]]})",
        R"({"bars":[[60,0,-,1,1,1,0]]})",
        R"({"bars":[[60,0,1,1,1,1,0],]})",
        R"({"bars":[[60,0,1,1,1,1,0]])",
        R"({"bars":[[60,0,1,1,1,1,0]]} x)",
        R"({"x":1 "bars":[]})",
        R"({"bars":[] "x":1})",
        R"([{"bars":[]}])",
        R"({"x":"unclosed, "bars":[]})",
    };
    for (const char* text : texts) {
        const Result<ContainerBars> read =
            decode_bars_container(ContainerKind::day, day_container_of(text), "test");
        const Result<Json> document = parse_json(text);
        // The document parser decides what is expected, so a new text needs no expected value
        // beside it.
        if (!document || !document->is_object()) {
            EXPECT_FALSE(read) << text;
            continue;
        }
        ASSERT_TRUE(read) << text;
        Json fields = *document;
        // The container reader returns the bars apart from the other fields, so they are taken out
        // before comparing.
        fields.erase("bars");
        EXPECT_EQ(read->fields, fields) << text;
        EXPECT_EQ(read->bars, read_bar_rows(field(*document, "bars"), "test")) << text;
    }
}

TEST(BarJson, RowsOfNumbersAreReadWithoutADocument) {
    const std::string text = R"(x [[60,0,1,2,0.5,1.5,3,0], [120, 0, 1, 1, 1, 1, 0]] y)";
    // The position goes in at the opening bracket and comes out just past the closing one, leaving
    // " y" unread.
    std::size_t at = 2;
    const std::optional<BarRows> rows = read_bar_rows_text(text, at, "test");
    ASSERT_TRUE(rows);
    EXPECT_EQ(at, text.size() - 2);
    EXPECT_EQ(*rows, read_bar_rows(parsed(text.substr(2, at - 2).c_str()), "test"));
    EXPECT_EQ(rows->bars.size(), 2u);

    // The text reader gives up on a row that read_bar_rows would merely skip, and leaves the
    // position alone so that the caller can still read the same text another way.
    for (const std::string other : {R"([[60,0,"1",1,1,1,0]])", R"([[60,0,1,1,1,1,0])", "[7]"}) {
        at = 0;
        EXPECT_FALSE(read_bar_rows_text(other, at)) << other;
        EXPECT_EQ(at, 0u) << other;
    }
}

} // namespace
} // namespace morvane
