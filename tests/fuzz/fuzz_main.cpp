// What libFuzzer calls. The variable FUZZ_HARNESS names the harness; scripts/fuzz sets it.

#include "base/core/json.h"
#include "harnesses.h"
#include "json_mutator.h"
#include "scratch_chart.h"
#include "support/sandbox.h"

#include <QApplication>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace morvane::fuzz;

namespace {

constexpr int LEAVE_OUT_OF_CORPUS = -1;

const Harness* harness = nullptr;
ScratchChart* chart = nullptr;

void abort_on_warning(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg || message.contains("This plugin does not support"))
        return;
    std::fprintf(stderr, "Qt warning: %s\n", qPrintable(message));
    std::abort();
}

QByteArray bytes_of(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)};
}

} // namespace

extern "C" {

std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (const Harness& candidate : harnesses()) {
        if (qgetenv("FUZZ_HARNESS") == candidate.name)
            harness = &candidate;
    }
    if (!harness)
        qFatal("FUZZ_HARNESS must name a folder of tests/fuzz/inputs");

    static const morvane::Sandbox sandbox;
    // libFuzzer ends by `exit`, too late to take Qt down in order, so these two are never deleted.
    new QApplication(*argc, *argv);
    qInstallMessageHandler(abort_on_warning);
    chart = new ScratchChart;
    return 0;
}

std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                    unsigned seed) {
    const auto mutated = seed % 4 != 0 ? mutate_json(bytes_of(data, size), seed) : std::nullopt;
    if (!mutated || std::size_t(mutated->size()) > max_size)
        return LLVMFuzzerMutate(data, size, max_size);
    std::ranges::copy(*mutated, data);
    return mutated->size();
}

int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input = bytes_of(data, size);
    harness->run(input, *chart);
    // The parser has so many ways to fail that broken JSON would crowd out all other inputs.
    const bool is_broken_json =
        (input.startsWith('{') || input.startsWith('[')) && !morvane::parse_json(input);
    return is_broken_json ? LEAVE_OUT_OF_CORPUS : 0;
}

} // extern "C"
