/*
 * Feeds rows, account info and order results in many spellings through the normalising functions
 * and compares the fields that come out. Pending orders go one stage further, from the normalised
 * row to the row reader that settles their kind. Inputs and expectations are written as JSON
 * literals in single quotes.
 */
#include "support/json_literal.h"
#include "trading/model/row_normalization.h"
#include "trading/model/row_readers.h"

namespace morvane {
namespace {

struct Case {
    const char* given;
    const char* wanted;
};

// The row among two thousand more keys, none of them a spelling that is read: so many that the
// normalising must search for every spelling that it asks for.
Json with_many_keys(const Json& row) {
    // Built once and shared by all cases: 26 first letters, 26 last letters and three widths of
    // underscores make 2028 keys, such as "a_b" and "a___b".
    static const Json many = [] {
        Json keys = Json::object();
        for (char first = 'a'; first <= 'z'; ++first) {
            for (char last = 'a'; last <= 'z'; ++last) {
                for (const int gap : {1, 2, 3})
                    keys[first + std::string(std::size_t(gap), '_') + last] = 1;
            }
        }
        return keys;
    }();
    // A fresh copy each time, so one case's fields never reach the next. The row is written last
    // and its values win.
    Json crowded = many;
    for (const auto& [key, value] : row.items())
        crowded[key] = value;
    return crowded;
}

TEST(TradeRows, EverySpellingLandsOnThePlainName) {
    // Raw volumes are scaled by their source: VolumeExt 150000000 is 1.5 lots and Volume 2500 is
    // 0.25. A plain name that is already there wins over the raw one, even when it is 0. A kind
    // given only in part takes its side from another field, so limit with sell gives sell_limit as
    // the type name. An object with a value is unwrapped, and an empty array as a price gives 0.
    for (const auto& [given, wanted] : std::initializer_list<Case>{
             {"{'Position':77,'Action':1,'VolumeExt':150000000,'PriceOpen':1.1,'PriceSL':1.12,"
              "'Storage':-0.3,'TimeCreateMsc':1700000000123}",
              "{'ticket':77,'position':77,'Position':77,'order':null,'type':1,'volume':1.5,"
              "'volume_ext':150000000,'price_open':1.1,'price':1.1,'sl':1.12,'swap':-0.3,"
              "'time_msc':1700000000123}"},
             {"{'Volume':2500}", "{'volume':0.25,'volume_raw':2500}"},
             {"{'Volume':2500,'volume':0}", "{'volume':0}"},
             {"{'type':'Buy Limit'}", "{'type':'buy_limit','type_name':'buy_limit'}"},
             {"{'type':'limit','side':'sell'}", "{'type':'limit','type_name':'sell_limit'}"},
             {"{'type':'buy'}", "{'type':'buy'}"},
             {"{'order_type':'sell'}", "{'type':1,'type_name':'sell'}"},
             {"{'ticket':'12'}", "{'ticket':'12','position':12}"},
             {"{'symbol':'-'}", "{'symbol':'-','instrument':null}"},
             {"{'Symbol':' eurusd '}", "{'symbol':'EURUSD','instrument':'EURUSD'}"},
             {"{'Profit':{'value':3.5},'Magic':'2026.0','PriceTP':[]}",
              "{'profit':3.5,'magic':2026,'tp':0}"},
         }) {
        EXPECT_TRUE(has_fields(normalize_proxy_trade_row_fields(json_literal(given)), wanted))
            << given;
        // The same fields must come out of the crowded row, where the normalising takes its
        // searching way.
        EXPECT_TRUE(has_fields(
            normalize_proxy_trade_row_fields(with_many_keys(json_literal(given))), wanted))
            << given;
    }

    // One given spelling may fill two plain names: MarginFree sets margin_free and free_margin,
    // Floating sets profit and floating.
    for (const Json& info : {json_literal("{'MarginFree':900,'Floating':12}"),
                             with_many_keys(json_literal("{'MarginFree':900,'Floating':12}"))})
        EXPECT_TRUE(has_fields(
            normalize_proxy_account_info_fields(info),
            "{'margin_free':900,'free_margin':900,'profit':12,'floating':12,'balance':null}"));
}

TEST(TradeRows, AnOrderResultIsLiftedOutOfItsNesting) {
    // An outer field wins over a nested one, so volume 0 is kept although data holds 2. A lone
    // order number also serves as position and ticket. Nested requests are reached through several
    // levels, and an input that is no object still gives a row.
    for (const auto& [given, wanted] : std::initializer_list<Case>{
             {"{'retcode':10009,'result':{'order':55,'price':1.2}}",
              "{'order':55,'position':55,'ticket':55,'price':1.2,'price_open':1.2,"
              "'price_current':1.2,'volume':null}"},
             {"{'volume':0,'data':{'volume':2}}", "{'volume':0}"},
             {"{'data':{'metamanager':{'request':{'qty':'0.5','stopLoss':1,'side':'short',"
              "'instrument':'eurusd'}}}}",
              "{'volume':0.5,'sl':1,'type':1,'symbol':'EURUSD'}"},
             {"[1]", "{'ticket':null}"},
         })
        EXPECT_TRUE(has_fields(normalize_proxy_order_result_fields(json_literal(given)), wanted));
}

TEST(TradeRows, APendingKindIsReadFromNameNumberOrWords) {
    using enum OrderKind;
    // A name beats a number: type 0 with type_name buy_limit is a BuyLimit, not a Buy. The bare
    // word limit has no side and stays unknown, as does a number outside the known kinds.
    for (const auto& [given, wanted] :
         std::initializer_list<std::pair<const char*, std::optional<OrderKind>>>{
             {"{'type':5}", SellStop},
             {"{'type':0,'type_name':'buy_limit'}", BuyLimit},
             {"{'type':'ORDER_TYPE_SELL_STOP_LIMIT'}", SellStopLimit},
             {"{'type':'stop','side':'long'}", BuyStop},
             {"{'order_kind':'sell_limit'}", SellLimit},
             {"{'type':1}", Sell},
             {"{'type':'limit'}", std::nullopt},
             {"{'type':99}", std::nullopt},
         }) {
        const auto row =
            pending_order_row_from(normalize_proxy_trade_row_fields(json_literal(given)));
        // kind means something only while kind_is_known is set, so an unknown kind is compared as
        // nullopt.
        EXPECT_EQ(row.kind_is_known ? std::optional(row.kind) : std::nullopt, wanted) << given;
    }
}

} // namespace
} // namespace morvane
