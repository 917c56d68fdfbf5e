// A developer's report of a source tree: files, text and binary files, lines and bytes by
// extension, for the whole tree and per folder.
#pragma once

#include "base/core/json_fwd.h"
#include "base/core/result.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QTextStream;

namespace morvane::line_report {

struct ExtStats {
    std::int64_t files = 0;
    std::int64_t text_files = 0;
    std::int64_t binary_files = 0;
    std::int64_t total_lines = 0;
    std::int64_t total_bytes = 0;

    void add(const ExtStats& other);
    bool operator==(const ExtStats&) const = default;
};

// Extension groups in the order in which they were first met.
class ExtMap {
public:
    ExtStats& operator[](const QString& ext);
    const std::vector<std::pair<QString, ExtStats>>& groups() const { return _groups; }
    // By descending file count; equal counts keep their first-met order.
    std::vector<std::pair<QString, ExtStats>> by_file_count() const;

private:
    std::vector<std::pair<QString, ExtStats>> _groups;
    std::map<QString, std::size_t> _index;
};

ExtStats sum_dir_totals(const ExtMap& groups);
// Adds every group of the child to the parent's, creating those it lacks.
void merge_dir_ext_stats_into_parent(const ExtMap& child, ExtMap& parent);

enum class Scope { Direct, Recursive };

struct Options {
    QString root;
    Scope scope = Scope::Recursive;
    int top_ext_per_dir = 12;
    int min_files_per_dir = 1;
    bool follow_symlinks = false;
    QStringList ignored_dirs; // Sorted, the defaults included unless switched off.
    std::optional<QString> json_path;
};

// The failure's message is the usage and what was wrong. Without --root, the default root.
Result<Options> parse_options(const QStringList& arguments, const QString& default_root);

QString normalize_ext(const QString& file_name);
bool looks_binary_by_sniffing(const QString& path);
std::optional<std::int64_t> count_lines_fast(const QString& path);

struct Report {
    ExtMap overall;
    // Folder keys in the order they were visited: "." for the root.
    std::vector<std::pair<QString, ExtMap>> per_directory;
    std::int64_t total_files = 0;
    std::int64_t total_text_files = 0;
    std::int64_t total_binary_files = 0;
    std::int64_t total_lines = 0;
};

Report scan(const Options& options);
// The per-folder groups with everything below each folder added in.
std::vector<std::pair<QString, ExtMap>> recursive_totals(const Report& report);

void print_report(const Report& report, const Options& options, QTextStream& out);
Json report_json(const Report& report, const Options& options);

// The whole run; its exit status.
int run(const QStringList& arguments, const QString& default_root, QTextStream& out,
        QTextStream& errors);

} // namespace morvane::line_report
