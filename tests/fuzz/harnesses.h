// One harness for each reader of outside data. A harness throws when a promise of its reader is
// broken; all else is left to the sanitizers.
#pragma once

#include <QByteArray>
#include <span>

namespace morvane::fuzz {

class ScratchChart;

struct Harness {
    const char* name; // Also its folder in inputs/.
    void (*run)(const QByteArray& input, ScratchChart& chart);
};

std::span<const Harness> harnesses();

} // namespace morvane::fuzz
