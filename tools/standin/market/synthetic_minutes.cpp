#include "standin/market/synthetic_minutes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <utility>

namespace morvane::standin {
namespace {

constexpr int MINUTES_PER_DAY = 1440;
constexpr int HOURS_PER_DAY = 24;
// Enough that a weekly chart opens well clear of the first bar, and so asks for no older ones.
constexpr std::int64_t HISTORY_WEEKS = 365;

// The walk is pinned every so many days, this many daily moves around the typical price.
constexpr std::int64_t PIN_DISTANCE_DAYS = 512;
constexpr double PIN_SCATTER = 9;
// Calm and turbulent spells last about this long.
constexpr std::int64_t SPELL_DAYS = 24;
constexpr double WEEKEND_GAP = 0.2;   // of a daily move
constexpr double LONGEST_WICK = 1.25; // of a minute's move

enum Stream : std::int64_t { Opens, Spells, Intraday };

using HourlyPace = std::array<double, HOURS_PER_DAY>;
using DayCurve = std::array<double, MINUTES_PER_DAY>;

// How fast the price moves in each hour of the broker's day.
const HourlyPace& hourly_pace(Rhythm rhythm) {
    // clang-format off
    static constexpr HourlyPace EUROPEAN{
        0.40, 0.45, 0.60, 0.70, 0.62, 0.55, 0.52, 0.58, 0.80, 1.25, 1.45, 1.30,
        1.10, 1.05, 1.25, 1.65, 1.75, 1.60, 1.25, 0.95, 0.85, 0.80, 0.62, 0.45};
    static constexpr HourlyPace PACIFIC{
        0.55, 0.75, 1.15, 1.30, 1.10, 0.90, 0.80, 0.82, 0.95, 1.15, 1.20, 1.05,
        0.92, 0.90, 1.05, 1.45, 1.50, 1.35, 1.05, 0.85, 0.78, 0.75, 0.62, 0.50};
    static constexpr HourlyPace AMERICAN{
        0.40, 0.45, 0.50, 0.52, 0.46, 0.42, 0.40, 0.45, 0.58, 0.80, 0.95, 0.85,
        0.80, 0.85, 1.10, 1.50, 2.00, 1.90, 1.45, 1.20, 1.15, 1.25, 1.30, 0.60};
    static constexpr HourlyPace ROUND_THE_CLOCK{
        0.90, 0.90, 1.05, 1.00, 0.90, 0.82, 0.78, 0.78, 0.82, 0.88, 0.95, 0.92,
        0.90, 0.92, 1.02, 1.25, 1.45, 1.40, 1.22, 1.10, 1.05, 1.05, 1.00, 0.92};
    // clang-format on
    switch (rhythm) {
    case Rhythm::European:
        return EUROPEAN;
    case Rhythm::Pacific:
        return PACIFIC;
    case Rhythm::American:
        return AMERICAN;
    case Rhythm::RoundTheClock:
        return ROUND_THE_CLOCK;
    }
    std::unreachable();
}

// A release on the half hour: the pace jumps, then dies away.
void add_news(DayCurve& pace, Noise& noise) {
    constexpr int HALF_HOURS = 2 * HOURS_PER_DAY;
    constexpr int ECHO_MINUTES = 60;
    const int start = static_cast<int>(noise.uniform() * HALF_HOURS) * 30;
    double shock = 1 + 4 * noise.uniform() * noise.uniform();
    for (int minute = start; minute < std::min(start + ECHO_MINUTES, MINUTES_PER_DAY); ++minute) {
        pace[minute] *= 1 + shock;
        shock *= 0.88;
    }
}

// The size of each minute's move; the squares add up to one.
DayCurve minute_pace(Rhythm rhythm, Noise& noise) {
    constexpr int KNOT_MINUTES = 20;
    const HourlyPace& hourly = hourly_pace(rhythm);
    const auto knot = [&](int minute) {
        return hourly[minute / 60 % HOURS_PER_DAY] * std::exp(0.22 * noise.normal());
    };

    DayCurve pace;
    double to = knot(0);
    for (int start = 0; start < MINUTES_PER_DAY; start += KNOT_MINUTES) {
        const double from = std::exchange(to, knot(start + KNOT_MINUTES));
        for (int step = 0; step < KNOT_MINUTES; ++step)
            pace[start + step] = from + (to - from) * step / KNOT_MINUTES;
    }
    for (int releases = static_cast<int>(noise.uniform() * 4); releases > 0; --releases)
        add_news(pace, noise);

    const double length =
        std::sqrt(std::inner_product(pace.begin(), pace.end(), pace.begin(), 0.0));
    for (double& share : pace)
        share /= length;
    return pace;
}

// Random moves that add up to `net_move`. The busy minutes take most of the correction.
DayCurve minute_moves(const DayCurve& pace, double daily_move, double net_move, Noise& noise) {
    DayCurve moves;
    for (int minute = 0; minute < MINUTES_PER_DAY; ++minute)
        moves[minute] = daily_move * pace[minute] * noise.normal();
    const double correction = net_move - std::accumulate(moves.begin(), moves.end(), 0.0);
    for (int minute = 0; minute < MINUTES_PER_DAY; ++minute)
        moves[minute] += correction * pace[minute] * pace[minute];
    return moves;
}

// Prices are positive, so adding a half and cutting off rounds them.
double whole(double points) {
    return static_cast<double>(static_cast<std::int64_t>(points + 0.5));
}

} // namespace

SyntheticMinutes::SyntheticMinutes(Instrument instrument, bool closed_weekends)
    : _instrument(std::move(instrument)),
      _closed_weekends(closed_weekends),
      _noise(_instrument.symbol) {}

MinuteSource::Days SyntheticMinutes::days(BrokerSeconds now) const {
    const BrokerSeconds first =
        period_start(now, SECONDS_PER_WEEK) - HISTORY_WEEKS * SECONDS_PER_WEEK;
    return {std::max(first, SECONDS_PER_WEEK), period_start(now, SECONDS_PER_DAY)};
}

std::vector<BrokerBar> SyntheticMinutes::minutes_of(BrokerSeconds day_start) const {
    const std::int64_t days_since_a_monday = day_start / SECONDS_PER_DAY + 3;
    const std::int64_t weekday = days_since_a_monday % 7;
    if (_closed_weekends && weekday >= 5)
        return {};
    const std::int64_t day =
        _closed_weekends ? days_since_a_monday / 7 * 5 + weekday : days_since_a_monday;

    // Everything below is measured in points.
    const double scale = _instrument.points_per_unit();
    const double turbulence = _turbulence(day);
    Noise noise = _noise.branch(Intraday).branch(day);
    double price = whole(_opening_price(day) * scale);
    const double daily_move = price * _instrument.daily_volatility * turbulence;
    if (_closed_weekends && weekday == 0)
        price = whole(price + WEEKEND_GAP * daily_move * noise.normal());
    const double net_move = whole(_opening_price(day + 1) * scale) - price;

    const DayCurve pace = minute_pace(_instrument.rhythm, noise);
    const DayCurve moves = minute_moves(pace, daily_move, net_move, noise);
    const double ticks = _instrument.ticks_per_minute * std::sqrt(turbulence * MINUTES_PER_DAY);

    std::vector<BrokerBar> minutes(MINUTES_PER_DAY);
    for (int minute = 0; minute < MINUTES_PER_DAY; ++minute) {
        const double open = whole(price);
        price += moves[minute];
        const double close = whole(price);
        const double usual_move = daily_move * pace[minute];
        const auto wick = [&] {
            const double draw = noise.uniform();
            return whole(LONGEST_WICK * usual_move * draw * draw);
        };
        const double high = std::max(open, close) + wick();
        const double low = std::min(open, close) - wick();
        const double activity = 0.35 + 0.3 * noise.uniform() + 0.3 * (high - low) / usual_move;
        minutes[minute] = {.open_ts = day_start + minute * SECONDS_PER_MINUTE,
                           .open = open / scale,
                           .high = high / scale,
                           .low = low / scale,
                           .close = close / scale,
                           .volume =
                               1 + static_cast<std::int64_t>(ticks * pace[minute] * activity)};
    }
    return minutes;
}

double SyntheticMinutes::_opening_price(std::int64_t trading_day) const {
    const auto draw = [noise = _noise.branch(Opens)](std::int64_t day) {
        return noise.branch(day).normal();
    };
    // Levels count daily moves away from the typical price.
    std::int64_t left = trading_day - trading_day % PIN_DISTANCE_DAYS;
    double left_level = PIN_SCATTER * draw(left);
    double right_level = PIN_SCATTER * draw(left + PIN_DISTANCE_DAYS);
    for (std::int64_t half = PIN_DISTANCE_DAYS / 2; left != trading_day; half /= 2) {
        const std::int64_t middle = left + half;
        const double scatter = std::sqrt(static_cast<double>(half) / 2) *
                               (half < SPELL_DAYS ? _turbulence(middle) : 1);
        const double level = (left_level + right_level) / 2 + scatter * draw(middle);
        if (trading_day < middle) {
            right_level = level;
        } else {
            left = middle;
            left_level = level;
        }
    }
    return _instrument.typical_price * std::exp(left_level * _instrument.daily_volatility);
}

double SyntheticMinutes::_turbulence(std::int64_t trading_day) const {
    const Noise noise = _noise.branch(Spells);
    const std::int64_t spell = trading_day / SPELL_DAYS;
    const double progress = static_cast<double>(trading_day % SPELL_DAYS) / SPELL_DAYS;
    const double mood =
        std::lerp(noise.branch(spell).normal(), noise.branch(spell + 1).normal(), progress);
    return std::exp(0.32 * mood);
}

} // namespace morvane::standin
