#include "app/update/update_runner.h"

#include "app/update/detached_process.h"
#include "app/update/package_stage.h"
#include "app/update/update_info.h"
#include "base/core/files.h"
#include "base/core/guarded_call.h"
#include "base/core/text.h"
#include "base/platform/installed_version.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <thread>
#include <unistd.h>
#include <vector>

namespace morvane {
namespace fs = std::filesystem;
namespace {

constexpr Millis EXIT_POLL = 100ms;
constexpr char NEW_SUFFIX[] = ".update-new";
constexpr char OLD_SUFFIX[] = ".update-old";

fs::path path_of(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

QString text_of(const std::error_code& error) {
    return QString::fromStdString(error.message());
}

class RunLog {
public:
    explicit RunLog(QString path) : _path(std::move(path)) {
        QFile file(_path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write("[apply_update] starting\n");
    }
    void line(const QString& text) const {
        QFile file(_path);
        if (file.open(QIODevice::Append))
            file.write(("[apply_update] " + text + '\n').toUtf8());
    }
    const QString& path() const { return _path; }

private:
    QString _path;
};

bool has_exited(qint64 pid) {
    if (::kill(static_cast<pid_t>(pid), 0) != 0)
        return errno == ESRCH;
    // A process that has exited but not been reaped yet holds nothing of ours.
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && line.mid(end + 2, 1) == "Z";
}

bool wait_for_exit(qint64 pid, Millis limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!has_exited(pid)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(EXIT_POLL);
    }
    return true;
}

// A folder that holds only one folder stands for that folder.
fs::path looked_into(const fs::path& stage) {
    std::error_code error;
    fs::directory_iterator entries(stage, error);
    if (error)
        return stage;
    std::vector<fs::directory_entry> found;
    for (const auto& entry : entries) {
        found.push_back(entry);
        if (found.size() > 1)
            return stage;
    }
    // A lone `exe_folder` or `data_folder` is a layout of its own, not a wrapping folder.
    const auto is_layout = [](const fs::path& path) {
        return path.filename() == "exe_folder" || path.filename() == "data_folder";
    };
    if (found.size() == 1 && found.front().is_directory(error) &&
        !found.front().is_symlink(error) && !is_layout(found.front().path()))
        return found.front().path();
    return stage;
}

Result<> copy_entry(const fs::path& source, const fs::path& destination) {
    std::error_code error;
    const fs::file_status status = fs::status(source, error);
    if (error)
        return fail(format_text("Cannot read {}: {}", QString::fromStdString(source.string()),
                                text_of(error)));
    if (fs::is_directory(status)) {
        fs::create_directories(destination, error);
        if (error)
            return fail(format_text("Cannot create {}: {}",
                                    QString::fromStdString(destination.string()), text_of(error)));
        for (const auto& entry : fs::directory_iterator(source, error)) {
            if (auto copied = copy_entry(entry.path(), destination / entry.path().filename());
                !copied)
                return copied;
        }
        if (error)
            return fail(format_text("Cannot list {}: {}", QString::fromStdString(source.string()),
                                    text_of(error)));
        fs::permissions(destination, status.permissions() | fs::perms::owner_all, error);
        return {};
    }
    fs::copy_file(source, destination, fs::copy_options::overwrite_existing, error);
    if (!error)
        fs::permissions(destination, status.permissions() & fs::perms::all, error);
    if (!error)
        fs::last_write_time(destination, fs::last_write_time(source, error), error);
    if (error)
        return fail(format_text("Cannot copy {}: {}", QString::fromStdString(source.string()),
                                text_of(error)));
    // On disk before it is renamed in, so that a power cut cannot leave an empty program behind.
    const int copy = ::open(destination.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = copy >= 0 && ::fsync(copy) == 0;
    if (copy >= 0)
        ::close(copy);
    if (!synced)
        return fail(format_text("Cannot copy {}: {}", QString::fromStdString(source.string()),
                                QString::fromUtf8(std::strerror(errno))));
    return {};
}

void remove_quietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

bool exists_or_link(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

// One entry of the stage and the place where it goes.
struct Placement {
    fs::path source;
    fs::path destination;
    fs::path fresh() const {
        return destination.parent_path() / ("." + destination.filename().string() + NEW_SUFFIX);
    }
    fs::path former() const {
        return destination.parent_path() / ("." + destination.filename().string() + OLD_SUFFIX);
    }
    bool had_former = false;
    bool placed = false;
};

enum class Merge {
    Whole,      // Each entry of the source replaces its namesake whole.
    FileByFile, // Folders are entered, so that files beside the staged ones stay.
};

void add_placements(const fs::path& source, const fs::path& destination, Merge merge,
                    std::vector<Placement>& found, std::error_code& error) {
    fs::create_directories(destination, error);
    if (error)
        return;
    for (const auto& entry : fs::directory_iterator(source, error)) {
        const fs::path target = destination / entry.path().filename();
        std::error_code ignored;
        const bool enter = merge == Merge::FileByFile && entry.is_directory(ignored) &&
                           (!exists_or_link(target) || fs::is_directory(target, ignored));
        if (!enter) {
            found.push_back({entry.path(), target});
            continue;
        }
        std::error_code inner;
        add_placements(entry.path(), target, merge, found, inner);
        if (inner) {
            error = inner;
            return;
        }
    }
}

Result<std::vector<Placement>> placements(const fs::path& root, const fs::path& install,
                                          const fs::path& data) {
    struct Tree {
        fs::path source, destination;
        Merge merge;
    };
    std::vector<Tree> trees;
    std::error_code error;
    const bool exe_folder = fs::is_directory(root / "exe_folder", error);
    const bool data_folder = fs::is_directory(root / "data_folder", error);
    if (exe_folder)
        trees.push_back({root / "exe_folder", install, Merge::Whole});
    // The data folder holds the user's own files too: the update's are added among them.
    if (data_folder)
        trees.push_back({root / "data_folder", data, Merge::FileByFile});
    if (!exe_folder && !data_folder)
        trees.push_back({root, install, Merge::Whole});

    std::vector<Placement> found;
    for (const Tree& tree : trees) {
        add_placements(tree.source, tree.destination, tree.merge, found, error);
        if (error)
            return fail(format_text("Cannot list {}: {}",
                                    QString::fromStdString(tree.source.string()), text_of(error)));
    }
    return found;
}

void put_back(std::vector<Placement>& placed) {
    std::error_code ignored;
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        if (it->placed) {
            fs::rename(it->destination, it->fresh(), ignored);
            it->placed = false;
        }
        if (it->had_former)
            fs::rename(it->former(), it->destination, ignored);
    }
    for (const Placement& placement : placed)
        remove_quietly(placement.fresh());
}

} // namespace

RunnerSetup RunnerSetup::from_environment() {
    RunnerSetup setup{.data_folder = data_dir()};
    bool is_number = false;
    const qint64 pid = qEnvironmentVariable(WAITS_FOR_VARIABLE).toLongLong(&is_number);
    if (is_number && pid > 0)
        setup.waits_for = pid;
    setup.program_name = QFileInfo(QFile::symLinkTarget("/proc/self/exe")).fileName();
    return setup;
}

Result<> apply_update(const QString& stage, const QString& install_folder,
                      const QString& data_folder) {
    std::error_code error;
    const fs::path stage_path = path_of(stage);
    const fs::path install = path_of(install_folder);
    if (!fs::is_directory(stage_path, error))
        return fail("The staged update is missing: " + stage);
    if (!fs::is_directory(install, error))
        return fail("The install folder is missing: " + install_folder);
    auto found = placements(looked_into(stage_path), install, path_of(data_folder));
    if (!found)
        return fail(found.error());

    // Everything is copied beside its destination first, so that a failure leaves all as it was.
    for (const Placement& placement : *found) {
        remove_quietly(placement.fresh());
        if (auto copied = copy_entry(placement.source, placement.fresh()); !copied) {
            for (const Placement& other : *found)
                remove_quietly(other.fresh());
            return copied;
        }
    }
    for (Placement& placement : *found) {
        if (exists_or_link(placement.destination)) {
            remove_quietly(placement.former());
            fs::rename(placement.destination, placement.former(), error);
            if (error) {
                put_back(*found);
                return fail(format_text("Cannot move {} aside: {}",
                                        QString::fromStdString(placement.destination.string()),
                                        text_of(error)));
            }
            placement.had_former = true;
        }
        fs::rename(placement.fresh(), placement.destination, error);
        if (error) {
            put_back(*found);
            return fail(format_text("Cannot put {} in place: {}",
                                    QString::fromStdString(placement.destination.string()),
                                    text_of(error)));
        }
        placement.placed = true;
    }
    for (const Placement& placement : *found)
        remove_quietly(placement.former());
    return {};
}

int run_from_cli(const QStringList& arguments, const RunnerSetup& setup) {
    if (arguments.size() < 3)
        return 2;
    const QString stage = QFileInfo(arguments[1]).absoluteFilePath();
    const QString install = QFileInfo(arguments[2]).absoluteFilePath();
    const QString version = arguments.size() > 3 ? arguments[3].trimmed() : QString();
    if (!version.isEmpty() && !is_plain_version_name(version))
        return 2;

    const QString updates = setup.data_folder + "/updates";
    QDir().mkpath(updates);
    const RunLog log(updates + "/apply_update_" + version + ".log");
    const QString marker = updates + "/last_update_failed.txt";
    if (!write_file(marker, (log.path() + '\n').toUtf8()))
        log.line("cannot write the failure marker " + marker);
    log.line("stage=" + stage);
    log.line("install=" + install);

    const QString program = install + '/' + setup.program_name;
    const auto start_program = [&] {
        if (const auto started =
                start_in_own_session({.program = program, .working_folder = install});
            !started)
            log.line(started.error().message);
    };

    if (setup.waits_for) {
        log.line("waiting for app to exit...");
        if (!wait_for_exit(*setup.waits_for, setup.wait_limit)) {
            log.line("the app did not exit; nothing was changed");
            return 1;
        }
    }

    Result<> applied = fail("no attempt was made");
    for (int attempt = 1; attempt <= setup.attempts; ++attempt) {
        std::this_thread::sleep_for(setup.pause);
        const auto ran = guarded_call(
            "apply the update", [&] { applied = apply_update(stage, install, setup.data_folder); });
        if (!ran)
            applied = fail(ran.error());
        if (applied)
            break;
        log.line(format_text("attempt {} failed: {}", attempt, applied.error().message));
    }
    if (!applied) {
        log.line("failed to apply the update; restarting original app");
        start_program();
        return 1;
    }

    log.line("overwritten ok");
    if (!version.isEmpty()) {
        if (const auto recorded =
                set_installed_version(version, setup.data_folder + "/installed_version.txt");
            !recorded)
            log.line("failed to write version marker: " + recorded.error().message);
        else
            log.line("wrote version " + version);
    }
    QFile::remove(marker);
    remove_tree(stage);
    log.line("restarting app");
    start_program();
    return 0;
}

} // namespace morvane
