// The updater's download, proof and extraction of a package, and the line report over a tree.
#include "app/update/update_steps.h"
#include "line_report/line_report.h"
#include "standin/standin.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <benchmark/benchmark.h>

namespace morvane {
namespace {

// Repeatable filler: the same seed gives the same bytes. The unsigned arithmetic wraps at 32 bits
// by definition, and the top byte is taken because the low bits of such a sequence repeat after
// short periods. Seed 0 yields 60 first.
QByteArray noise(qsizetype size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// A package of the given MiB that does not compress, in files of 1 MiB.
void update_stage(benchmark::State& state) {
    QTemporaryDir tree, data;
    for (int i = 0; i < state.range(0); ++i) {
        QFile file(tree.filePath(QString("app/part%1.bin").arg(i)));
        QDir().mkpath(tree.filePath("app"));
        file.open(QIODevice::WriteOnly);
        file.write(noise(1024 * 1024, static_cast<quint32>(i)));
    }
    standin::StandIn site;
    if (!site.start())
        return state.SkipWithError("the stand-in did not start");
    site.updates().publish({.version = "9.0.0", .package = standin::zip_of_folder(tree.path())});
    // The current version is below the published 9.0.0, so that the check has an update to
    // announce. The check runs once, outside the timing.
    const UpdateRequest request{.manifest_url = QUrl(site.base_url() + "/updates/latest.json"),
                                .token = site.token(),
                                .data_folder = data.path(),
                                .current_version = "0.1.0"};
    const UpdateReport report{.status = [](const QString&) {}, .progress = [](qint64, qint64) {}};
    const auto info = check_for_update(request, report);
    if (!info)
        return state.SkipWithError("no update announced");
    // All passes stage into the same data folder, so from the second on each starts with what the
    // one before left there.
    for (auto _ : state) {
        if (!download_and_stage_package(request, *info, report))
            return state.SkipWithError("the package was not staged");
    }
}
// Wall time, since CPU time of this thread would leave out its waits for the server.
BENCHMARK(update_stage)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

void line_report(benchmark::State& state) {
    QTemporaryDir root;
    const auto files = static_cast<int>(state.range(0));
    for (int i = 0; i < files; ++i) {
        // The first 400 files reach all 20 x 20 folders and later ones reuse them, hence the
        // mkpath below 400 only. File 437 goes to d17/s1, as file 37 did; 20000 files make 50 a
        // folder.
        const QString folder = root.filePath(QString("d%1/s%2").arg(i % 20).arg(i % 400 / 20));
        if (i < 400)
            QDir().mkpath(folder);
        QFile file(folder + QString("/f%1.%2").arg(i).arg(i % 3 ? "cpp" : "h"));
        file.open(QIODevice::WriteOnly);
        file.write("#include <x>\nint f() { return 1; }\n\n");
    }
    // Before :: the name line_report finds the namespace, as lookup there ignores functions such
    // as this one.
    line_report::Options options{.root = root.path()};
    QFile null("/dev/null");
    null.open(QIODevice::WriteOnly);
    QTextStream out(&null);
    line_report::print_report(line_report::scan(options), options, out); // warms the cache
    for (auto _ : state) {
        const auto report = line_report::scan(options);
        line_report::print_report(report, options, out);
        // The stream buffers its text, so flushing here charges each pass with its own writing.
        out.flush();
    }
}
BENCHMARK(line_report)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace morvane
