// The numbers of a sliding window kept in order, for a running median.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

namespace morvane {

// A value goes in after those equal to it and the first equal one comes out, so which of two equal
// values (a zero and a negative zero) stands at a place depends only on the order of the calls.
class SortedWindow {
public:
    bool empty() const { return _sorted.empty(); }
    std::size_t size() const { return _sorted.size(); }
    // The value at the middle place, the upper one of two.
    double median() const { return _sorted[_sorted.size() / 2]; }
    std::span<const double> values() const { return _sorted; }

    void insert(double value) {
        _was_unordered |= std::isnan(value);
        _sorted.insert(std::ranges::upper_bound(_sorted, value), value);
    }
    // Takes out one value equal to this one, which the window holds.
    void erase(double value) { _sorted.erase(std::ranges::lower_bound(_sorted, value)); }

    // The same as `erase(leaving)` and then `insert(coming)`, but moves only the values between the
    // two places, where a window that moves on one bar at a time would move most of them twice.
    void replace(double leaving, double coming) {
        // The places are found as the two steps would find them only while the numbers are ordered,
        // which a NaN that ever went in may have undone for good.
        if (_was_unordered || std::isnan(leaving) || std::isnan(coming) || _sorted.empty()) {
            erase(leaving);
            insert(coming);
            return;
        }
        const auto out = _sorted.begin() + first_place(std::less<>(), leaving);
        // Where `insert` would put it once the leaving value is out: after every value not
        // greater, less the one leaving when that is among them.
        auto in = _sorted.begin() + first_place(std::less_equal<>(), coming);
        if (out < in) {
            --in;
            std::move(out + 1, in + 1, out);
        } else {
            std::move_backward(in, out, out + 1);
        }
        *in = coming;
    }

private:
    // The number of values before the first that is not `before` the value: in ordered numbers, the
    // place that lower_bound (with <) or upper_bound (with <=) finds. Without branches, which a
    // window of prices that wander would mispredict at every step.
    template <typename Before>
    std::ptrdiff_t first_place(Before before, double value) const {
        const double* first = _sorted.data();
        std::size_t count = _sorted.size();
        while (count > 1) {
            const std::size_t half = count / 2;
            first = before(first[half - 1], value) ? first + half : first;
            count -= half;
        }
        return (first - _sorted.data()) + (count == 1 && before(*first, value) ? 1 : 0);
    }

    std::vector<double> _sorted;
    bool _was_unordered = false;
};

} // namespace morvane
