/*
 * Chooses a volume for a partial close, works out what stays open after the reply, and reads from
 * an error text whether the position or order is already gone. The quantizer gathers a few
 * candidate volumes near the request, drops those that break the limits and returns the one
 * closest to the request. The functions keep no state and do not depend on each other.
 */
#include "trading/orders/position_close_policy.h"

#include "base/core/json.h"
#include "base/core/numbers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace morvane {
namespace {

constexpr double VOLUME_EPS = 1e-9;

double hundredths(double value) {
    return round_to(value, 2);
}

} // namespace

std::optional<double> quantize_partial_close_volume(double current, double requested,
                                                    double symbol_min, double symbol_max) {
    if (!std::isfinite(current) || !std::isfinite(requested) || current <= 0 || requested <= 0)
        return std::nullopt;
    const double minimum =
        std::isfinite(symbol_min) && symbol_min > 0 ? std::max(0.01, hundredths(symbol_min)) : 0.01;
    // A maximum that is unknown or below the minimum is replaced by one no smaller than the open
    // volume, so it rules nothing out.
    const double maximum = std::isfinite(symbol_max) && symbol_max > 0 && symbol_max >= minimum
                               ? symbol_max
                               : std::max(minimum, current);
    const auto closes_all = [&](double volume) { return std::abs(volume - current) <= VOLUME_EPS; };
    const auto valid = [&](double volume) {
        if (!std::isfinite(volume) || volume <= 0)
            return false;
        if (volume > current + VOLUME_EPS || volume > maximum + VOLUME_EPS)
            return false;
        if (volume < minimum - VOLUME_EPS && !closes_all(volume))
            return false;
        // With 0.10 open and a minimum of 0.05, closing 0.08 would strand 0.02, so it fails; 0.05
        // and 0.10 pass, and a request for 0.08 ends as 0.10, which is nearer.
        const double remainder = hundredths(current - volume);
        return remainder <= VOLUME_EPS || remainder >= minimum - VOLUME_EPS;
    };
    std::vector<double> candidates;
    const auto offer = [&](double raw) {
        const double volume = hundredths(raw);
        if (valid(volume) && std::ranges::find(candidates, volume) == candidates.end())
            candidates.push_back(volume);
    };
    offer(requested);
    // The tiny offset absorbs binary noise: 0.29 * 100 comes out just under 29 and would otherwise
    // floor to 28.
    offer(std::floor(requested * 100 + 1e-12) / 100);
    offer(std::ceil(requested * 100 - 1e-12) / 100);
    offer(current);
    if (current > minimum)
        offer(current - minimum);
    if (candidates.empty())
        return std::nullopt;
    std::ranges::stable_sort(candidates, [&](double a, double b) {
        const double da = std::abs(a - requested), db = std::abs(b - requested);
        if (da != db)
            return da < db;
        // At equal distance a volume that keeps the position open goes before one that closes it.
        if (closes_all(a) != closes_all(b))
            return !closes_all(a);
        const double ra = current - a, rb = current - b;
        if (ra != rb)
            return ra < rb;
        return a > b;
    });
    const double chosen = hundredths(candidates.front());
    return chosen > 0 ? std::optional(chosen) : std::nullopt;
}

double volume_left_after_partial_close(double current_volume, double expected_volume,
                                       const OrderResult& reply, bool on_demo) {
    const auto named = as_number(field(reply.fields, "closed_volume"));
    const double closed = named && *named > 0 ? *named : on_demo ? reply.volume : 0;
    if (!std::isfinite(closed) || closed <= 0)
        return expected_volume;
    return std::max(0.0, current_volume - closed);
}

bool error_says_position_gone(const QString& error) {
    const QString lower = error.toLower();
    return lower.contains("position") && lower.contains("not found");
}

bool error_says_order_gone(const QString& error) {
    const QString lower = error.toLower();
    return lower.contains("order") && lower.contains("not found");
}

} // namespace morvane
