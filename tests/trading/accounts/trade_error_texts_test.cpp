/*
 * Checks how loosely shaped errors and results are reduced to something the program or a trader
 * can use. The inputs may be null, a number, a text, a list, a nested object or JSON inside a
 * text. One function tells whether a broker time error passes on its own, another picks the words
 * to show, with a form that also weighs whether a command was sent, and a third finds the ticket
 * in a result. The tests are tables, and the streamed value tells which row failed.
 */
#include "support/json_literal.h"
#include "support/testing.h"
#include "trading/accounts/trade_error_texts.h"

namespace morvane {
namespace {

// Letter case does not matter, and codes count as well as sentences. Naming the broker time
// context is not enough, though: a failed request for it is not taken as passing.
TEST(TradeErrorTexts, BrokerTimeErrorsThatPassOnTheirOwn) {
    struct Case {
        Json value;
        bool transient;
    };
    // In the list with broker time and redis snapshot, each half sits in its own element and the
    // match still succeeds, so a list is judged as one text and not element by element.
    const std::vector<Case> cases = {
        {Json(), false},
        {Json(""), false},
        {Json::array(), false},
        {Json::object(), false},
        {Json("mv_meta_redis_broker_time_unavailable"), true},
        {Json("Broker time not in the redis snapshot yet"), true},
        {Json("Broker time context is required before this broker session can trade."), true},
        {Json("Broker time context is required, but the broker session is not ready."), true},
        {Json("Broker time context is invalid: broker_utc_offset_sec is missing."), true},
        {Json("Broker time context request failed."), false},
        {json_literal("[1, {'reason': 'broker time context missing'}]"), true},
        {json_literal("{'error': {'code': 'BROKER_TIME_UNAVAILABLE'}}"), true},
        // A JSON text inside a text is read as what it says.
        {Json("{\"detail\": \"Broker time context invalid\"}"), true},
        {Json("[\"broker time\", \"redis snapshot\"]"), true},
        {Json("not enough money"), false},
        {Json(42), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(broker_time_error_is_transient(c.value), c.transient) << c.value;
}

TEST(TradeErrorTexts, AFailedTradeReadsInWordsATraderCanActOn) {
    const QString preparing = TRADE_PREPARING_TEXT;
    const QString settling = TRADE_SETTLING_TEXT;
    struct Case {
        Json value;
        QString shown;
    };
    // A known code wins over the message beside it, so the warmup timeout shows the preparing text
    // and not x. For other codes the message comes first, then the detail, then the code itself.
    // An empty message is passed over, and a bare retcode says too little, so the default text is
    // shown.
    const std::vector<Case> cases = {
        {Json(), TRADE_DEFAULT_ERROR_TEXT},
        {Json("   "), TRADE_DEFAULT_ERROR_TEXT},
        {Json("Broker time context is required before this broker session can trade."),
         TRADE_BROKER_SYNCING_TEXT},
        {json_literal("{'error': {'code': 'BROKER_GATEWAY_DUPLICATE_COMMAND_SUPPRESSED'}}"),
         settling},
        {Json("{\"error\": {\"code\": \"BROKER_GATEWAY_WARMUP_TIMEOUT\", \"message\": \"x\"}}"),
         preparing},
        {json_literal("{'error': {'code': 'NO_MONEY', 'message': ' Not enough money '}}"),
         "Not enough money"},
        {json_literal("{'error': {'code': 'NO_MONEY', 'detail': 'Margin'}}"), "Margin"},
        {json_literal("{'error': {'code': 'NO_MONEY'}}"), "NO_MONEY"},
        {json_literal("{'error': {}}"), TRADE_DEFAULT_ERROR_TEXT},
        {json_literal("{'message': '', 'detail': 'Market closed'}"), "Market closed"},
        {json_literal("{'error': 'Invalid stops'}"), "Invalid stops"},
        {json_literal("{'retcode': 10019}"), TRADE_DEFAULT_ERROR_TEXT},
        {Json("Mutation readiness timeout after 2 s"), preparing},
        {Json("Duplicate broker command suppressed while previous order is still settling"),
         settling},
        // A list or a broken JSON text is read as words.
        {Json("[\"duplicate_command\"]"), settling},
        {Json("{not json | proxy}"), "{not json | proxy}"},
        {Json("Ordre refusé: marché fermé"), "Ordre refusé: marché fermé"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trade_user_error_message(c.value), c.shown) << c.value;

    // The cut comes after 177 characters, which here are the 170 letters and all seven blanks.
    // Blanks at the cut are dropped before the dots are added, so only the letters remain.
    const QString long_text = QString(170, 'a') + "       " + QString(123, 'b');
    EXPECT_EQ(trade_user_error_message(Json(long_text)), QString(170, 'a') + "...");
    // With the three dots, the 177 kept characters make a text of 180.
    const QString shown = trade_user_error_message(Json(QString(300, 'x')));
    EXPECT_EQ(shown, QString(177, 'x') + "...");
    // Characters as the trader sees them: a sign outside the basic plane counts once.
    const QString sign = QString::fromUcs4(U"\U0001F4C9");
    // Each sign takes two units in a QString, so 100 of them have a size of 200. Counting units
    // would shorten this text, and a cut could fall in the middle of a sign.
    EXPECT_EQ(trade_user_error_message(Json(sign.repeated(100))), sign.repeated(100));
    EXPECT_EQ(trade_user_error_message(Json(sign.repeated(200))), sign.repeated(177) + "...");
}

TEST(TradeErrorTexts, ACommandLostAfterItsSendTellsTheTraderToWait) {
    struct Case {
        TradeError error;
        QString shown;
    };
    // The first and third cases carry the same words and differ only in the delivery. When the
    // fate of the command is unknown, the trader is told that it is settling. When it was not
    // sent, the plain error is shown, because no order can be under way.
    const std::vector<Case> cases = {
        {TradeError({"broker gateway socket is not connected", {}}, Delivery::Unknown),
         TRADE_SETTLING_TEXT},
        {TradeError({"broker gateway command timed out", {}}, Delivery::Unknown),
         TRADE_SETTLING_TEXT},
        {TradeError({"broker gateway socket is not connected", {}}, Delivery::NotSent),
         "broker gateway socket is not connected"},
        // The gateway's own words for a missing acknowledgement already say what to do.
        {TradeError(
             {"No acknowledgement within 2 seconds; the order may still be carried out.", {}},
             Delivery::Unknown),
         "No acknowledgement within 2 seconds; the order may still be carried out."},
        // The broker answered: its words stay, whatever the fate.
        {TradeError({"Not enough money", "TRADE_RETCODE"}, Delivery::Unknown,
                    json_literal("{'retcode': 10019}")),
         "Not enough money"},
        {TradeError({"Invalid stops", "INVALID_STOPS"}, Delivery::Refused), "Invalid stops"},
        {TradeError({"x", "BROKER_GATEWAY_WARMUP_TIMEOUT"}, Delivery::NotSent),
         TRADE_PREPARING_TEXT},
        {TradeError({"Broker time context is required before this broker session can trade.", {}},
                    Delivery::NotSent),
         TRADE_BROKER_SYNCING_TEXT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trade_user_error_message(c.error), c.shown) << c.error.message.toStdString();
}

TEST(TradeErrorTexts, TheTicketOfAResult) {
    struct Case {
        Json value;
        QString ticket;
    };
    // Whole numbers lose their decimal part, and zero in any form is no ticket. A text may hold
    // letters, as A-77 does, but one that is too long or contains braces or a line break is
    // refused. A field without a usable ticket does not end the search: a ticket of 0 gives way to
    // the deal 88, and an empty list to the 9 inside position. Values under unknown names, such as
    // the 1 under x, are not taken.
    const std::vector<Case> cases = {
        {Json(), ""},
        {Json(12345.0), "12345"},
        {Json("12345.0"), "12345"},
        {Json("0"), ""},
        {Json("0.0"), ""},
        {Json(-5), "-5"},
        {Json("A-77"), "A-77"},
        {Json(QString(33, '7').append('x')), ""},
        {Json("{1}"), ""},
        {Json("12\n3"), ""},
        {json_literal("{'result': {'order': 5567.0}}"), "5567"},
        {json_literal("{'ticket': '0', 'deal': 88}"), "88"},
        {json_literal("{'ticket': [], 'position': [0, {'id': 9}]}"), "9"},
        {json_literal("{'data': {'x': 1}, 'metamanager': {'positionId': 41}}"), "41"},
        {json_literal("{'request': {'order_id': ' 7 '}}"), "7"},
        {json_literal("{'comment': 'done'}"), ""},
        {json_literal("[0, 31]"), "31"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trade_result_ticket_text(c.value), c.ticket) << c.value;
}

} // namespace
} // namespace morvane
