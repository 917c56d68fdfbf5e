#include "support/json_literal.h"
#include "trading/desktop_api/wire_form.h"

namespace morvane {
namespace {

Json parsed(const char* text) {
    return parse_json(text).value();
}

TEST(WireForm, WritesTheFrameThatTheGatewayReads) {
    const Json reply = parsed(R"({"type":"command.result","id":"42","ok":true,
                                  "data":{"ticket":7,"note":"x"}})");
    EXPECT_EQ(compact_json(reply),
              R"({"$":1,"_":{"a":"R","c":"42","b":true,"z":{"R":7,"\"":[["note","x"]]}}})");
    EXPECT_EQ(write_wire_frame(parsed(R"({"type":"subscribe","symbol":"EURUSD"})")),
              R"({"$":1,"_":{"a":"subscribe","j":"EURUSD","'":true}})");
    EXPECT_EQ(compact_json(parsed(R"({"aa":1,"state_epoch":2})")),
              R"({"$":1,"_":{"aa":2,"\"":[["aa",1]]}})");
    EXPECT_EQ(compact_json(parsed(R"({"broker_time_msc":1,"symbol":"Ä"})")),
              R"({"$":1,"_":{"a3":1,"j":"Ä"}})");
}

TEST(WireForm, ReadsBackWhatItWrote) {
    const struct {
        const char* given;
        const char* read_back;
    } cases[] = {
        // Pairs come after the aliased members.
        {R"({"note":1,"id":"7"})", R"({"id":"7","note":1})"},
        // A type that is itself an alias reads back as its event.
        {R"({"type":"c"})", R"({"type":"connected"})"},
        {R"({"a":1,"$":2,"_":3,"\\":4})", R"({"a":1,"$":2,"_":3,"\\":4})"},
        {R"({" ":1,"\"":2,"é":3})", R"({" ":1,"\"":2,"é":3})"},
        {R"({"aa":true})", R"({"aa":true})"},
        {R"({"data":{"type":"error","deal":{"type":2}}})",
         R"({"data":{"type":"error","deal":{"type":2}}})"},
        {R"({"type":["pong","status"]})", R"({"type":["pong","status"]})"},
        {R"({"type":"status"})", R"({"type":"status"})"},
        {R"(["error",{"type":"ping"}])", R"(["error",{"type":"ping"}])"},
        {R"("pong")", R"("pong")"},
        {"{}", "{}"},
    };
    for (const auto& [given, read_back] : cases) {
        const Json compact = compact_payload(parsed(given));
        EXPECT_TRUE(is_compact_payload(compact)) << given;
        EXPECT_EQ(expand_payload(compact).dump(), parsed(read_back).dump()) << given;
    }
    EXPECT_EQ(compact_payload(parsed(R"({"type":"error"})"), false), parsed(R"({"a":"e"})"));
    EXPECT_EQ(compact_payload(parsed(R"({"x":1,"xy":2})"), false),
              parsed(R"({"\\x":1,"\"":[["xy",2]]})"));
}

TEST(WireForm, KnowsAnEnvelopeOnlyByItsVersionAndBody) {
    for (const char* text : {R"({"$":2,"_":{}})", R"({"_":{}})", R"({"$":1})", "[1]", "1"}) {
        EXPECT_FALSE(is_compact_payload(parsed(text))) << text;
        EXPECT_EQ(expand_payload(parsed(text)), parsed(text)) << text;
    }
    EXPECT_TRUE(is_compact_payload(parsed(R"({"$":1,"_":null,"more":1})")));
    // Pairs that are not two-element lists are skipped; a pair member that is no list is a member.
    EXPECT_EQ(expand_payload(parsed(R"({"$":1,"_":{"\"":[["k",1],["x"],3,["y",2,3]]}})")),
              parsed(R"({"k":1})"));
    EXPECT_EQ(expand_payload(parsed(R"({"$":1,"_":{"\"":5}})")), parsed(R"({"\"":5})"));
}

TEST(WireForm, FramesThatAreNotCompactWireJsonFail) {
    const struct {
        QString frame;
        QString error;
    } cases[] = {
        {"", "broker gateway socket is not connected: empty response"},
        {"  \n", "broker gateway socket is not connected: empty response"},
        {"{nope", "not valid JSON"},
        {R"({"$":2,"_":{}})", "broker gateway response is not compact wire JSON"},
        {R"({"type":"pong"})", "broker gateway response is not compact wire JSON"},
        {QString(200, '[') + QString(200, ']'), "JSON is nested too deeply"},
    };
    for (const auto& [frame, error] : cases) {
        const auto read = read_wire_frame(frame);
        ASSERT_FALSE(read) << frame.left(20).toStdString();
        EXPECT_EQ(read.error().message, error);
    }
}

TEST(WireForm, TakesNonFiniteTokensOutsideTextsAsAbsent) {
    const auto read =
        read_wire_frame(R"({"$":1,"_":{"9":NaN,"~":-Infinity,"!":Infinity,"[":"NaN Infinity"}})");
    ASSERT_TRUE(succeeded(read));
    EXPECT_EQ(*read, parsed(R"({"price":null,"sl":null,"tp":null,"comment":"NaN Infinity"})"));
    EXPECT_TRUE(holds_non_finite_number(Json{{"a", Json::array({1.0, std::nan("")})}}));
    EXPECT_FALSE(holds_non_finite_number(parsed(R"({"a":[1.5,"NaN"]})")));
}

} // namespace
} // namespace morvane
