/*
 * Runs the selected benchmarks under a sandbox that outlives the application.
 */
#include "support/sandbox.h"

#include <QApplication>
#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    const morvane::Sandbox sandbox;
    // Takes the benchmark flags out before Qt reads argv.
    benchmark::Initialize(&argc, argv);
    const QApplication application(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
