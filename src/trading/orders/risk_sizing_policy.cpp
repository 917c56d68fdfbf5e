/*
 * Plans a trade from its stop and risk settings: side, entry, take-profit and the volume whose
 * loss at the stop best fits the risk target. plan_risk_trade leads: it merges the symbol data,
 * settles the quote and the target, derives the side from where the stop lies, rounds and rechecks
 * the prices, then sizes the volume. The first step that fails ends the plan with a RiskRefusal
 * that carries the message and its duration. Apart from the plan, a RiskSizingMeta records the
 * numbers behind the volume and can be written as JSON. The functions share no state; what they
 * need comes in through their arguments.
 */
#include "trading/orders/risk_sizing_policy.h"

#include "base/core/json.h"
#include "base/core/numbers.h"
#include "trading/orders/pending/pending_order_policy.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <tuple>

namespace morvane {
namespace {

// Turns NaN and infinity into 0, which the checks below treat as absent. Negative values pass
// through, so callers still test the sign.
double finite_or_zero(double value) {
    return std::isfinite(value) ? value : 0.0;
}

template <class... Values>
double first_positive(Values... values) {
    // The order of the arguments is the order of preference. A result of 0 means that no source
    // knows the value.
    for (const double value : {values...}) {
        if (positive_or_zero(value) > 0)
            return value;
    }
    return 0;
}

std::unexpected<RiskRefusal> refuse(QString message, Millis duration = Millis(12000)) {
    return std::unexpected(RiskRefusal{std::move(message), duration});
}

QString money_text(double value) {
    return fixed_text(value, 2);
}

// The symbol data of the rule, each the first source that knows it.
struct SymbolData {
    // After resolve_symbol_data the point and the three volume fields are above 0, so they can be
    // divided by; tick and pip values may still be 0 for unknown.
    int digits = 0;
    double point = 0;
    double tick_size = 0;
    double tick_value = 0;
    double volume_min = 0;
    double volume_max = 0;
    double volume_step = 0;
    double pip_size = 0;
    double pip_value = 0;
    double commission = 0;
    // Counted in points: it is multiplied by `point` before it is compared with prices.
    int stops_level = 0;
};

SymbolData resolve_symbol_data(const RiskTradeInputs& in) {
    const SymbolMetadataTradeMath local = in.local.value_or(SymbolMetadataTradeMath{});
    SymbolTradeInfo info = in.info.value_or(SymbolTradeInfo{});
    // The account's info and costs are ignored in this mode even when present. With no volume
    // limits left, step and minimum become 0.01 and the maximum 100, and the commission is 0.
    if (in.server_sized) {
        // Nothing is fetched: the local record stands in for the account's answer.
        info = SymbolTradeInfo{};
        info.digits = local.digits;
        info.point = local.point;
    }
    const SymbolCosts costs = in.server_sized ? SymbolCosts{} : in.costs.value_or(SymbolCosts{});
    const SymbolTradeInfo& nested = costs.symbol_info;

    SymbolData data;
    data.digits = static_cast<int>(
        first_positive(double(info.digits), double(nested.digits), double(local.digits)));
    // The caller's fallback digits count only in server-sized mode; otherwise unknown digits stay
    // 0 and prices are later rounded to whole numbers.
    if (data.digits <= 0)
        data.digits = in.server_sized ? std::max(0, in.fallback_digits) : 0;
    // Without a point from a source, it follows from the digits: 5 digits give 0.00001, and 0
    // digits give 1.
    data.point = first_positive(info.point, nested.point, local.point);
    if (data.point == 0)
        data.point = data.digits > 0 ? std::pow(10.0, -data.digits) : 1.0;
    // For tick and pip data the local record goes first, whereas digits, point and volume limits
    // prefer the account's answer.
    data.tick_size =
        first_positive(local.tick_size(), info.trade_tick_size, nested.trade_tick_size);
    data.tick_value =
        first_positive(local.tick_value(), info.trade_tick_value, nested.trade_tick_value);
    data.volume_min = first_positive(info.volume_min, nested.volume_min);
    data.volume_max = first_positive(info.volume_max, nested.volume_max);
    data.volume_step = first_positive(info.volume_step, nested.volume_step);
    data.pip_size = first_positive(local.pip_size);
    if (data.pip_size == 0)
        data.pip_size = pip_size_from_digits_point(data.digits, data.point);
    data.pip_value = first_positive(local.pip_value, costs.pip_value);
    // Kept as a magnitude, so a commission reported as a negative charge still adds to the risk
    // per lot.
    data.commission = std::abs(finite_or_zero(costs.commission_per_lot));
    // The first finite level other than 0 wins. A negative one is kept here but has no effect,
    // because the gap check uses only levels above 0.
    for (const double level : {info.stops_level, nested.stops_level}) {
        if (std::isfinite(level) && level != 0) {
            data.stops_level = static_cast<int>(truncate_to_int(level));
            break;
        }
    }

    // The order matters: the minimum falls back on the step and the maximum on the minimum, so
    // each must be settled before the next. A lone minimum of 0.1 gives a step of 0.1 and a
    // maximum of 100.
    if (data.volume_step <= 0)
        data.volume_step = data.volume_min > 0 ? data.volume_min : 0.01;
    if (data.volume_min <= 0)
        data.volume_min = data.volume_step;
    if (data.volume_max <= 0 || data.volume_max < data.volume_min)
        data.volume_max = std::max(data.volume_min, 100.0);
    return data;
}

// The market's last price, after the chart's price has replaced a quote beyond the gap.
std::expected<MarketQuote, RiskRefusal> reference_quote(const RiskTradeInputs& in) {
    MarketQuote quote{finite_or_zero(in.tick.bid), finite_or_zero(in.tick.ask),
                      finite_or_zero(in.tick.last)};
    const double chart = finite_or_zero(in.chart_last);
    // Pending orders keep the quote as it came, since their entry is checked against the real bid
    // and ask.
    if (in.order_type == RiskOrderType::Market && chart > 0) {
        const bool both = quote.bid > 0 && quote.ask > 0;
        const double reference = both            ? (quote.bid + quote.ask) / 2
                                 : quote.ask > 0 ? quote.ask
                                                 : quote.bid;
        const double spread = both ? quote.ask - quote.bid : 0;
        // The gap is five spreads or 0.1% of the chart price, whichever is larger. With the chart
        // at 1.1000 and a quote of 1.0998/1.1000 it is 0.0011, so the midpoint 1.0999 stays; a
        // quote of 1.0898/1.0900 lies 0.0101 away and is replaced by the chart price on all sides.
        const double gap = std::max(5 * spread, 0.001 * chart);
        if (reference <= 0 || std::abs(chart - reference) > gap)
            quote = {chart, chart, chart};
    }
    // A missing last price is filled from the chart, then from the midpoint, then from whichever
    // side exists. This applies to pending orders too.
    if (quote.last <= 0)
        quote.last = chart;
    if (quote.last <= 0) {
        if (quote.bid > 0 && quote.ask > 0)
            quote.last = (quote.bid + quote.ask) / 2;
        else
            quote.last = quote.ask > 0 ? quote.ask : quote.bid;
    }
    if (quote.last <= 0)
        return refuse(QString("No valid market price available for %1.").arg(in.symbol),
                      Millis(10000));
    return quote;
}

std::expected<double, RiskRefusal> risk_target(const RiskTradeInputs& in,
                                               std::optional<double>& account_value) {
    // In money mode the setting is the target itself. In percent mode it is a share of the equity,
    // or of the balance when there is no positive equity: 1% of 10000 gives 100. Only percent mode
    // fills `account_value`.
    double target = in.settings.risk_value;
    if (in.settings.risk_mode == RiskMode::Percent) {
        const double value = positive_or_zero(in.equity) > 0 ? in.equity : in.balance;
        if (positive_or_zero(value) == 0)
            return refuse("Account balance/equity is not available for percent risk mode.");
        account_value = value;
        target = value * in.settings.risk_value / 100;
    }
    if (positive_or_zero(target) == 0)
        return refuse("Calculated risk amount is invalid.");
    return target;
}

// Where a pending order must lie against the quote, with `gap` as the least distance.
std::optional<RiskRefusal> pending_quote_refusal(OrderKind kind, double price,
                                                 const MarketQuote& quote, double gap, int digits) {
    const auto text = [&](const char* format, double value) {
        return RiskRefusal{QString(format).arg(fixed_text(value, std::max(0, digits)))};
    };
    // Buys are measured against the ask and sells against the bid. A side that the quote lacks is
    // 0 and skips its check. With the ask at 1.1000 and a gap of 0.0005, a buy limit at 1.0997 is
    // refused and one at 1.0990 passes.
    switch (kind) {
    case OrderKind::BuyLimit:
        if (quote.ask > 0 && price >= quote.ask - gap)
            return text("BUY LIMIT entry must be below current Ask (%1).", quote.ask);
        break;
    case OrderKind::SellLimit:
        if (quote.bid > 0 && price <= quote.bid + gap)
            return text("SELL LIMIT entry must be above current Bid (%1).", quote.bid);
        break;
    case OrderKind::BuyStop:
        if (quote.ask > 0 && price <= quote.ask + gap)
            return text("BUY STOP entry must be above current Ask (%1).", quote.ask);
        break;
    case OrderKind::SellStop:
        if (quote.bid > 0 && price >= quote.bid - gap)
            return text("SELL STOP entry must be below current Bid (%1).", quote.bid);
        break;
    default:
        break;
    }
    return std::nullopt;
}

} // namespace

// A quarter of a point, so two prices one point apart count as different while rounding noise does
// not: a point of 0.0001 gives 0.000025. Without a point it is a billionth of the price, and never
// less than 1e-9.
double price_tolerance_from_point(double price, double point) {
    const double p = std::abs(finite_or_zero(point));
    if (p > 0)
        return std::max(p / 4, 1e-9);
    return std::max(1e-9, std::abs(finite_or_zero(price)) * 1e-9);
}

// Digits of 0 or below round to a whole number, unlike round_level, which then turns to the point.
std::optional<double> round_price_for_digits(double price, int digits) {
    if (!std::isfinite(price))
        return std::nullopt;
    return round_to(price, std::max(0, digits));
}

// Without digits, a point below 1 supplies the number of decimals; with neither, the price stays
// as it is. The point sets decimals, not a grid: with a point of 0.25, a price of 10.256 becomes
// 10.26.
std::optional<double> round_level(double price, int digits, double point) {
    if (!std::isfinite(price))
        return std::nullopt;
    if (digits > 0)
        return round_to(price, digits);
    if (positive_or_zero(point) > 0 && point < 1)
        return round_to(price, volume_decimals_from_step(point));
    return price;
}

// Counts the decimals that remain once trailing zeros are cut: 0.01 gives 2, 0.25 gives 2 and 1
// gives 0. Only ten decimals are written, so anything finer is lost.
int volume_decimals_from_step(double step) {
    if (!std::isfinite(step))
        return 0;
    std::string text = fmt::format("{:.10f}", std::abs(step));
    // The decimal point stops this loop, so the zeros of a whole step such as 10 survive.
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    const auto dot = text.find('.');
    return dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
}

// Offers the grid volumes around the target together with the minimum and the maximum, sorted and
// without duplicates. The grid starts at the minimum, not at 0. A target of 0.237 with minimum
// 0.01, maximum 100 and step 0.01 gives 0.01, 0.22, 0.23, 0.24, 0.25 and 100.
std::vector<double> volume_candidates_for_target(double target, double minimum, double maximum,
                                                 double step) {
    target = finite_or_zero(target);
    minimum = finite_or_zero(minimum);
    maximum = finite_or_zero(maximum);
    step = finite_or_zero(step);
    if (step <= 0)
        step = minimum > 0 ? minimum : 0.01;
    if (minimum <= 0)
        minimum = step;
    // An unusable maximum is raised to the target, so that it does not cap the volume.
    if (maximum <= 0 || maximum < minimum)
        maximum = target > 0 ? std::max(minimum, target) : minimum;
    const int decimals = volume_decimals_from_step(step);
    const double n = (target - minimum) / step;
    // The offsets keep a target that lies on the grid from slipping to a neighbouring step through
    // binary noise; lower and upper are then the same step.
    const double lower = std::floor(n + 1e-12), upper = std::ceil(n - 1e-12);

    std::vector<double> offers;
    for (const double k : {lower - 1, lower, upper, upper + 1})
        offers.push_back(minimum + k * step);
    offers.insert(offers.end(), {minimum, maximum, target});

    std::vector<double> candidates;
    std::vector<std::string> seen;
    for (double value : offers) {
        if (!std::isfinite(value))
            continue;
        // Clamping comes before the step count so that the count starts inside the limits, and
        // again after it because the nearest step can pass the maximum: with minimum 0.01, step
        // 0.1 and maximum 0.5, the fifth step is 0.51 and becomes 0.5.
        value = std::clamp(value, minimum, maximum);
        const double k = std::nearbyint((value - minimum) / step);
        value = round_to(std::clamp(minimum + k * step, minimum, maximum), decimals);
        if (!(value > 0))
            continue;
        // Ten written decimals serve as the key, so values that differ only by binary noise count
        // as one.
        std::string key = fmt::format("{:.10f}", value);
        if (std::ranges::find(seen, key) != seen.end())
            continue;
        seen.push_back(std::move(key));
        candidates.push_back(value);
    }
    std::ranges::sort(candidates);
    return candidates;
}

// The slack for comparing risk amounts. The volume choice and the loss cap both use it, so they
// agree on what counts as above the target.
double risk_eps(double target_risk) {
    return std::max(1e-9, target_risk * 1e-9);
}

// Prefers staying within the target to coming closest to it. For a target risk of 100 at 420 per
// lot the target volume is about 0.238: 0.24 would risk 100.8 and exceeds the target, so 0.23 with
// 96.6 is chosen.
std::optional<VolumeChoice> choose_volume_for_risk(double target_volume, double target_risk,
                                                   double risk_per_lot_total, double minimum,
                                                   double maximum, double step) {
    for (const double value : {target_volume, target_risk, risk_per_lot_total}) {
        if (positive_or_zero(value) == 0)
            return std::nullopt;
    }
    std::vector<VolumeChoice> rows;
    for (const double volume :
         volume_candidates_for_target(target_volume, minimum, maximum, step)) {
        if (std::isfinite(volume) && volume > 0)
            rows.push_back(
                {volume, volume * risk_per_lot_total, target_volume, risk_per_lot_total});
    }
    if (rows.empty())
        return std::nullopt;
    const double eps = risk_eps(target_risk);
    // Within the target: the smallest shortfall, then the volume nearest the target volume, then
    // the larger. Only when none is within: the smallest excess, then the nearest volume.
    const auto rank = [&](const VolumeChoice& row) {
        return std::tuple(row.actual_risk > target_risk + eps,
                          std::abs(target_risk - row.actual_risk),
                          std::abs(row.volume - target_volume), -row.volume);
    };
    // Dereferencing the result needs at least one row, which the check for empty rows ensures.
    return *std::ranges::min_element(rows, {}, rank);
}

// A stop below the reference means a buy, one above it a sell. The reference is the drawn entry
// for the "magic" source, otherwise the market price. At 1.1000 with a point of 0.0001, a stop at
// 1.0950 gives a buy, and one at 1.10001 is within the tolerance and gives no side.
SideFromLevels risk_trade_market_side_from_levels(const QString& source,
                                                  std::optional<double> entry, double stop,
                                                  double market, double point) {
    const bool drawn =
        source.trimmed().toLower() == "magic" && entry && *entry > 0 && std::isfinite(*entry);
    const double reference = drawn ? *entry : finite_or_zero(market);
    if (positive_or_zero(stop) == 0 || reference <= 0)
        return {std::nullopt, "No valid market price available for this trade."};
    // Both tolerances are equal when the point is known; without it they grow with the price, and
    // the larger one applies.
    const double tolerance = std::max(price_tolerance_from_point(stop, point),
                                      price_tolerance_from_point(reference, point));
    if (stop < reference - tolerance)
        return {Side::Buy, {}};
    if (stop > reference + tolerance)
        return {Side::Sell, {}};
    return {std::nullopt,
            drawn ? "Entry and stop are too close. Draw a clear risk distance."
                  : "Stop line is too close to current market price. Move it clearly above or "
                    "below price."};
}

// Places the take-profit at a multiple of the stop distance: a buy at 1.1000 with its stop at
// 1.0950 and a multiple of 2 gets 1.1100. Absent when the setting is off or a price is unusable.
std::optional<double> risk_trade_default_tp_price(double entry, double stop, Side side, int digits,
                                                  double point,
                                                  const MoneyManagementPayload& settings) {
    const double multiple = finite_or_zero(settings.default_tp_value);
    if (!settings.default_tp_enabled || multiple <= 0)
        return std::nullopt;
    if (positive_or_zero(entry) == 0 || positive_or_zero(stop) == 0)
        return std::nullopt;
    const double distance = std::abs(entry - stop);
    if (distance <= 0)
        return std::nullopt;
    const double raw =
        side == Side::Buy ? entry + distance * multiple : entry - distance * multiple;
    const std::optional<double> price = round_level(raw, digits, point);
    if (!price)
        return std::nullopt;
    // A small multiple can round back onto the entry; such a level is dropped, so the trade goes
    // without a default take-profit.
    const double tolerance = price_tolerance_from_point(*price, point);
    if (side == Side::Buy ? *price <= entry + tolerance : *price >= entry - tolerance)
        return std::nullopt;
    return price;
}

// "magic" is compared as text in risk_trade_market_side_from_levels, so the two must change
// together.
QString risk_source_name(RiskSource source) {
    return source == RiskSource::Parallel ? "parallel" : "magic";
}

// Absent optional values are written as null, so their keys still exist. The account value is the
// exception: its key appears only when there is one.
Json RiskSizingMeta::to_json() const {
    const auto optional = [](const std::optional<double>& value) {
        return value ? Json(*value) : Json(nullptr);
    };
    Json meta = Json::object();
    meta["book_authoritative"] = true;
    meta["risk_mode"] = risk_mode_name(risk_mode);
    meta["risk_value"] = risk_value;
    meta["risk_target"] = risk_target;
    meta["risk_actual"] = risk_actual;
    meta["risk_entry"] = risk_entry;
    meta["risk_stop"] = risk_stop;
    meta["risk_distance"] = risk_distance;
    meta["risk_per_lot"] = risk_per_lot;
    meta["risk_per_lot_total"] = risk_per_lot_total;
    meta["commission_per_lot"] = commission_per_lot;
    meta["boost_pct"] = boost_pct;
    meta["pip_size"] = pip_size;
    meta["pip_value_per_lot"] = pip_value_per_lot;
    meta["stop_pips"] = optional(stop_pips);
    // Tick size and tick value are each written under two keys that must carry the same number.
    meta["tick_size"] = tick_size;
    meta["trade_tick_size"] = tick_size;
    meta["tick_value"] = tick_value;
    meta["trade_tick_value"] = tick_value;
    meta["point"] = point;
    meta["digits"] = digits;
    meta["point_value_usd"] = optional(point_value_usd);
    meta["volume_min"] = volume_min;
    meta["volume_max"] = volume_max;
    meta["volume_step"] = volume_step;
    meta["target_volume"] = target_volume;
    meta["risk_default_tp"] = optional(risk_default_tp);
    if (risk_account_value)
        meta["risk_account_value"] = *risk_account_value;
    return meta;
}

std::expected<RiskTradePlan, RiskRefusal> plan_risk_trade(const RiskTradeInputs& in) {
    const SymbolData data = resolve_symbol_data(in);
    const auto quoted = reference_quote(in);
    if (!quoted)
        return std::unexpected(quoted.error());
    const MarketQuote quote = *quoted;

    std::optional<double> account_value;
    const auto target = risk_target(in, account_value);
    if (!target)
        return std::unexpected(target.error());

    RiskTradePlan plan;
    plan.digits = data.digits;
    plan.point = data.point;
    plan.target_risk = *target;
    const double stop = finite_or_zero(in.stop);
    const double tolerance = price_tolerance_from_point(stop, data.point);
    const bool market = in.order_type == RiskOrderType::Market;
    double entry = 0;
    if (market) {
        // The side comes from the last price or the drawn entry, while the entry below is the ask
        // for a buy and the bid for a sell.
        const SideFromLevels found = risk_trade_market_side_from_levels(
            risk_source_name(in.source), in.entry, stop, quote.last, data.point);
        if (!found.side)
            return refuse(found.error.isEmpty()
                              ? QString("Cannot determine trade direction from entry/stop levels.")
                              : found.error);
        plan.side = *found.side;
        plan.kind = plan.side == Side::Buy ? OrderKind::Buy : OrderKind::Sell;
        entry = plan.side == Side::Buy ? first_positive(quote.ask, quote.last, quote.bid)
                                       : first_positive(quote.bid, quote.last, quote.ask);
        // The stop is tested again because the entry can differ from the price that decided the
        // side. With last at 1.1010, ask at 1.1000 and a stop at 1.1005, the side is a buy, yet
        // the stop lies above the entry and the trade is refused.
        if (plan.side == Side::Buy && !(stop < entry - tolerance))
            return refuse("For a market BUY, stop loss must be below the current price.");
        if (plan.side == Side::Sell && !(stop > entry + tolerance))
            return refuse("For a market SELL, stop loss must be above the current price.");
    } else {
        if (!in.entry || positive_or_zero(*in.entry) == 0)
            return refuse("Entry price is missing for this pending setup.");
        entry = *in.entry;
        // For a pending order the drawn entry alone decides the side; the market price matters
        // only for the quote checks.
        if (stop < entry - tolerance)
            plan.side = Side::Buy;
        else if (stop > entry + tolerance)
            plan.side = Side::Sell;
        else
            return refuse("Entry and stop are too close. Draw a clear risk distance.");
        plan.kind = *normalize_pending_order_kind(plan.side, in.order_type);
        // The first check uses the price as drawn and the bare tolerance. The second, further
        // down, repeats it with the rounded price and the symbol's stop distance.
        if (auto refusal = pending_quote_refusal(plan.kind, entry, quote, tolerance, data.digits))
            return std::unexpected(*refusal);
        plan.order_price = entry;
    }

    const std::optional<double> rounded_entry = round_price_for_digits(entry, data.digits);
    const std::optional<double> rounded_stop = round_price_for_digits(stop, data.digits);
    if (!rounded_entry || !rounded_stop)
        return refuse("Cannot normalize entry/stop prices for this symbol.");
    plan.entry = *rounded_entry;
    plan.stop = *rounded_stop;
    if (!market) {
        plan.order_price =
            round_price_for_digits(plan.order_price, data.digits).value_or(plan.order_price);
        const double base = plan.order_price != 0 ? plan.order_price : plan.entry;
        double gap = price_tolerance_from_point(base, data.point);
        // The extra point keeps the entry beyond the symbol's distance and not right on it: a
        // level of 50 with a point of 0.00001 needs 0.00051.
        if (data.point > 0 && data.stops_level > 0)
            gap = std::max(gap, (data.stops_level + 1) * data.point);
        if (auto refusal =
                pending_quote_refusal(plan.kind, plan.order_price, quote, gap, data.digits))
            return std::unexpected(*refusal);
    }

    // Rounding can swallow a distance that passed before. With 2 digits and a point of 0.01, an
    // entry of 10.004 and a stop of 10.001 both become 10.00 and are refused here.
    const double entry_tolerance = price_tolerance_from_point(plan.entry, data.point);
    if (plan.side == Side::Buy && plan.stop >= plan.entry - entry_tolerance)
        return refuse("Stop loss must stay below entry for BUY trades.");
    if (plan.side == Side::Sell && plan.stop <= plan.entry + entry_tolerance)
        return refuse("Stop loss must stay above entry for SELL trades.");
    const double distance = std::abs(plan.entry - plan.stop);
    if (distance <= entry_tolerance)
        return refuse("Risk distance is too small to size a trade.");
    plan.take_profit = risk_trade_default_tp_price(plan.entry, plan.stop, plan.side, data.digits,
                                                   data.point, in.settings);
    // Such a plan carries side, prices and target risk, but neither volume nor sizing meta is
    // filled in. Server-sized pending orders go on and are sized here from the local record.
    if (market && in.server_sized)
        return plan;

    double per_lot = 0;
    std::optional<double> stop_pips;
    // Loss per lot at the stop, by pips when both pip figures are known: 0.0050 at a pip size of
    // 0.0001 is 50 pips, and at 10 per pip that makes 500. Otherwise ticks serve, and `stop_pips`
    // stays absent.
    if (data.pip_size > 0 && data.pip_value > 0) {
        stop_pips = distance / data.pip_size;
        per_lot = *stop_pips * data.pip_value;
    } else if (data.tick_size > 0 && data.tick_value > 0) {
        per_lot = distance / data.tick_size * data.tick_value;
    } else {
        return refuse(QString("Cannot calculate monetary risk for %1. Proxy returned no valid "
                              "pip/tick value.")
                          .arg(in.symbol));
    }
    // Commission goes in before the boost, so the boost raises both. 500 plus 7 is 507, and a
    // boost of 10% makes 557.7. A higher boost therefore means a smaller volume: a target of 100
    // gives about 0.179 lots.
    double total = per_lot + data.commission;
    if (in.settings.boost_pct > 0)
        total *= 1 + in.settings.boost_pct / 100;
    if (positive_or_zero(total) == 0)
        return refuse("Calculated per-lot risk is invalid.");
    const double target_volume = plan.target_risk / total;
    if (positive_or_zero(target_volume) == 0)
        return refuse("Calculated volume target is invalid.");
    // choose_volume_for_risk would also fail on an empty list; testing it here gives that case its
    // own message.
    if (volume_candidates_for_target(target_volume, data.volume_min, data.volume_max,
                                     data.volume_step)
            .empty())
        return refuse("No valid trade volume could be derived from symbol lot settings.");
    const std::optional<VolumeChoice> choice = choose_volume_for_risk(
        target_volume, plan.target_risk, total, data.volume_min, data.volume_max, data.volume_step);
    if (!choice)
        return refuse("Unable to normalize the order volume for this symbol.");
    if (positive_or_zero(choice->volume) == 0)
        return refuse("Normalized trade volume is invalid.");
    // The smallest volume may risk more than the target only within the trader's cap.
    const double eps = risk_eps(plan.target_risk);
    const double cap_pct = in.settings.min_lot_loss_cap_pct;
    // With a target of 100 and a cap of 20%, a smallest volume that risks 110 passes and one that
    // risks 130 is refused. The first condition keeps a negative cap from refusing a volume that
    // is within the target.
    if (choice->actual_risk > plan.target_risk + eps &&
        choice->actual_risk > plan.target_risk * (1 + cap_pct / 100) + eps)
        return refuse(QString("Minimum volume risks %1, more than %2% above the target risk %3.")
                          .arg(money_text(choice->actual_risk), general_number_text(cap_pct),
                               money_text(plan.target_risk)));
    plan.volume = choice;

    RiskSizingMeta meta;
    meta.risk_mode = in.settings.risk_mode;
    meta.risk_value = in.settings.risk_value;
    meta.risk_target = plan.target_risk;
    meta.risk_actual = choice->actual_risk;
    meta.risk_entry = plan.entry;
    meta.risk_stop = plan.stop;
    meta.risk_distance = distance;
    meta.risk_per_lot = per_lot;
    meta.risk_per_lot_total = total;
    meta.commission_per_lot = data.commission;
    meta.boost_pct = in.settings.boost_pct;
    meta.pip_size = data.pip_size;
    meta.pip_value_per_lot = data.pip_value;
    meta.stop_pips = stop_pips;
    meta.tick_size = data.tick_size;
    meta.tick_value = data.tick_value;
    meta.point = data.point;
    meta.digits = data.digits;
    // The worth of one point per lot, scaled from the pip or else from the tick: 10 per pip of
    // 0.0001 gives 1 for a point of 0.00001. It stays absent when neither pair is known.
    if (data.point > 0 && data.pip_size > 0 && data.pip_value > 0)
        meta.point_value_usd = data.pip_value * data.point / data.pip_size;
    else if (data.tick_size > 0 && data.tick_value > 0 && data.point > 0)
        meta.point_value_usd = data.tick_value * data.point / data.tick_size;
    meta.volume_min = data.volume_min;
    meta.volume_max = data.volume_max;
    meta.volume_step = data.volume_step;
    meta.target_volume = target_volume;
    meta.risk_default_tp = plan.take_profit;
    meta.risk_account_value = account_value;
    plan.risk_sizing_meta = meta;
    return plan;
}

// Writes up to six significant digits without trailing zeros: 20 gives "20" and 12.5 gives "12.5".
// From a million on it switches to exponent form.
QString general_number_text(double value) {
    if (!std::isfinite(value))
        return "-";
    return QString::fromStdString(fmt::format("{:.6g}", value));
}

} // namespace morvane
