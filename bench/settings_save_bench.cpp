// The GUI thread's share of saving the theme to `settings.json`, while another program keeps the
// disk busy with large synced writes, as a download or a backup would; and of the general settings
// dialog's OK while another thread writes to the database.
#include "base/core/files.h"
#include "base/platform/secret_protector.h"
#include "data/settings/chart_panel_overrides.h"
#include "data/settings/chart_panel_settings.h"
#include "data/settings/general_settings.h"
#include "data/settings/settings_file.h"
#include "data/storage/candle_store.h"
#include "held_write.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <atomic>
#include <future>
#include <optional>
#include <thread>
#include <unistd.h>

namespace morvane {
namespace {

constexpr qint64 BUSY_CHUNK = 8 * 1024 * 1024;

// Writes and syncs a large file over and over until destroyed.
class BusyDisk {
public:
    explicit BusyDisk(const QString& path)
        : _thread([this, path] {
              QFile file(path);
              if (!file.open(QIODevice::WriteOnly))
                  return;
              const QByteArray chunk(BUSY_CHUNK, 'x');
              while (!_stop) {
                  file.seek(0);
                  file.write(chunk);
                  file.flush();
                  ::fdatasync(file.handle());
              }
          }) {}
    ~BusyDisk() {
        _stop = true;
        _thread.join();
    }

private:
    std::atomic<bool> _stop = false;
    std::thread _thread;
};

void settings_theme_save(benchmark::State& state) {
    const QTemporaryDir folder;
    FileWriter writer;
    SettingsFile file(writer, folder.filePath("settings.json"));
    const BusyDisk busy(folder.filePath("busy.bin"));
    ThemeMode mode = ThemeMode::Dark;
    double longest = 0;
    double longest_save = 0;
    for (auto _ : state) {
        mode = mode == ThemeMode::Dark ? ThemeMode::Light : ThemeMode::Dark;
        QElapsedTimer call;
        call.start();
        file.set_theme_mode(mode);
        longest = std::max(longest, call.nsecsElapsed() / 1e6);

        // Each switch is saved before the next, as when the trader switches now and then.
        state.PauseTiming();
        writer.wait();
        longest_save = std::max(longest_save, call.nsecsElapsed() / 1e6);
        if (stored_theme_mode(folder.filePath("settings.json")) != mode)
            state.SkipWithError("the theme was not saved");
        state.ResumeTiming();
    }
    // What the caller waited for, and how long the writer took to have the switch on the disk.
    state.counters["longest_ms"] = longest;
    state.counters["longest_save_ms"] = longest_save;
}
BENCHMARK(settings_theme_save)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

// What a small file written without a sync, as the session times' cache is, costs the thread that
// writes it: the rename still waits its turn on the busy disk.
void small_file_write_unsynced(benchmark::State& state) {
    const QTemporaryDir folder;
    const BusyDisk busy(folder.filePath("busy.bin"));
    const QByteArray content(400, 'x');
    double longest = 0;
    for (auto _ : state) {
        QElapsedTimer call;
        call.start();
        if (!write_file_unsynced(folder.filePath("cache.json"), content))
            state.SkipWithError("the file was not written");
        longest = std::max(longest, call.nsecsElapsed() / 1e6);
    }
    state.counters["longest_ms"] = longest;
}
BENCHMARK(small_file_write_unsynced)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

// The general settings saved, as the dialog's OK saves them, while another thread is 10 ms into
// its own write to the database. What is timed is the caller's wait; each save is written before
// the next.
void general_settings_save_store_busy(benchmark::State& state) {
    const QTemporaryDir folder;
    SystemClock clock;
    SecretProtector secrets;
    const auto store = CandleStore::open(folder.filePath("bench.sqlite"), clock, secrets).value();
    Settings settings(store->state());
    GeneralSettings values;
    int change = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<HeldWrite> held(std::in_place, store->database(), 10ms);
        values.pan_speed_x = 1.0 + (++change % 5) * 0.1;
        state.ResumeTiming();
        std::promise<Result<>> saved;
        save_general_settings(settings, values, CandleCount::Write,
                              [&saved](const Result<>& told) { saved.set_value(told); });
        state.PauseTiming();
        held.reset();
        if (!saved.get_future().get())
            state.SkipWithError("the settings were not saved");
        state.ResumeTiming();
    }
}
BENCHMARK(general_settings_save_store_busy)->Iterations(50)->Unit(benchmark::kMillisecond);

// The Chart Panel Settings dialog's Save and the per-chart colours' OK, while another thread is
// 10 ms into its own write to the database. What is timed is the caller's wait; each save is
// written before the next.
void chart_look_save_store_busy(benchmark::State& state) {
    const QTemporaryDir folder;
    SystemClock clock;
    SecretProtector secrets;
    const auto store = CandleStore::open(folder.filePath("bench.sqlite"), clock, secrets).value();
    ChartPanelSettings settings;
    ChartPanelOverrides overrides(store->state());
    const PanelColors base = base_panel_colors(settings, ThemeMode::Dark);
    const bool colours = state.range(0) == 1;
    int change = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<HeldWrite> held(std::in_place, store->database(), 10ms);
        const QString color = (++change % 2) ? "#123456" : "#654321";
        settings.dark.up_color = color;
        state.ResumeTiming();
        std::promise<Result<>> saved;
        const auto told = [&saved](const Result<>& written) { saved.set_value(written); };
        if (colours)
            overrides.set_panel_colors(0, {color, base.up, base.down}, base, told);
        else
            save_chart_panel_settings(store->state(), settings, told);
        state.PauseTiming();
        held.reset();
        if (!saved.get_future().get())
            state.SkipWithError("the settings were not saved");
        state.ResumeTiming();
    }
}
BENCHMARK(chart_look_save_store_busy)
    ->ArgName("colours")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace morvane
