/*
 * Walks a folder tree, groups its files by extension, counts the lines of those that look like
 * text, and prints the result or also writes it as JSON. Arguments become options, the scan fills
 * one report from them, and both outputs read that report without changing it. The scan stores for
 * each visited folder only the files directly in it; recursive figures are derived later by adding
 * folders into their parents. Files that cannot be read are counted with the binary ones, so one
 * bad file does not stop the scan.
 */
#include "line_report/line_report.h"

#include "base/core/json.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace morvane::line_report {
namespace {

// Only this much of the start of a file is judged, so a zero byte further on does not make it
// binary.
constexpr qint64 SNIFF_BYTES = 8192;
constexpr std::size_t LINE_CHUNK = 1024 * 1024;

// Entries must be lower case and start with a dot, because they are compared with what
// normalize_ext returns. The walk counts such files and their bytes without opening them.
const QSet<QString> BINARY_EXTS{
    ".a",    ".o",    ".7z",   ".db",   ".gz",    ".so",    ".xz",    ".3gp",    ".aac",
    ".avi",  ".bmp",  ".bz2",  ".dll",  ".doc",   ".exe",   ".flv",   ".gif",    ".ico",
    ".jar",  ".jpg",  ".m4a",  ".m4v",  ".mkv",   ".mov",   ".mp3",   ".mp4",    ".mpg",
    ".ogg",  ".otf",  ".pdf",  ".png",  ".ppt",   ".psd",   ".pyc",   ".rar",    ".raw",
    ".tar",  ".tgz",  ".tif",  ".ttf",  ".wav",   ".wma",   ".wmv",   ".xls",    ".zip",
    ".avif", ".docx", ".flac", ".heic", ".jpeg",  ".mpeg",  ".pptx",  ".tbz2",   ".tiff",
    ".webm", ".webp", ".woff", ".xlsx", ".class", ".dylib", ".woff2", ".sqlite", ".sqlite3"};

// These are compared with a folder's bare name at every depth, not with its path. The root itself
// is not checked against them.
const QStringList DEFAULT_IGNORED_DIRS{".hg",         ".git",          ".svn",        ".venv",
                                       ".mypy_cache", ".pytest_cache", "dist",        "venv",
                                       "build",       "__pycache__",   "node_modules"};

// System calls take the bytes of the file system's encoding. The result is a temporary, so its
// constData() may be used only within the same full expression.
QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// Owns one descriptor and closes it on destruction. A failed open is not reported here: fd() is
// then negative, and callers test it before reading.
class OpenFile {
public:
    // O_NONBLOCK keeps the open itself from waiting, for instance on a pipe that has no writer.
    explicit OpenFile(const QString& path)
        : _fd(::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
    // The name is resolved against the open folder, so no full path has to be built for each file.
    OpenFile(int folder, const char* name)
        : _fd(::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
    ~OpenFile() {
        if (_fd >= 0)
            ::close(_fd);
    }
    // A copy would close the same descriptor a second time.
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return _fd; }

    // Reads up to `size` bytes; -1 on failure.
    ssize_t read(char* buffer, std::size_t size) const {
        // A signal may interrupt a read before any byte arrives; that is no failure, so the read
        // is repeated. A short read is returned as it is.
        for (;;) {
            const ssize_t n = ::read(_fd, buffer, size);
            if (n >= 0 || errno != EINTR)
                return n;
        }
    }

private:
    int _fd;
};

// The order of the tests matters: byte order marks come before the search for zero bytes, because
// UTF-16 and UTF-32 text is full of them. An empty sample counts as text, which also keeps the
// division at the end valid.
bool sample_looks_binary(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return false;
    // The marks of UTF-8 and of both UTF-16 byte orders; the little-endian UTF-32 mark begins with
    // the second one and is accepted with it.
    for (const char* mark : {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"}) {
        if (bytes.startsWith(QByteArrayView(mark)))
            return false;
    }
    // This mark starts with zero bytes, so its length must be given; as a plain C string it would
    // be empty and match everything.
    if (bytes.startsWith(QByteArrayView("\x00\x00\xFE\xFF", 4)))
        return false;
    if (bytes.contains('\0'))
        return true;
    qsizetype control = 0;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Backspace, tab, line feed, form feed and carriage return are usual in text and are not
        // held against it.
        if (byte < 32 && byte != 8 && byte != 9 && byte != 10 && byte != 12 && byte != 13)
            ++control;
    }
    // The share must exceed 0.3: 3 control bytes in a sample of 10 still pass as text, 4 do not.
    return static_cast<double>(control) / static_cast<double>(bytes.size()) > 0.3;
}

// Counts the lines of a text file; nothing for one that looks binary or cannot be read.
class LineCounter {
public:
    // One buffer serves every count made with this object. count() is const but writes into it, so
    // a counter must not be used by two threads at once.
    LineCounter() : _buffer(new char[LINE_CHUNK]) {}

    // With a known size, the read that would only find the end is left out.
    std::optional<std::int64_t> count(const OpenFile& file, bool sniff,
                                      std::optional<std::int64_t> known_size = {}) const {
        if (file.fd() < 0)
            return std::nullopt;
        std::int64_t feeds = 0;
        std::int64_t size = 0;
        char last = '\n';
        // With a known size of 500, one read that yields 500 bytes ends the loop; without it a
        // second read returning 0 is needed. A known size of 0 means no read at all. A file that
        // has shrunk since still ends at the zero read below.
        for (bool first = true; !known_size || size < *known_size; first = false) {
            const ssize_t n = file.read(_buffer.get(), LINE_CHUNK);
            if (n < 0)
                return std::nullopt;
            if (first && sniff &&
                sample_looks_binary(
                    QByteArrayView(_buffer.get(), std::min<ssize_t>(n, SNIFF_BYTES))))
                return std::nullopt;
            if (n == 0)
                break;
            feeds += std::count(_buffer.get(), _buffer.get() + n, '\n');
            size += n;
            last = _buffer[static_cast<std::size_t>(n - 1)];
        }
        if (size == 0)
            return 0;
        // A last line without a line feed counts too: "a\nb" has one feed and two lines, "a\nb\n"
        // has two of each.
        return last == '\n' ? feeds : feeds + 1;
    }

private:
    std::unique_ptr<char[]> _buffer;
};

// The root's key is "."; a folder below it has its names joined with slashes, such as "src/app".
// parent_of and depth_of rely on this form.
QString key_of(const QStringList& parts) {
    return parts.isEmpty() ? QString(".") : parts.join('/');
}

// "src/app" gives "src", and "src" gives ".". The root gives itself, so code that climbs upwards
// must stop there.
QString parent_of(const QString& key) {
    const qsizetype slash = key.lastIndexOf('/');
    return slash < 0 ? QString(".") : key.left(slash);
}

// The root is 0, "src" is 1 and "src/app" is 2.
int depth_of(const QString& key) {
    return key == "." ? 0 : static_cast<int>(key.count('/')) + 1;
}

// The state shared by one recursive scan. It holds references, so the options and the report must
// outlive it.
struct Walk {
    const Options& options;
    Report& report;
    // Identities of the folders from the root down to the current one. The device is needed as
    // well because inode numbers are unique only within it. Folders already left are not kept, so
    // this detects loops and not repeated visits.
    std::vector<std::pair<dev_t, ino_t>> path;
    LineCounter counter;

    // A file that is read once: its first piece is also the sample for the binary test.
    std::optional<std::int64_t> text_lines(int folder, const char* name, std::int64_t size) const {
        return counter.count(OpenFile(folder, name), true, size);
    }

    // Books one file three times: in the overall group, in its folder's group and in the grand
    // totals. The three must be changed together, and in each of them files equals text files plus
    // binary files. A null info means that a link's target could not be examined; such a file adds
    // no bytes.
    void count_file(int folder_fd, const char* native_name, const QString& name,
                    const struct stat* info, ExtMap& folder) {
        const QString ext = normalize_ext(name);
        // A lookup may append a group and so move the others in that map. These two references
        // come from different maps, so the second lookup cannot invalidate the first.
        ExtStats& overall = report.overall[ext];
        ExtStats& own = folder[ext];
        ++overall.files;
        ++own.files;
        ++report.total_files;
        if (info) {
            overall.total_bytes += info->st_size;
            own.total_bytes += info->st_size;
        }
        // Only a regular file is read: a pipe or a device could block for ever.
        const bool regular = info && S_ISREG(info->st_mode);
        std::optional<std::int64_t> lines;
        if (regular && !BINARY_EXTS.contains(ext))
            lines = text_lines(folder_fd, native_name, info->st_size);
        // A listed extension, something other than a regular file, a failed read and a binary
        // sample all end here.
        if (!lines) {
            ++overall.binary_files;
            ++own.binary_files;
            ++report.total_binary_files;
            return;
        }
        ++overall.text_files;
        ++own.text_files;
        ++report.total_text_files;
        overall.total_lines += *lines;
        own.total_lines += *lines;
        report.total_lines += *lines;
    }

    // Records the folder, counts its files, and only then descends, so parents precede their
    // children in per_directory. A folder that cannot be listed keeps its empty entry.
    void visit(const QString& folder, const QStringList& parts, dev_t device, ino_t inode) {
        path.emplace_back(device, inode);
        // An index stays valid when nested visits append to per_directory; a reference might not.
        const std::size_t slot = report.per_directory.size();
        report.per_directory.emplace_back(key_of(parts), ExtMap());

        std::vector<QString> folders;
        // The listing stays open until this visit returns, so each level of depth holds one
        // descriptor. closedir is not called for a null listing.
        const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(native(folder).constData()),
                                                          ::closedir);
        if (listing) {
            // This descriptor belongs to the listing and must not be closed separately.
            const int folder_fd = ::dirfd(listing.get());
            while (const dirent* entry = ::readdir(listing.get())) {
                const char* native_name = entry->d_name;
                if (std::strcmp(native_name, ".") == 0 || std::strcmp(native_name, "..") == 0)
                    continue;
                const QString name = QFile::decodeName(native_name);
                // The type in the entry saves a stat call. File systems that do not supply it
                // report an unknown type, and such entries are settled by the calls below.
                if (entry->d_type == DT_DIR) {
                    folders.push_back(name);
                    continue;
                }
                struct stat link_info{};
                // A plain file needs no second look: only a link can lead elsewhere.
                if (::fstatat(folder_fd, native_name, &link_info, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                struct stat info = link_info;
                // For a link, info is replaced by that of its target. A dangling link leaves
                // followed false and is later counted as an unreadable file.
                const bool followed =
                    !S_ISLNK(link_info.st_mode) || ::fstatat(folder_fd, native_name, &info, 0) == 0;
                // A link to a folder is not counted as a file; without follow_symlinks it is left
                // out altogether.
                if (followed && S_ISDIR(info.st_mode)) {
                    if (!S_ISLNK(link_info.st_mode) || options.follow_symlinks)
                        folders.push_back(name);
                    continue;
                }
                count_file(folder_fd, native_name, name, followed ? &info : nullptr,
                           report.per_directory[slot].second);
            }
        }
        for (const QString& name : folders) {
            // An ignored folder gets no entry in the report, and nothing below it is counted.
            if (options.ignored_dirs.contains(name))
                continue;
            const QString child = folder + '/' + name;
            // stat follows links, so the identity compared with the path is that of the real
            // folder.
            struct stat info{};
            if (::stat(native(child).constData(), &info) != 0)
                continue;
            // A link back to a folder on the way here would be walked for ever.
            if (std::ranges::find(path, std::pair{info.st_dev, info.st_ino}) != path.end())
                continue;
            visit(child, parts + QStringList{name}, info.st_dev, info.st_ino);
        }
        // Balances the entry added at the start; an early return before this would leave a stale
        // folder in the loop check.
        path.pop_back();
    }
};

// A dash stands for lines when the group has no text files, which sets it apart from text files
// with 0 lines. Values wider than their column are not cut.
QString row(const QString& ext, const ExtStats& stats, int lines_width, int bytes_width) {
    return QStringList{ext.leftJustified(12),
                       QString::number(stats.files).rightJustified(7),
                       QString::number(stats.text_files).rightJustified(7),
                       QString::number(stats.binary_files).rightJustified(7),
                       (stats.text_files ? QString::number(stats.total_lines) : QString("-"))
                           .rightJustified(lines_width),
                       QString::number(stats.total_bytes).rightJustified(bytes_width)}
        .join(" | ");
}

Json stats_json(const ExtStats& stats) {
    return {{"files", stats.files},
            {"text_files", stats.text_files},
            {"binary_files", stats.binary_files},
            {"total_lines", stats.total_lines},
            {"total_bytes", stats.total_bytes}};
}

// Starting from an explicit object makes a folder without files come out as {}.
Json groups_json(const ExtMap& groups) {
    Json out = Json::object();
    for (const auto& [ext, stats] : groups.groups())
        out[ext.toStdString()] = stats_json(stats);
    return out;
}

// Either branch hands back a separate list, so a caller may sort it without touching the report.
std::vector<std::pair<QString, ExtMap>> in_scope(const Report& report, Scope scope) {
    return scope == Scope::Direct ? report.per_directory : recursive_totals(report);
}

} // namespace

void ExtStats::add(const ExtStats& other) {
    files += other.files;
    text_files += other.text_files;
    binary_files += other.binary_files;
    total_lines += other.total_lines;
    total_bytes += other.total_bytes;
}

// The index maps an extension to its position in the group list, so groups keep the order in which
// they were first seen. The position is taken before the append, when the size equals the place
// the new group will get. Adding another extension later may invalidate the returned reference.
ExtStats& ExtMap::operator[](const QString& ext) {
    if (const auto found = _index.find(ext); found != _index.end())
        return _groups[found->second].second;
    _index.emplace(ext, _groups.size());
    return _groups.emplace_back(ext, ExtStats()).second;
}

std::vector<std::pair<QString, ExtStats>> ExtMap::by_file_count() const {
    auto sorted = _groups;
    // Largest count first; being stable, the sort leaves groups with equal counts in the order
    // they were first seen.
    std::ranges::stable_sort(sorted, std::greater{},
                             [](const auto& group) { return group.second.files; });
    return sorted;
}

// Extensions that the parent lacks are created by the lookup, starting from empty figures.
void merge_dir_ext_stats_into_parent(const ExtMap& child, ExtMap& parent) {
    for (const auto& [ext, stats] : child.groups())
        parent[ext].add(stats);
}

ExtStats sum_dir_totals(const ExtMap& groups) {
    ExtStats sum;
    for (const auto& [ext, stats] : groups.groups())
        sum.add(stats);
    return sum;
}

// "Data.TAR.GZ" gives ".tar.gz" and "a.b.TXT" gives ".txt". Double endings are tried first, as the
// last dot alone would yield just ".gz".
QString normalize_ext(const QString& file_name) {
    const QString name = file_name.toLower();
    for (const char* double_ext : {".tar.gz", ".tar.bz2", ".tar.xz"}) {
        if (name.endsWith(double_ext))
            return double_ext;
    }
    const qsizetype dot = name.lastIndexOf('.');
    // A name whose only dot comes first, such as ".bashrc", has no extension, nor has one that
    // ends in a dot.
    if (dot <= 0 || dot == name.size() - 1)
        return "<no_ext>";
    return name.mid(dot);
}

// A file that cannot be opened or read is reported as binary, in line with how the scan counts it.
bool looks_binary_by_sniffing(const QString& path) {
    const OpenFile file(path);
    if (file.fd() < 0)
        return true;
    char sample[SNIFF_BYTES];
    const ssize_t size = file.read(sample, sizeof sample);
    return size < 0 || sample_looks_binary(QByteArrayView(sample, size));
}

// Does not sample the content, so binary files get a count too; there is no value only when
// opening or reading fails.
std::optional<std::int64_t> count_lines_fast(const QString& path) {
    return LineCounter().count(OpenFile(path), false);
}

// Turns arguments into options without printing or exiting, so that run() chooses the stream and
// the exit code. The first argument is taken as the program name, as QCommandLineParser expects.
Result<Options> parse_options(const QStringList& arguments, const QString& default_root) {
    QCommandLineParser parser;
    parser.setApplicationDescription("Recursive file report: overall + per-folder "
                                     "(direct/recursive) by extension, with line counts for "
                                     "text/code.");
    parser.addHelpOption();
    const QCommandLineOption root("root",
                                  "Root directory to scan. Default: directory where this script "
                                  "is located.",
                                  "ROOT");
    const QCommandLineOption scope("dir-scope",
                                   "Folder report scope: direct files only, or recursive (include "
                                   "all subfolders). Default: recursive.",
                                   "{direct,recursive}", "recursive");
    const QCommandLineOption top("top-ext-per-dir",
                                 "How many top extensions to show per directory (by file count). "
                                 "Use 0 to hide extension tables. Default: 12.",
                                 "N", "12");
    const QCommandLineOption min_files("min-files-per-dir",
                                       "Only print directories that have at least this many files "
                                       "(in chosen scope). Default: 1.",
                                       "N", "1");
    const QCommandLineOption follow("follow-symlinks",
                                    "Follow symlink directories (default: off).");
    const QCommandLineOption no_defaults(
        "no-default-ignores",
        "Do not ignore common directories like .git, node_modules, venv, ...");
    const QCommandLineOption ignore("ignore-dir",
                                    "Extra directory name to ignore (can be used multiple times). "
                                    "Example: --ignore-dir .idea",
                                    "NAME");
    const QCommandLineOption json("json", "Write full report to a JSON file path.", "PATH");
    parser.addOptions({root, scope, top, min_files, follow, no_defaults, ignore, json});

    const auto refuse = [&parser](const QString& reason) {
        return fail(parser.helpText() + "\nerror: " + reason);
    };
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    // parse() does not act on the help option itself. The code "help" lets run() tell this request
    // from a real error.
    if (parser.isSet("help"))
        return fail(parser.helpText(), "help");
    if (!parser.positionalArguments().isEmpty())
        return refuse("unrecognized arguments: " + parser.positionalArguments().join(' '));

    Options options;
    const QString scope_text = parser.value(scope);
    if (scope_text != "direct" && scope_text != "recursive")
        return refuse("argument --dir-scope: invalid choice: '" + scope_text +
                      "' (choose from 'direct', 'recursive')");
    options.scope = scope_text == "direct" ? Scope::Direct : Scope::Recursive;
    bool is_number = false;
    // Zero and negative numbers are accepted; print_report treats both as a request to hide the
    // tables.
    options.top_ext_per_dir = parser.value(top).trimmed().toInt(&is_number);
    if (!is_number)
        return refuse("argument --top-ext-per-dir: invalid int value: '" + parser.value(top) + "'");
    options.min_files_per_dir = parser.value(min_files).trimmed().toInt(&is_number);
    if (!is_number)
        return refuse("argument --min-files-per-dir: invalid int value: '" +
                      parser.value(min_files) + "'");
    options.follow_symlinks = parser.isSet(follow);

    QString root_path = parser.isSet(root) ? parser.value(root) : default_root;
    // A tilde can arrive unexpanded, as in --root=~/src. Dropping only the tilde keeps the slash,
    // so this becomes the home path plus "/src".
    if (root_path == "~" || root_path.startsWith("~/"))
        root_path = QDir::homePath() + root_path.mid(1);
    // The canonical path is empty for a root that does not exist; the absolute one is used then,
    // so the report can still name it.
    const QString canonical = QFileInfo(root_path).canonicalFilePath();
    options.root = canonical.isEmpty() ? QFileInfo(root_path).absoluteFilePath() : canonical;

    QStringList ignored = parser.values(ignore);
    if (!parser.isSet(no_defaults))
        ignored += DEFAULT_IGNORED_DIRS;
    // A name that is both given and built in appears once, and sorting makes the printed list
    // independent of argument order.
    ignored.removeDuplicates();
    ignored.sort();
    options.ignored_dirs = ignored;
    if (parser.isSet(json))
        options.json_path = parser.value(json);
    return options;
}

Report scan(const Options& options) {
    Report report;
    Walk walk{options, report, {}, {}};
    struct stat info{};
    // A root that is missing or is not a folder leaves the report empty, without even an entry for
    // ".".
    if (::stat(native(options.root).constData(), &info) == 0 && S_ISDIR(info.st_mode))
        walk.visit(options.root, {}, info.st_dev, info.st_ino);
    return report;
}

// Adds each folder into its parent, deepest first, so a folder is complete before it is passed on.
// With 2 files in "src/app" and 1 in "src", "src" reaches 3 before those 3 go to the root.
std::vector<std::pair<QString, ExtMap>> recursive_totals(const Report& report) {
    auto totals = report.per_directory;
    std::map<QString, std::size_t> index;
    for (std::size_t i = 0; i < totals.size(); ++i)
        index.emplace(totals[i].first, i);
    // Positions are sorted instead of the totals themselves, which keeps the scan order and the
    // positions stored in the index.
    std::vector<std::size_t> order(totals.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::ranges::stable_sort(order, std::greater{},
                             [&](std::size_t i) { return depth_of(totals[i].first); });
    for (const std::size_t i : order) {
        // The root is its own parent by parent_of, so merging it would double its figures.
        if (totals[i].first == ".")
            continue;
        const auto parent = index.find(parent_of(totals[i].first));
        if (parent == index.end())
            continue;
        merge_dir_ext_stats_into_parent(totals[i].second, totals[parent->second].second);
    }
    return totals;
}

void print_report(const Report& report, const Options& options, QTextStream& out) {
    out << "Root: " << options.root << '\n';
    if (!options.ignored_dirs.isEmpty())
        out << "Ignored dirs: " << options.ignored_dirs.join(", ") << '\n';
    out << "\n=== Overall (by extension) ===\n";
    const QString header = QStringList{QString("EXT").leftJustified(12),
                                       QString("FILES").rightJustified(7),
                                       QString("TEXT").rightJustified(7),
                                       QString("BINARY").rightJustified(7),
                                       QString("TOTAL_LINES(text)").rightJustified(17),
                                       QString("TOTAL_BYTES").rightJustified(11)}
                               .join(" | ");
    out << header << '\n' << QString(header.size(), '-') << '\n';
    for (const auto& [ext, stats] : report.overall.by_file_count())
        out << row(ext, stats, 17, 11) << '\n';
    out << "\nOverall:\n"
        << "  Total files       : " << report.total_files << '\n'
        << "  Text/code files   : " << report.total_text_files << '\n'
        << "  Binary/unreadable : " << report.total_binary_files << '\n'
        << "  Total lines (text): " << report.total_lines << '\n';

    const bool direct = options.scope == Scope::Direct;
    out << "\n=== Per-directory report (scope: " << (direct ? "direct" : "recursive") << ") ===\n";
    auto folders = in_scope(report, options.scope);
    // Puts the root first and the rest in key order. Two equal keys must compare false both ways,
    // as a sort requires.
    std::ranges::stable_sort(folders, [](const auto& a, const auto& b) {
        if (a.first == "." || b.first == ".")
            return a.first == "." && b.first != ".";
        return a.first < b.first;
    });
    const QString dir_header =
        QStringList{QString("EXT").leftJustified(12),          QString("FILES").rightJustified(7),
                    QString("TEXT").rightJustified(7),         QString("BINARY").rightJustified(7),
                    QString("LINES(text)").rightJustified(11), QString("BYTES").rightJustified(11)}
            .join(" | ");
    for (const auto& [key, groups] : folders) {
        const ExtStats totals = sum_dir_totals(groups);
        // The limit applies to the chosen scope: a folder whose files all lie in subfolders passes
        // in recursive scope but not in direct scope with the default of 1.
        if (totals.files < options.min_files_per_dir)
            continue;
        const QString indent(2 * depth_of(key), ' ');
        out << '\n' << indent << "[DIR] " << key << '\n';
        out << indent << "  files=" << totals.files << ", text=" << totals.text_files
            << ", binary=" << totals.binary_files << ", lines(text)=" << totals.total_lines
            << ", bytes=" << totals.total_bytes << '\n';
        if (options.top_ext_per_dir <= 0)
            continue;
        // 70 is the width of dir_header: columns of 12, 7, 7, 7, 11 and 11 make 55, and five
        // separators of 3 add 15.
        out << indent << "  " << dir_header << '\n' << indent << "  " << QString(70, '-') << '\n';
        const auto sorted = groups.by_file_count();
        // The limit is positive here, so the cast to an unsigned type cannot wrap.
        const auto shown =
            std::min<std::size_t>(sorted.size(), static_cast<std::size_t>(options.top_ext_per_dir));
        for (std::size_t i = 0; i < shown; ++i)
            out << indent << "  " << row(sorted[i].first, sorted[i].second, 11, 11) << '\n';
        // With 15 groups and a limit of 12, this line sums up the last 3 and their files.
        if (shown < sorted.size()) {
            std::int64_t files = 0;
            for (std::size_t i = shown; i < sorted.size(); ++i)
                files += sorted[i].second.files;
            out << indent << "  ... (" << (sorted.size() - shown) << " more ext groups, " << files
                << " files)\n";
        }
    }
}

// Uses the same scope as the printed report but applies neither the minimum file count nor the
// limit on extensions.
Json report_json(const Report& report, const Options& options) {
    Json per_directory = Json::object();
    for (const auto& [key, groups] : in_scope(report, options.scope))
        per_directory[key.toStdString()] = groups_json(groups);
    Json ignored = Json::array();
    for (const QString& name : options.ignored_dirs)
        ignored.push_back(name);
    return {{"root", options.root},
            {"ignored_dirs", ignored},
            {"scope", options.scope == Scope::Direct ? "direct" : "recursive"},
            {"overall_by_extension", groups_json(report.overall)},
            {"per_directory_by_extension", per_directory},
            {"overall",
             {{"total_files", report.total_files},
              {"total_text_files", report.total_text_files},
              {"total_binary_or_unreadable", report.total_binary_files},
              {"total_lines_text", report.total_lines}}}};
}

// Returns 0 for help and for a finished scan, even if the JSON file could not be written, and 2
// for refused arguments.
int run(const QStringList& arguments, const QString& default_root, QTextStream& out,
        QTextStream& errors) {
    const auto options = parse_options(arguments, default_root);
    if (!options) {
        if (options.error().code == "help") {
            out << options.error().message;
            return 0;
        }
        errors << options.error().message << '\n';
        return 2;
    }
    const Report report = scan(*options);
    print_report(report, *options, out);
    if (options->json_path) {
        QFile file(*options->json_path);
        const QByteArray bytes = json_bytes(report_json(report, *options), 2);
        // QFile buffers its writes, so a full disk may show only at the flush; success is
        // announced after that.
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
            file.write(bytes) == bytes.size() && file.flush())
            out << "\nJSON report written to: " << *options->json_path << '\n';
        else
            out << "\nCould not write JSON report: " << file.errorString() << '\n';
    }
    out.flush();
    return 0;
}

} // namespace morvane::line_report
