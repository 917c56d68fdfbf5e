// A trader clicking at random on a broker account while the gateway is killed and started again on
// its port, and its sockets dropped, stalled and held. No order may be carried out twice, the GUI
// thread may not stop for long, and memory must stay flat. A short run by default; the long one:
//   GATEWAY_SOAK_SECONDS=1800 GATEWAY_SOAK_SEED=3 build/dev/bin/journeys_tests
//       --gtest_filter='GatewaySoak.*'
// and under the thread sanitizer, whose tests run the short one, to find races:
//   GATEWAY_SOAK_SECONDS=600 TSAN_OPTIONS=suppressions=tests/support/tsan.supp
//       build/tsan/bin/journeys_tests --gtest_filter='GatewaySoak.*'
// The stand-in, its gateway included, runs on a thread of its own, as it would on other machines,
// so that the time it takes to serve is not counted as the window's. GATEWAY_SOAK_ONE_WINDOW keeps
// the one window open for the whole run, as a trader does all day: Exit is not there to find, and
// the window goes back to the broker account whenever a stray gesture took it elsewhere.
// GATEWAY_SOAK_TRIM reads the resident size again at each sample once the heap has given the system
// back the free pages it keeps.
#include "app/panel/ui/loading_overlay.h"
#include "app/panel/ui/trade_panel.h"
#include "app/shell/ui/docks/edge_tab_bar.h"
#include "app/shell/ui/window_commands.h"
#include "chart/drawing_controls/widget_helpers.h"
#include "data/servers/server_memory.h"
#include "journeys/journey_fixture.h"
#include "journeys/monkey.h"
#include "standin/gateway_service.h"
#include "standin/market/market.h"
#include "standin/server.h"
#include "standin/standin.h"
#include "standin/trade_desk.h"
#include "support/qt_warnings.h"
#include "trading/desktop_api/gateway_fixture.h"
#include "trading/desktop_api/standin_broker_account.h"
#include "trading/orders/money_management_settings.h"

#include <QApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <malloc.h>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SOAK_UNDER_THREAD_SANITIZER
#include <sanitizer/common_interface_defs.h>
#endif
#endif

namespace morvane::test {
namespace {

constexpr auto SHORT_RUN = std::chrono::seconds(60);
// In the soak proper, on a quiet machine, no stall may pass the first, whatever the window was
// doing: starting, closing and restyling for the other theme included. A short run shares a
// crowded machine, so there only a window that stops for a second, as one that waits on the
// network does, fails, and only on the trading road and in the kinds of the random use and the
// starts; and there a stall is judged without the time the GUI thread was ready to run and waited
// for a processor.
constexpr Millis STALL_LIMIT = 100ms;
constexpr Millis SHORT_RUN_STALL_LIMIT = 1000ms;
// Under the thread sanitizer, which is there for the races, the stalls are reported but not
// judged. It makes each turn several times longer, and not by one factor: its cost lies in each
// access to memory and each lock, so a turn that locks or copies much slows most. A limit scaled
// to pass the slowest would judge nothing, and one scaled less would judge the sanitizer.
#ifdef SOAK_UNDER_THREAD_SANITIZER
constexpr bool JUDGES_STALLS = false;
#else
constexpr bool JUDGES_STALLS = true;
#endif
constexpr Millis HEARTBEAT = 10ms;
constexpr Millis REPORTED_STALL = 50ms;
// A stall this long has the GUI thread's stack taken.
constexpr Millis STACK_AFTER = 80ms;
constexpr int SHOWN_PER_KIND = 5;
// The code of the way an order goes, and of the stream and sessions, on a stack.
constexpr const char* TRADING_ROAD = "Gateway|Broker|StreamRun|StreamFold|TradeClient|OrderEntry|"
                                     "LiveTrades|LiveBook|TradeMonitor|TradeEngine|AccountTrading|"
                                     "AccountQueries|PartialCloseHold";
// Memory: once warm, neither the heap left in use between two starts nor what the program holds
// above it when it closes may grow by more than this over the last ten minutes. What is left
// between starts is judged without the stand-in's records, which live in the same heap and grow
// with each order by design: they are measured at each close and taken off. The heap in use
// sampled each minute is printed but not judged: it catches the program in the middle of
// gestures, with a dialog open or not, and holds the stand-in's records of every frame and deal,
// which the checks below need. The resident size is printed beside it but not judged either: each
// start of the program here is one more set of threads in the same process, and the free blocks
// that the allocator keeps in their pools add to the resident size without being held by anyone.
// Under the thread sanitizer the heap is the sanitizer's, and the C library's figures read nothing:
// there only the resident size tells.
constexpr auto WARM_UP = std::chrono::minutes(5);
constexpr auto FLAT_SPAN = std::chrono::minutes(10);
constexpr double FLAT_GROWTH_MB = 10;
// Like a broker's stop-out, the gateway closes the oldest positions beyond these.
constexpr std::size_t KEPT_POSITIONS = 12;
constexpr int AIMED_PERCENT = 50;
constexpr qint64 RECONNECT_PICK_MS = 15'000;

double seconds_since(const QElapsedTimer& timer) {
    return static_cast<double>(timer.elapsed()) / 1000.0;
}

double heap_in_use_mb() {
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd) / 1048576.0;
}

// The heap when a start of the program closes, and once it is gone; of that, what the stand-in's
// records of the run take, which grow with every frame and deal.
struct StartMemory {
    double at = 0;
    double closing_mb = 0;
    double between_mb = 0;
    double records_mb = 0;
    double program_mb() const { return closing_mb - between_mb; }
    // The heap left between starts that is not the records'.
    double left_mb() const { return between_mb - records_mb; }
};

double median(std::vector<double> values) {
    std::ranges::sort(values);
    return values[values.size() / 2];
}

double resident_mb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// The allocator's pools: the main one and one for each group of threads that it has given one.
// Each holds memory from the system, of which some is free, in so many free blocks.
struct Arena {
    int number = 0;
    double held_mb = 0;
    double free_mb = 0;
    qint64 free_blocks = 0;
};

std::vector<Arena> heap_arenas() {
    char* text = nullptr;
    std::size_t size = 0;
    FILE* report = open_memstream(&text, &size);
    if (!report)
        return {};
    malloc_info(0, report);
    std::fclose(report);
    const QString all = QString::fromUtf8(text, static_cast<qsizetype>(size));
    std::free(text);
    static const QRegularExpression heap_start("<heap nr=\"(\\d+)\">");
    static const QRegularExpression free_total(
        "<total type=\"(?:fast|rest)\" count=\"(\\d+)\" size=\"(\\d+)\"/>");
    static const QRegularExpression current("<system type=\"current\" size=\"(\\d+)\"/>");
    std::vector<Arena> arenas;
    for (auto heaps = heap_start.globalMatch(all); heaps.hasNext();) {
        const auto heap = heaps.next();
        const qsizetype end = all.indexOf("</heap>", heap.capturedEnd());
        const QString body = all.mid(heap.capturedEnd(), end - heap.capturedEnd());
        Arena arena{.number = heap.captured(1).toInt()};
        for (auto totals = free_total.globalMatch(body); totals.hasNext();) {
            const auto total = totals.next();
            arena.free_blocks += total.captured(1).toLongLong();
            arena.free_mb += total.captured(2).toDouble() / 1048576.0;
        }
        arena.held_mb = current.match(body).captured(1).toDouble() / 1048576.0;
        arenas.push_back(arena);
    }
    return arenas;
}

// What the resident size is made of: pages of files (code, fonts) and of memory, the heap's
// blocks in use and what the heap holds from the system, its pools, and the process's threads.
// With GATEWAY_SOAK_TRIM set, the heap then gives the system back the free pages it keeps, and the
// resident size is read again: what it falls by was held by no one.
struct MemorySample {
    double at = 0;
    double resident_mb = 0;
    double file_mb = 0;
    double heap_in_use_mb = 0;
    double heap_held_mb = 0;
    int threads = 0;
    int arenas = 0;
    double trimmed_resident_mb = 0;
    double records_mb = 0;  // The stand-in's, of the heap in use; taken in the one window's run.
    bool on_broker = false; // The window was connected to the broker account.

    static MemorySample now(double at) {
        const struct mallinfo2 heap = mallinfo2();
        MemorySample sample{
            .at = at,
            .resident_mb = morvane::test::resident_mb(),
            .heap_in_use_mb = static_cast<double>(heap.uordblks + heap.hblkhd) / 1048576.0,
            .heap_held_mb = static_cast<double>(heap.arena + heap.hblkhd) / 1048576.0,
            .arenas = static_cast<int>(heap_arenas().size())};
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("Threads:"))
                sample.threads = std::stoi(line.substr(8));
            if (line.starts_with("RssFile:"))
                sample.file_mb = std::stod(line.substr(8)) / 1024;
        }
        if (qEnvironmentVariableIsSet("GATEWAY_SOAK_TRIM")) {
            malloc_trim(0);
            sample.trimmed_resident_mb = morvane::test::resident_mb();
        }
        return sample;
    }
};

// How long the calling thread has been ready to run and waited for a processor, by the
// scheduler's own account, read again at each call.
class ReadyWait {
public:
    ReadyWait() : _file(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
    ~ReadyWait() {
        if (_file >= 0)
            ::close(_file);
    }
    ReadyWait(const ReadyWait&) = delete;
    ReadyWait& operator=(const ReadyWait&) = delete;

    // The wait since the call before.
    qint64 ms_since_last() {
        const qint64 now = _read_ns();
        const qint64 waited = now - _last_ns;
        _last_ns = now;
        return waited / 1'000'000;
    }

private:
    // The time on a processor, then the time waiting for one, in ns.
    qint64 _read_ns() const {
        char text[128]{};
        unsigned long long on_cpu = 0;
        unsigned long long waiting = 0;
        if (_file < 0 || ::pread(_file, text, sizeof text - 1, 0) <= 0 ||
            std::sscanf(text, "%llu %llu", &on_cpu, &waiting) != 2)
            return 0;
        return static_cast<qint64>(waiting);
    }

    const int _file;
    qint64 _last_ns = _read_ns();
};

// Where the GUI thread is when it has not beaten for a while: a watcher thread signals it, and the
// handler keeps the return addresses, which are named once the run is over. The stacks of the
// longest stalls and those of the latest are kept, in slots set aside at the start: a long run
// has its worst and its last stalls named to the end.
class StallStacks {
public:
    struct Stack {
        qint64 at_ms = 0; // On the run's clock.
        std::vector<void*> frames;
    };

    StallStacks(Millis after, const QElapsedTimer& run)
        : _after(after.count()), _run(run), _slots(std::make_unique<Slot[]>(SLOTS)) {
        void* warm[4];
        backtrace(warm, 4); // Loads what it needs now, not inside the handler.
        _instance = this;
        std::signal(SIGUSR2, &StallStacks::_record);
        _gui = pthread_self();
        _watcher = std::thread([this] { _watch(); });
    }
    ~StallStacks() {
        _watching = false;
        _watcher.join();
        std::signal(SIGUSR2, SIG_DFL);
        _instance = nullptr;
    }

    void beat() { _last_beat_ms = _run.elapsed(); }
    void pause() { _last_beat_ms = NEVER; }

    // How many stacks were taken in all; those beyond the slots gave way to longer or later ones.
    int taken() const { return _taken; }

    // The stacks kept that were taken within the stall that ended at `end_ms`.
    std::vector<Stack> within(qint64 end_ms, qint64 length_ms) const {
        std::vector<Stack> found;
        for (int slot = 0; slot < SLOTS; ++slot)
            if (const Slot& kept = _slots[slot];
                kept.depth > 0 && kept.at_ms <= end_ms && kept.at_ms >= end_ms - length_ms)
                found.push_back({kept.at_ms, {kept.frames, kept.frames + kept.depth}});
        std::ranges::sort(found, {}, &Stack::at_ms);
        return found;
    }

    // Where the thread stopped and the program's own frames under it, without the signal's own.
    // One run of addr2line names the program's frames of all the stacks. The thread sanitizer
    // does not survive the clone by which a process starts, so there its own symbolizer, which
    // names the frames of its reports, names them instead.
    static std::vector<QStringList> named(const std::vector<Stack>& stacks, int most) {
        Dl_info exe{};
        dladdr(reinterpret_cast<void*>(&StallStacks::_record), &exe);
        const auto in_exe = [&](void* frame, Dl_info& info) {
            return dladdr(frame, &info) && info.dli_fbase == exe.dli_fbase;
        };
        // Each frame once: the stacks of one run share most of theirs.
        const auto offset_of = [](void* frame, const Dl_info& info) {
            return reinterpret_cast<quintptr>(frame) - reinterpret_cast<quintptr>(info.dli_fbase) -
                   1;
        };
        QHash<quintptr, int> line_of;
        QStringList offsets;
        std::vector<void*> firsts; // A frame at each offset.
        for (const Stack& stack : stacks)
            for (void* frame : stack.frames) {
                Dl_info info{};
                if (!in_exe(frame, info))
                    continue;
                const quintptr offset = offset_of(frame, info);
                if (!line_of.contains(offset)) {
                    line_of.insert(offset, static_cast<int>(offsets.size()) * 2);
                    offsets << QString::number(offset, 16);
                    firsts.push_back(frame);
                }
            }
        // As addr2line prints them: each frame's function, then its place.
        QStringList output;
#ifdef SOAK_UNDER_THREAD_SANITIZER
        for (void* frame : firsts) {
            char function[512]{};
            __sanitizer_symbolize_pc(frame, "%f", function, sizeof function);
            const QString name = QString::fromUtf8(function);
            output << (name == "<null>" ? QString("??") : name) << QString();
        }
#else
        // Given no address, addr2line would read them from its input and wait there for good.
        if (!offsets.isEmpty()) {
            QProcess lines;
            lines.start("addr2line",
                        QStringList{"-f", "-C", "-e", QCoreApplication::applicationFilePath()}
                            << offsets);
            lines.closeWriteChannel();
            // A sanitized build can take long over many stacks: unnamed frames are better than
            // none.
            if (!lines.waitForFinished(600'000)) {
                lines.kill();
                lines.waitForFinished();
            }
            output = QString::fromUtf8(lines.readAllStandardOutput()).split('\n');
        }
#endif
        std::vector<QStringList> all;
        for (const Stack& stack : stacks) {
            QStringList names;
            // For a stack with none of the program's own frames, as a wait inside a library that
            // the event loop reached has, the libraries' frames that led to it, unexported ones
            // by library and offset.
            QStringList leading;
            bool has_own = false;
            // The handler's own frame and the signal's return come first.
            constexpr std::size_t HANDLER_FRAMES = 2;
            for (std::size_t index = 0; index < stack.frames.size(); ++index) {
                void* frame = stack.frames[index];
                Dl_info info{};
                QString name;
                bool unexported = false;
                if (in_exe(frame, info)) {
                    name = output.value(line_of.value(offset_of(frame, info), -1));
                } else if (info.dli_sname) {
                    int status = 0;
                    char* plain = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
                    name = status == 0 ? QString(plain) : QString(info.dli_sname);
                    std::free(plain);
                } else if (info.dli_fname) {
                    unexported = true;
                    name = QString("%1+0x%2")
                               .arg(QFileInfo(info.dli_fname).fileName())
                               .arg(offset_of(frame, info), 0, 16);
                }
                // The thread sanitizer's own frames lie in the program: those of its taking of
                // the stack and of its delivering the signal, at once in a call that blocks and
                // otherwise at the next call that it watches.
                const bool noise = name.isEmpty() || name == "??" || unexported ||
                                   name.contains("StallStacks") || name.startsWith("QtPrivate") ||
                                   name.startsWith("std::") || name.startsWith("void std::") ||
                                   name.contains("operator()") || name == "backtrace" ||
                                   name.startsWith("__tsan") || name.contains("__sanitizer");
                // Where it stopped, then the program's own frames.
                const bool own = !noise && name.startsWith("morvane::") &&
                                 !name.contains("Monkey") && !name.contains("Test::TestBody");
                has_own = has_own || own;
                if (!noise && names.size() < most && (names.size() < 2 || own))
                    names << name.left(110);
                if (index >= HANDLER_FRAMES && (!noise || unexported) &&
                    !name.startsWith("morvane::") && leading.size() < 3 * most)
                    leading << name.left(110);
            }
            all.push_back(has_own ? names : leading);
        }
        return all;
    }

private:
    // The first slots hold the stacks of the longest stalls, the others a ring of the latest.
    static constexpr int LONGEST = 1024;
    static constexpr int SLOTS = 4096;
    static constexpr int DEPTH = 64;
    static constexpr qint64 NEVER = std::numeric_limits<qint64>::max() / 2;
    static constexpr int NONE = -1;
    struct Slot {
        qint64 at_ms = 0;
        qint64 stalled_ms = 0; // How long the thread had not beaten when it was taken.
        int depth = 0;         // None taken yet while 0.
        void* frames[DEPTH];
    };

    // Once a stall passes the limit, and again each time it doubles. Only this thread chooses
    // slots and moves stacks between them, and only while no handler is writing one.
    void _watch() {
        qint64 next = _after;
        int ring = LONGEST;
        while (_watching) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const qint64 stale = _run.elapsed() - _last_beat_ms;
            if (stale < _after) {
                next = _after;
                continue;
            }
            if (stale < next || _writing.load(std::memory_order_acquire) != NONE)
                continue;
            next *= 2;
            _keep_if_long(_slots[ring]);
            _slots[ring].stalled_ms = stale;
            _slots[ring].depth = 0;
            _writing.store(ring, std::memory_order_release);
            ring = ring + 1 < SLOTS ? ring + 1 : LONGEST;
            pthread_kill(_gui, SIGUSR2);
        }
    }

    // A stack about to leave the ring takes the place of the shortest of the longest, if longer.
    void _keep_if_long(const Slot& leaving) {
        if (leaving.depth == 0)
            return;
        Slot* shortest = &_slots[0];
        for (int slot = 1; slot < LONGEST && shortest->depth > 0; ++slot)
            if (_slots[slot].depth == 0 || _slots[slot].stalled_ms < shortest->stalled_ms)
                shortest = &_slots[slot];
        if (shortest->depth == 0 || shortest->stalled_ms < leaving.stalled_ms)
            *shortest = leaving;
    }

    // The interrupted thread may be between a call and its reading of errno.
    static void _record(int) {
        const int interrupted_errno = errno;
        StallStacks* self = _instance;
        const int index = self ? self->_writing.load(std::memory_order_acquire) : NONE;
        if (index != NONE) {
            Slot& slot = self->_slots[index];
            slot.at_ms = self->_run.elapsed();
            slot.depth = backtrace(slot.frames, DEPTH);
            ++self->_taken;
            self->_writing.store(NONE, std::memory_order_release);
        }
        errno = interrupted_errno;
    }

    const qint64 _after;
    const QElapsedTimer& _run;
    pthread_t _gui{};
    std::atomic<qint64> _last_beat_ms{NEVER};
    std::atomic<bool> _watching{true};
    std::atomic<int> _taken{0};
    std::atomic<int> _writing{NONE}; // The slot that the handler is to fill next.
    std::unique_ptr<Slot[]> _slots;
    std::thread _watcher;
    static inline StallStacks* _instance = nullptr;
};

// The stand-in and its gateway on a thread of their own, and a driver there that breaks the
// gateway on its own schedule: kills and restarts on the same port, dropped sockets, sockets that
// go silent and sockets whose traffic is held back for a few seconds.
class ServicesElsewhere {
public:
    ServicesElsewhere(const Clock& clock, const QSslConfiguration& tls, quint32 seed)
        : _random(seed) {
        _thread.start();
        _context->moveToThread(&_thread);
        QObject::connect(&_thread, &QThread::finished, _context, &QObject::deleteLater);
        on_its_thread([&] { _parts = std::make_unique<Parts>(clock, tls); });
    }

    ~ServicesElsewhere() {
        on_its_thread([&] { _parts.reset(); });
        _thread.quit();
        _thread.wait();
    }

    // Runs the work there and waits for it.
    template <class Work>
    auto call(Work work) {
        decltype(work(std::declval<standin::GatewayService&>())) answer{};
        on_its_thread([&] { answer = work(_parts->gateway); });
        return answer;
    }

    // The heap that the stand-in's records of the run take: the gateway's frames, answers and
    // executions, the desk's book and deals, the relay's requests and the bug reports. Measured as
    // the heap that a copy of them takes, there, while nothing else allocates.
    double records_mb() {
        double taken = 0;
        on_its_thread([&] {
            const standin::GatewayService& gateway = _parts->gateway;
            standin::StandIn& site = _parts->site;
            const double before = heap_in_use_mb();
            const auto copy = std::make_tuple(
                gateway.commands(), gateway.command_logins(), gateway.command_times(),
                gateway.answers(), gateway.executions(), gateway.fingerprint_executions(),
                site.desk().position_rows(), site.desk().order_rows(), site.desk().deal_rows(),
                site.relay().requests(), site.support().bug_reports());
            taken = heap_in_use_mb() - before;
        });
        return taken;
    }

    quint16 gateway_port() {
        return call([this](standin::GatewayService&) { return _parts->gateway_server.port(); });
    }
    QString gateway_url() {
        return call([this](standin::GatewayService&) { return _parts->gateway_server.base_url(); });
    }
    QString site_url() {
        return call([this](standin::GatewayService&) { return _parts->site.base_url(); });
    }
    QString token() {
        return call([this](standin::GatewayService&) { return _parts->site.token(); });
    }

    void start_faults() {
        _clock.start();
        QMetaObject::invokeMethod(_context, [this] { _next_fault(); });
    }
    // Stops the driver and leaves the gateway up and talking.
    void end_faults() {
        on_its_thread([this] {
            _stopping = true;
            if (_down)
                _restart(true);
            _parts->gateway.release_held_traffic();
            _parts->gateway.end_stall();
        });
    }

    // What the driver did, and what it did last, for the reports.
    std::map<QString, int> fault_counts() const {
        const std::lock_guard lock(_log_lock);
        return _counts;
    }
    QString last_fault() const {
        const std::lock_guard lock(_log_lock);
        return _last.isEmpty() ? QString("no fault yet") : _last;
    }

private:
    struct Parts {
        Parts(const Clock& clock, const QSslConfiguration& tls)
            : site({}, &clock),
              gateway_server(site.token(), tls),
              gateway(gateway_server, site.desk()) {
            EXPECT_TRUE(succeeded(site.start()));
            EXPECT_TRUE(succeeded(gateway_server.listen()));
        }
        standin::StandIn site;
        standin::Server gateway_server;
        standin::GatewayService gateway;
    };

    void on_its_thread(const std::function<void()>& work) {
        QMetaObject::invokeMethod(_context, work, Qt::BlockingQueuedConnection);
    }

    void _log(const QString& kind, const QString& detail) {
        const std::lock_guard lock(_log_lock);
        ++_counts[kind];
        _last = QString("%1 %2 at %3 s").arg(kind, detail).arg(seconds_since(_clock), 0, 'f', 1);
    }

    void _after(int ms, std::function<void()> work) {
        QTimer::singleShot(ms, _context, [this, work = std::move(work)] {
            if (!_stopping)
                work();
        });
    }

    void _next_fault() {
        _after(_random.bounded(3000, 15000), [this] { _fault(); });
    }

    void _fault() {
        standin::GatewayService& gateway = _parts->gateway;
        gateway.close_positions_beyond(KEPT_POSITIONS);
        const bool command = _random.bounded(2) == 0;
        const QString socket = command ? "command" : "stream";
        const int lasting = _random.bounded(1000, 6000);
        const QString for_ms = QString("for %1 ms").arg(lasting);
        switch (_random.bounded(6)) {
        case 0: {
            gateway.kill();
            _down = true;
            const bool keep = _random.bounded(100) < 70;
            _log("kill", QString("%1, sessions %2").arg(for_ms, keep ? "kept" : "forgotten"));
            _after(lasting, [this, keep] {
                _restart(keep);
                _next_fault();
            });
            return;
        }
        case 1:
            _parts->gateway_server.drop_sockets();
            _log("drop", "every socket");
            break;
        case 2:
            gateway.drop_streams();
            _log("drop", "the streams");
            break;
        case 3:
        case 4:
            gateway.hold_traffic(command);
            _log("hold", socket + " traffic " + for_ms);
            _after(lasting, [this] {
                _parts->gateway.release_held_traffic();
                _next_fault();
            });
            return;
        default:
            gateway.stall_sockets(command);
            _log("stall", socket + " sockets " + for_ms);
            _after(lasting, [this] {
                _parts->gateway.end_stall();
                _next_fault();
            });
            return;
        }
        _next_fault();
    }

    void _restart(bool keep_sessions) {
        if (const auto started = _parts->gateway.restart(keep_sessions); !started) {
            _log("restart failed", started.error().message);
            _after(500, [this, keep_sessions] { _restart(keep_sessions); });
            return;
        }
        _down = false;
        _log("restart", keep_sessions ? "keeping sessions" : "forgetting sessions");
    }

    QThread _thread;
    QObject* _context = new QObject;
    std::unique_ptr<Parts> _parts;
    QRandomGenerator _random;
    QElapsedTimer _clock;
    bool _down = false;
    bool _stopping = false;

    mutable std::mutex _log_lock;
    std::map<QString, int> _counts;
    QString _last;
};

// What tells one order of the trader's from another on the wire. A Magic order carries its client
// tag; a trade panel order is told by its lot size, since the test gives every press of Buy or Sell
// a lot size of its own; a pending order by the tag in its comment. A resend of the same order
// repeats all of it. Changes of levels, which are the same when carried out twice, have none.
QString order_identity(const Json& frame) {
    const QString cmd = first_text(frame, {"cmd"});
    if (cmd == "position.create.magic" && !first_text(frame, {"client_tag"}).isEmpty())
        return cmd + ' ' + first_text(frame, {"client_tag"});
    QStringList parts{cmd};
    if (cmd == "order.create" || cmd == "position.create.magic") {
        for (const char* key :
             {"symbol", "order_type", "side", "volume", "price", "sl", "tp", "comment"})
            parts << as_text(field(frame, key));
    } else if (cmd == "position.close") {
        parts << as_text(field(frame, "position")) << as_text(field(frame, "volume"));
    } else {
        return {};
    }
    return parts.join(' ');
}

bool carried_out(const Json& answer) {
    const auto retcode = first_integer(field(field(answer, "data"), "result"), {"retcode"});
    return is_truthy(field(answer, "ok")) && (retcode == 10009 || retcode == 10010);
}

bool is_order_button(const QPushButton& button) {
    return button.property("role").toString() == "tradeAction";
}

struct Stall {
    qint64 ms = 0;
    qint64 end_ms = 0;
    qint64 waited_ms = 0; // Of which ready to run and waiting for a processor.
    QString doing;
    bool theme = false;    // The window was restyled for the other theme meanwhile.
    bool closing = false;  // The window closed meanwhile.
    bool starting = false; // The window had been shown again and was not yet in use.
};

class GatewaySoak : public Journey {
protected:
    void SetUp() override {
        Journey::SetUp();
        const auto seed = static_cast<quint32>(qEnvironmentVariableIntValue("GATEWAY_SOAK_SEED"));
        elsewhere.emplace(clock, leaf_tls(test_authority("ours")), seed);
        ASSERT_TRUE(succeeded(save_credentials(store->state(), {.token = elsewhere->token()})));
        remember_accounts();
        // So that Magic trades: a fixed risk and a default take-profit.
        MoneyManagementSettings settings;
        settings.fixed.value = 20;
        settings.default_tp = {true, 2};
        ASSERT_TRUE(succeeded(save_money_management_settings(store->state(), settings)));
    }

    void TearDown() override {
        workstation.reset();
        elsewhere.reset();
        Journey::TearDown();
    }

    // The stand-in's data server, as the trader chose it. The monkey can add another and pick it,
    // one that serves no bars, and the program keeps a server that the trader picked: the charts
    // of the next start could not load. Each start has the stand-in's again.
    void remember_data_server() {
        ServerMemory servers(store->state(), Site(elsewhere->site_url()));
        servers.save_manual_base_url(elsewhere->site_url());
        servers.save_current_base_url(elsewhere->site_url());
    }

    // As the trader fetched them earlier. The monkey can remove them; each start has them again.
    void remember_accounts() {
        ASSERT_TRUE(succeeded(store->linked_accounts().upsert_broker_account_cache(
            standin_broker_account(elsewhere->gateway_url()))));
        ASSERT_TRUE(succeeded(
            store->demo_accounts().replace_demo_accounts_cache({Json{{"account_no", "1001"}}})));
    }

    // `shown` runs as soon as the window shows, before the charts load.
    void start_with_gates_open(const std::function<void()>& shown = {}) {
        workstation.reset();
        remember_accounts();
        remember_data_server();
        workstation.emplace(
            Environment{.clock = clock,
                        .scheduler = scheduler,
                        .store = store.shared(),
                        .site = Site(elsewhere->site_url()),
                        .gates = ReleaseGates{},
                        .gateway = {.public_host = "127.0.0.1",
                                    .public_tls_port = elsewhere->gateway_port(),
                                    .internal_hosts = {},
                                    .ca_cert_path = test_authority("ours") + "/ca.pem"}});
        window().show();
        if (shown)
            shown();
        window().resize(1600, 900);
        activate_window();
        // That dialog calls the real site, and can start this program a second time.
        window().commands().action(Command::Authentication)->setEnabled(false);
        // As a trader's day: the one window, never closed.
        if (one_window)
            window().commands().action(Command::Exit)->setEnabled(false);
    }

    QTreeWidget& accounts_tree() {
        return child<QTreeWidget>(open_dock(EdgeDock::Accounts), "tradeAccountsDockTree");
    }

    static bool connect_under_way(const QString& title) {
        return title.contains("Opening broker session") || title.contains("Warming up");
    }

    bool on_broker() {
        return app().trade_account.selection().is_broker() &&
               window().windowTitle().contains("Connected");
    }

    // As a trader would, picks the account again when a connect has failed, as it may while the
    // gateway is down.
    void connect_broker_account() {
        QTreeWidget& tree = accounts_tree();
        // The dock fills its tree again as accounts change: rows are looked up at each pick.
        const auto rows_with = [&](const QString& text) {
            return tree.findItems(text, Qt::MatchContains | Qt::MatchRecursive);
        };
        const QString broker = standin::TradeDesk::ACCOUNT_NUMBER;
        ASSERT_TRUE(in_time([&] { return rows_with(broker).size() == 1; }));
        QElapsedTimer since_pick;
        ASSERT_TRUE(in_time([&] {
            const QString title = window().windowTitle();
            if (title.contains("Connected"))
                return true;
            if (since_pick.isValid() && since_pick.elapsed() <= RECONNECT_PICK_MS)
                return false;
            since_pick.start();
            // The dock acts on a change of its selection, and a click on the row already
            // selected changes none. Unless the connect is still under way, the trader picks
            // the data-only source first, then the broker account again, which connects it.
            if (const auto rows = rows_with(broker);
                !connect_under_way(title) && !rows.isEmpty() && rows.front()->isSelected()) {
                if (const auto data_only = rows_with("Only data from morVane servers");
                    !data_only.isEmpty())
                    click_at(*tree.viewport(), tree.visualItemRect(data_only.front()).center());
            }
            if (const auto rows = rows_with(broker); !rows.isEmpty())
                click_at(*tree.viewport(), tree.visualItemRect(rows.front()).center());
            return false;
        })) << window().windowTitle().toStdString();
        open_dock(EdgeDock::LiveTrades);
        activate_window();
    }

    // The trader's favourite places: Buy and Sell, the close buttons of Live Trades, the lines of
    // the positions on the chart, and the rows of the Accounts dock, the broker's most of all.
    std::optional<Monkey::Aim> aim() {
        if (one_window)
            if (auto back = back_to_broker())
                return back;
        const int pick = static_cast<int>(random.bounded(100));
        // A switch of plan builds its panels over several turns, and the monkey may aim in
        // between, when the first chart is not there yet.
        ChartPanel* first = app().panels.at(0);
        if (pick < 35) {
            if (!first)
                return std::nullopt;
            const QString side = random.bounded(2) ? "Buy" : "Sell";
            for (auto* button : first->trade_panel().findChildren<QPushButton*>())
                if (is_order_button(*button) && button->isVisible() && button->text() == side)
                    return Monkey::Aim{button, button->rect().center(), {}};
            return std::nullopt;
        }
        if (pick < 55) {
            QList<QPushButton*> closes;
            for (auto* button : window().findChildren<QPushButton*>("liveTradesCloseBtn"))
                if (button->isVisible() && button->isEnabled())
                    closes << button;
            if (closes.isEmpty())
                return std::nullopt;
            QPushButton* button = closes[static_cast<int>(random.bounded(closes.size()))];
            return Monkey::Aim{button, button->rect().center(), {}};
        }
        if (pick < 85)
            return line_drag();
        if (!window().docks().is_shown(EdgeDock::Accounts))
            return dock_tab(EdgeDock::Accounts);
        QTreeWidget& tree = accounts_tree();
        QList<QTreeWidgetItem*> rows = tree.findItems(standin::TradeDesk::ACCOUNT_NUMBER,
                                                      Qt::MatchContains | Qt::MatchRecursive);
        if (!one_window && random.bounded(100) < 30)
            rows = tree.findItems("", Qt::MatchContains | Qt::MatchRecursive);
        if (rows.isEmpty())
            return std::nullopt;
        QTreeWidgetItem* row = rows[static_cast<int>(random.bounded(rows.size()))];
        return Monkey::Aim{tree.viewport(), tree.visualItemRect(row).center(), {}};
    }

    // The one window's trader works the broker account all day, as the restarts of the other run
    // have it at each start. The picks in the dock are the broker's; a stray click or key that
    // took the window to another account is undone at the next aimed gesture, before anything
    // else; and a connect that failed while the gateway was down, and that the program has not
    // taken up again within the time a trader waits, is picked afresh through the data-only
    // source, as at the start. The random clicks still reach the dock and the other accounts.
    std::optional<Monkey::Aim> back_to_broker() {
        const bool is_broker = app().trade_account.selection().is_broker();
        const QString title = window().windowTitle();
        if (is_broker && title.contains("Connected")) {
            off_broker.invalidate();
            return std::nullopt;
        }
        if (!off_broker.isValid())
            off_broker.start();
        if (is_broker && (connect_under_way(title) || off_broker.elapsed() <= RECONNECT_PICK_MS))
            return std::nullopt;
        if (!window().docks().is_shown(EdgeDock::Accounts))
            return dock_tab(EdgeDock::Accounts);
        QTreeWidget& tree = accounts_tree();
        const auto rows = tree.findItems(is_broker ? QString("Only data from morVane servers")
                                                   : QString(standin::TradeDesk::ACCOUNT_NUMBER),
                                         Qt::MatchContains | Qt::MatchRecursive);
        // The monkey removed the account in the accounts dialog: the trader adds it again as it
        // was, as each start of the other run has it, and picks it at the next aimed gesture.
        if (rows.isEmpty() && !is_broker) {
            remember_accounts();
            app().trade_accounts_menu.refresh_trade_accounts_menu();
        }
        if (rows.isEmpty())
            return std::nullopt;
        if (is_broker)
            off_broker.restart();
        return Monkey::Aim{tree.viewport(), tree.visualItemRect(rows.front()).center(), {}};
    }

    // Each chart, whether it is live, and what its loading overlay says when it shows.
    QString chart_states() {
        QStringList states;
        const QStringList names = charts();
        const auto panels = app().panels.all();
        for (std::size_t slot = 0; slot < panels.size(); ++slot) {
            ChartPanel* shown = panels[slot];
            QString state =
                names.value(static_cast<int>(slot)) + (is_live(shown) ? " live" : " not live");
            if (shown->loading_overlay().isVisible())
                state += " (\"" + shown->loading_overlay().message() + "\")";
            states << state;
        }
        return states.join(", ");
    }

    // The dock's tab, to open it: the monkey's clicks are the only ones while it plays.
    std::optional<Monkey::Aim> dock_tab(EdgeDock key) {
        for (EdgeTabBar* tabs : window().findChildren<EdgeTabBar*>()) {
            const auto found = std::ranges::find(tabs->keys(), key);
            if (found != tabs->keys().end() && tabs->isVisible())
                return Monkey::Aim{
                    tabs,
                    tabs->tabRect(static_cast<int>(found - tabs->keys().begin())).center(),
                    {}};
        }
        return std::nullopt;
    }

    // From a position's stop, target or entry on the first chart, up or down a little.
    std::optional<Monkey::Aim> line_drag() {
        const auto& positions = app().live_book.positions();
        if (positions.empty() || !app().panels.view_at(0))
            return std::nullopt;
        const PositionRow& position =
            positions[static_cast<std::size_t>(random.bounded(static_cast<int>(positions.size())))];
        const double levels[] = {position.sl, position.tp, position.price_open};
        const double price = levels[random.bounded(3)];
        const auto y = price > 0 ? canvas(0).scene_y_for_price(price) : std::nullopt;
        const QRectF area = canvas(0).plot_data_scene_rect();
        if (!y || !area.contains(area.center().x(), *y))
            return std::nullopt;
        const int x = static_cast<int>(area.left() + area.width() * random.bounded(20, 80) / 100);
        const int by = random.bounded(10, 70) * (random.bounded(2) ? 1 : -1);
        return Monkey::Aim{&surface(0), {x, static_cast<int>(std::lround(*y))}, {0, by}};
    }

    std::optional<ServicesElsewhere> elsewhere;
    const bool one_window = qEnvironmentVariableIsSet("GATEWAY_SOAK_ONE_WINDOW");
    QElapsedTimer off_broker; // Since the window was last on the broker account, connected.
    QRandomGenerator random{
        static_cast<quint32>(qEnvironmentVariableIntValue("GATEWAY_SOAK_SEED"))};
};

// Every press of Buy or Sell gets a lot size that no press before it had.
class FreshLots : public QObject {
public:
    FreshLots() { qApp->installEventFilter(this); }
    ~FreshLots() override { qApp->removeEventFilter(this); }
    int presses() const { return _presses; }

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        const bool press = event->type() == QEvent::MouseButtonPress ||
                           event->type() == QEvent::MouseButtonDblClick;
        auto* button = press ? qobject_cast<QPushButton*>(target) : nullptr;
        if (!button || !is_order_button(*button))
            return false;
        auto* trade_panel = qobject_cast<TradePanel*>(button->parentWidget());
        for (QWidget* parent = button->parentWidget(); parent && !trade_panel;
             parent = parent->parentWidget())
            trade_panel = qobject_cast<TradePanel*>(parent);
        if (auto* lots =
                trade_panel ? trade_panel->findChild<QDoubleSpinBox*>("tradeLotInput") : nullptr)
            lots->setValue(0.01 * ++_presses);
        return false;
    }

private:
    int _presses = 0;
};

TEST_F(GatewaySoak, NoOrderIsCarriedOutTwiceTheWindowKeepsUpAndMemoryStaysFlat) {
    const AllowedQtWarning no_sound_server("PulseAudioService");
    const bool is_soak = qEnvironmentVariableIsSet("GATEWAY_SOAK_SECONDS");
    const std::chrono::seconds length =
        is_soak ? std::chrono::seconds(qEnvironmentVariableIntValue("GATEWAY_SOAK_SECONDS"))
                : SHORT_RUN;
    start_with_gates_open();
    ASSERT_TRUE(all_go_live());
    connect_broker_account();
    if (HasFatalFailure())
        return;

    // The heartbeat: the longest gaps between its beats are the window's stalls.
    QElapsedTimer run;
    run.start();
    std::vector<Stall> stalls;
    qint64 longest = 0;
    Monkey* playing = nullptr;
    QElapsedTimer beat;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    StallStacks stacks(STACK_AFTER, run);
    ReadyWait ready_wait;
    bool theme_switched = false;
    // What a start that the trader sees is doing, from the window's showing until it is in use.
    QString starting;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        stacks.beat();
        const qint64 gap = beat.restart() - HEARTBEAT.count();
        const qint64 waited = ready_wait.ms_since_last();
        longest = std::max(longest, gap);
        if (gap >= REPORTED_STALL.count())
            stalls.push_back({gap, run.elapsed(), std::min(waited, gap),
                              (!starting.isEmpty() ? starting
                               : playing           ? playing->gesture()
                                                   : QString("between starts")) +
                                  "; " + elsewhere->last_fault(),
                              theme_switched, !window().isVisible(), !starting.isEmpty()});
        theme_switched = false;
    });
    const auto beat_again = [&] {
        QObject::connect(&app().theme, &CurrentTheme::changed, &heartbeat,
                         [&] { theme_switched = true; });
        beat.start();
        stacks.beat(); // A stall before the first beat has its stacks too.
        ready_wait.ms_since_last();
        heartbeat.start(HEARTBEAT);
    };

    std::vector<MemorySample> memory;
    const auto sample_memory = [&](double at) {
        memory.push_back(MemorySample::now(at));
        memory.back().on_broker = on_broker();
        if (one_window)
            memory.back().records_mb = elsewhere->records_mb();
    };
    sample_memory(0);
    std::vector<StartMemory> starts_memory;
    const auto sample_every = is_soak ? std::chrono::seconds(60) : std::chrono::seconds(10);
    QElapsedTimer since_advance;
    since_advance.start();
    int gestures = 0;
    int gestures_on_broker = 0;
    const FreshLots lots;
    Monkey monkey(static_cast<quint32>(qEnvironmentVariableIntValue("GATEWAY_SOAK_SEED")), [&] {
        ++gestures;
        gestures_on_broker += on_broker() ? 1 : 0;
        // The program's clock keeps pace with the gateway's, which is the machine's, a turn of its
        // tasks at each gesture.
        scheduler.advance_a_turn(std::min<Millis>(Millis(since_advance.restart()), 250ms));
        const double at = seconds_since(run);
        if (at - memory.back().at >= static_cast<double>(sample_every.count()))
            sample_memory(at);
        return !HasFatalFailure() && run.elapsed() < std::chrono::milliseconds(length).count();
    });
    monkey.aim_at(AIMED_PERCENT, [&] { return aim(); });
    playing = &monkey;
    elsewhere->start_faults();
    beat_again();

    // Each time the monkey finds Exit, the program starts again on what it left behind. The
    // heartbeat goes on through the close, which hides the window at once, stops while there is
    // no window at all, and beats again from the moment the new window shows: its turns until the
    // charts are live and the account connected are judged as a start's.
    // While the monkey has let go (the close, a start, the end), a box that work still under way
    // opens is closed as a trader would close it, or its loop would hold the run. Each is counted
    // by what the program was doing: once the close has begun the window asks nothing.
    QTimer dismiss;
    QString let_go;
    std::map<QString, QStringList> closed_boxes;
    QObject::connect(&dismiss, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activePopupWidget();
        if (!box)
            box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box)
            return;
        closed_boxes[let_go].push_back(QString(box->metaObject()->className()) + " \"" +
                                       box->windowTitle() + '"');
        if (auto* dialog = qobject_cast<QDialog*>(box))
            dialog->reject();
        else
            box->close();
    });
    int starts = 1;
    for (;; ++starts) {
        dismiss.stop();
        monkey.play(window());
        const bool ended =
            HasFatalFailure() || run.elapsed() >= std::chrono::milliseconds(length).count();
        let_go = ended ? "at the end" : "closing";
        dismiss.start(50);
        if (ended)
            break;
        // What Exit began goes on over the turns of the event loop, which the heartbeat measures.
        EXPECT_TRUE(in_time([&] { return !app().shutdown.is_running(); }));
        heartbeat.stop();
        stacks.pause();
        const double closed_at = seconds_since(run);
        const double closing = heap_in_use_mb();
        workstation.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        starts_memory.push_back({closed_at, closing, heap_in_use_mb(), elsewhere->records_mb()});
        let_go = "starting";
        start_with_gates_open([&] {
            // What the trader left, which tells one start from another.
            const bool light = app().theme.mode() == ThemeMode::Light;
            const bool on_broker = app().trade_account.selection().is_broker();
            starting = QString("starting: the charts go live (%1 charts, %2 theme%3)")
                           .arg(app().panels.count())
                           .arg(light ? "light" : "dark", on_broker ? ", on the broker" : "");
            beat_again();
        });
        // A start that fails ends the run, but what was measured up to it is still reported.
        if (!all_go_live()) {
            ADD_FAILURE() << "not every chart went live after start " << starts + 1 << ": "
                          << chart_states().toStdString();
            break;
        }
        starting = "starting: the broker account connects";
        if (!app().trade_account.selection().is_broker())
            connect_broker_account();
        starting.clear();
    }
    heartbeat.stop();
    stacks.pause();
    playing = nullptr;
    // Before the figures below are gathered, which take memory of their own.
    sample_memory(seconds_since(run));
    elsewhere->end_faults();
    // What was held or under way has time to arrive.
    QElapsedTimer settling;
    settling.start();
    ASSERT_TRUE(in_time([&] { return settling.elapsed() > 5000; }));

    // (a) Every order the gateway carried out, by what tells the trader's orders apart.
    const auto [frames, answers, executions] = elsewhere->call([](standin::GatewayService& g) {
        return std::tuple(g.commands(), g.answers(), g.executions());
    });
    std::map<QString, QStringList> carried;
    std::set<QString> seen;
    for (const Json& frame : frames) {
        const QString id = first_text(frame, {"id"});
        const auto answer = answers.find(id);
        const QString identity = order_identity(frame);
        if (identity.isEmpty() || answer == answers.end() || !carried_out(answer->second) ||
            !seen.insert(id).second)
            continue;
        carried[identity].push_back(id);
    }
    std::map<QString, int> by_kind;
    for (const auto& [identity, ids] : carried) {
        ++by_kind[identity.section(' ', 0, 0)];
        EXPECT_EQ(ids.size(), 1) << identity.toStdString() << " was carried out as "
                                 << ids.join(", ").toStdString();
    }
    for (const auto& [id, times] : executions)
        EXPECT_LE(times, 1) << "command " << id.toStdString();

    // (b) The stalls, longest first, with the GUI thread's stacks, in kinds: restyling the whole
    // window for the other theme, closing it, starting it again, the trading road on the stack,
    // the rest, and long ones whose stacks gave way to longer or later ones. A short run judges
    // each without the time its thread waited for a processor; the soak, on a quiet machine, as it
    // stands.
    std::ranges::sort(stalls, std::greater{}, &Stall::ms);
    std::vector<StallStacks::Stack> taken;
    std::vector<std::size_t> first_of;
    for (const Stall& stall : stalls) {
        first_of.push_back(taken.size());
        const auto within = stacks.within(stall.end_ms, stall.ms + HEARTBEAT.count());
        taken.insert(taken.end(), within.begin(), within.end());
    }
    first_of.push_back(taken.size());
    const std::vector<QStringList> names = StallStacks::named(taken, 8);
    const QRegularExpression trading_road(TRADING_ROAD);
    struct Kind {
        int count = 0;
        int over_limit = 0;
        qint64 longest = 0;
        qint64 judged = 0; // The longest as judged.
    };
    std::map<QString, Kind> kinds;
    std::cout << "Longest GUI stall " << longest << " ms; " << stalls.size() << " of "
              << REPORTED_STALL.count() << " ms or more; " << stacks.taken() << " stacks taken, "
              << taken.size() << " kept with them. The worst of each kind:\n";
    for (std::size_t index = 0; index < stalls.size(); ++index) {
        const Stall& stall = stalls[index];
        const bool named = first_of[index] < first_of[index + 1];
        QString kind = stall.theme                                 ? "theme switch"
                       : stall.closing                             ? "closing"
                       : stall.starting                            ? "start"
                       : !named && stall.ms >= STALL_LIMIT.count() ? "no stack kept"
                                                                   : "other";
        for (std::size_t stack = first_of[index]; stack < first_of[index + 1]; ++stack)
            if (kind == "other" && names[stack].join(' ').contains(trading_road))
                kind = "trading road";
        Kind& figures = kinds[kind];
        figures.longest = std::max(figures.longest, stall.ms);
        figures.judged = std::max(figures.judged, is_soak ? stall.ms : stall.ms - stall.waited_ms);
        figures.over_limit += stall.ms > STALL_LIMIT.count() ? 1 : 0;
        if (figures.count++ >= SHOWN_PER_KIND)
            continue;
        std::cout << "  " << stall.ms << " ms (" << stall.waited_ms
                  << " waiting for a processor) at " << static_cast<double>(stall.end_ms) / 1000
                  << " s, " << kind.toStdString() << ": " << stall.doing.toStdString() << '\n';
        for (std::size_t stack = first_of[index]; stack < first_of[index + 1]; ++stack)
            std::cout << "    in " << names[stack].join(" < ").toStdString() << '\n';
    }
    for (const auto& [kind, figures] : kinds)
        std::cout << "  " << kind.toStdString() << ": " << figures.count << ", "
                  << figures.over_limit << " over " << STALL_LIMIT.count() << " ms, the longest "
                  << figures.longest << " ms, judged " << figures.judged << " ms\n";
    if (JUDGES_STALLS && is_soak) {
        for (const auto& [kind, figures] : kinds)
            EXPECT_LE(figures.judged, STALL_LIMIT.count())
                << "the window waited, " << kind.toStdString();
    } else if (JUDGES_STALLS) {
        for (const char* kind : {"trading road", "other", "no stack kept", "start"})
            EXPECT_LE(kinds[kind].judged, SHORT_RUN_STALL_LIMIT.count()) << kind;
    } else {
        std::cout << "  (not judged under the thread sanitizer)\n";
    }

    // (c) Memory, each sample, and how much the heap in use grew over the last ten minutes.
    const auto print = [&](const char* title, auto figure) {
        std::cout << title << " by second:";
        for (const MemorySample& sample : memory)
            std::cout << ' ' << static_cast<int>(sample.at) << ':' << std::lround(figure(sample));
        std::cout << '\n';
    };
    print("Resident MB", [](const MemorySample& sample) { return sample.resident_mb; });
    print("Of files MB", [](const MemorySample& sample) { return sample.file_mb; });
    print("Heap in use MB", [](const MemorySample& sample) { return sample.heap_in_use_mb; });
    if (one_window)
        print("Of it the stand-in's records MB",
              [](const MemorySample& sample) { return sample.records_mb; });
    print("Heap held MB", [](const MemorySample& sample) { return sample.heap_held_mb; });
    print("Threads", [](const MemorySample& sample) { return sample.threads; });
    print("On the broker", [](const MemorySample& sample) { return sample.on_broker ? 1 : 0; });
    print("Heap arenas", [](const MemorySample& sample) { return sample.arenas; });
    std::cout << "Heap arenas at the end, held MB / free MB / free blocks:";
    for (const Arena& arena : heap_arenas())
        std::cout << ' ' << arena.number << ':' << std::lround(arena.held_mb) << '/'
                  << std::lround(arena.free_mb) << '/' << arena.free_blocks;
    std::cout << '\n';
    if (qEnvironmentVariableIsSet("GATEWAY_SOAK_TRIM"))
        print("Resident once trimmed MB",
              [](const MemorySample& sample) { return sample.trimmed_resident_mb; });
    std::cout << "At each close, by second: heap in use MB between starts / of it the stand-in's "
                 "records / held by the program:";
    for (const StartMemory& sample : starts_memory)
        std::cout << ' ' << static_cast<int>(sample.at) << ':' << std::lround(sample.between_mb)
                  << '/' << std::lround(sample.records_mb) << '/'
                  << std::lround(sample.program_mb());
    std::cout << '\n';
    const double run_s = memory.back().at;
    const auto flat_from = static_cast<double>(std::chrono::seconds(FLAT_SPAN).count());
    const bool long_enough =
        run_s >= static_cast<double>(std::chrono::seconds(WARM_UP + FLAT_SPAN).count());
    if (long_enough) {
        const auto start = std::ranges::find_if(
            memory, [&](const MemorySample& sample) { return sample.at >= run_s - flat_from; });
        std::cout << "Growth over the last ten minutes: heap in use, sampled each minute "
                  << memory.back().heap_in_use_mb - start->heap_in_use_mb << " MB, resident "
                  << memory.back().resident_mb - start->resident_mb << " MB\n";
    }
    // The one window's run has no closes to judge.
    if (long_enough && !one_window) {
        // The closes of the first and of the last three minutes of those ten.
        const double third = flat_from * 0.3;
        std::vector<StartMemory> first;
        std::vector<StartMemory> last;
        for (const StartMemory& sample : starts_memory) {
            if (sample.at >= run_s - flat_from && sample.at < run_s - flat_from + third)
                first.push_back(sample);
            if (sample.at >= run_s - third)
                last.push_back(sample);
        }
        ASSERT_FALSE(first.empty() || last.empty())
            << "too few closes to judge the memory: " << first.size() << " and " << last.size();
        const double between = last.back().between_mb - first.front().between_mb;
        const double records = last.back().records_mb - first.front().records_mb;
        const double left = last.back().left_mb() - first.front().left_mb();
        const auto program = [](const std::vector<StartMemory>& samples) {
            std::vector<double> held;
            for (const StartMemory& sample : samples)
                held.push_back(sample.program_mb());
            return median(held);
        };
        const double held = program(last) - program(first);
        std::cout << "Growth over the last ten minutes: between starts " << between
                  << " MB, of which the stand-in's records " << records << " MB and the rest "
                  << left << " MB; held by the program at its close (medians of " << first.size()
                  << " and " << last.size() << " closes) " << held << " MB\n";
        EXPECT_LE(left, FLAT_GROWTH_MB)
            << "the heap left between starts grew, besides the stand-in's records";
        EXPECT_LE(held, FLAT_GROWTH_MB) << "what the program holds grew";
    }

    std::cout << gestures << " gestures, " << gestures_on_broker
              << " of them on the broker account, connected; " << lots.presses()
              << " presses of Buy or Sell, " << starts << " starts, " << frames.size()
              << " command frames; carried out:";
    for (const auto& [kind, count] : by_kind)
        std::cout << ' ' << kind.toStdString() << ' ' << count;
    std::cout << "; faults:";
    for (const auto& [kind, count] : elsewhere->fault_counts())
        std::cout << ' ' << kind.toStdString() << ' ' << count;
    std::cout << "; in " << monkey.visited().values().join(' ').toStdString() << '\n';
    std::cout << "Boxes closed while the monkey had let go:";
    for (const auto& [when, boxes] : closed_boxes)
        std::cout << ' ' << when.toStdString() << ' ' << boxes.size() << " ("
                  << boxes.join(", ").toStdString() << ')';
    std::cout << (closed_boxes.empty() ? " none\n" : "\n");
    EXPECT_FALSE(closed_boxes.contains("closing")) << "a box opened over the closing window";
    EXPECT_FALSE(carried.empty()) << "no order was carried out at all";
}

} // namespace
} // namespace morvane::test
