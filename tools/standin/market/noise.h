// Repeatable random numbers: the same keys give the same sequence on every run and machine.
#pragma once

#include <cstdint>
#include <string_view>

namespace morvane::standin {

class Noise {
public:
    explicit constexpr Noise(std::string_view name) {
        for (const char letter : name)
            _state = mix(_state + static_cast<std::uint8_t>(letter));
    }

    // An unrelated sequence for each key, so that any day or minute can be computed on its own.
    constexpr Noise branch(std::int64_t key) const {
        Noise other = *this;
        other._state = mix(_state ^ mix(static_cast<std::uint64_t>(key) + STRIDE));
        return other;
    }

    // Evenly spread over [0, 1).
    constexpr double uniform() { return static_cast<double>(next() >> 11) * 0x1p-53; }

    // Mean 0 and variance 1. A sum of four even draws is close enough to a bell, and cheap.
    constexpr double normal() {
        constexpr double SQRT_3 = 1.7320508075688772;
        const std::uint64_t bits = next();
        const std::uint64_t sum =
            (bits & 0xffff) + (bits >> 16 & 0xffff) + (bits >> 32 & 0xffff) + (bits >> 48);
        return (static_cast<double>(sum) / 0xffff - 2) * SQRT_3;
    }

private:
    static constexpr std::uint64_t STRIDE = 0x9e3779b97f4a7c15;

    static constexpr std::uint64_t mix(std::uint64_t bits) {
        bits = (bits ^ bits >> 30) * 0xbf58476d1ce4e5b9;
        bits = (bits ^ bits >> 27) * 0x94d049bb133111eb;
        return bits ^ bits >> 31;
    }

    constexpr std::uint64_t next() { return mix(_state += STRIDE); }

    std::uint64_t _state = STRIDE;
};

} // namespace morvane::standin
