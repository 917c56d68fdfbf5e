/*
 * Checks a tool that counts the files, lines and bytes of a folder tree, first through its helpers
 * for line counting, extensions and binary detection, then through whole runs. The helper tests
 * need at most a few small files, while the run tests share a fixture that builds a fresh tree for
 * each test. A run calls the tool in this process and hands back its exit status and printed text,
 * which the tests search for exact pieces of the report.
 */
#include "line_report/line_report.h"

#include "base/core/json.h"
#include "support/testing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <sys/stat.h>

namespace morvane::line_report {
namespace {

// Makes the parent folders first, so a nested path needs no setup. The file is closed on return,
// so its content can be read at once. A failed open ends only this helper, not the calling test.
void write(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TEST(LineCount, counts_a_last_line_without_its_feed) {
    QTemporaryDir dir;
    struct Row {
        QByteArray content;
        std::int64_t lines;
    };
    // A trailing feed ends a line and does not begin another: "a\n" and "a" both give 1, and
    // "\n\n" gives 2.
    for (const Row& row : std::initializer_list<Row>{{"", 0}, {"a\n", 1}, {"a", 1}, {"\n\n", 2}}) {
        write(dir.filePath("f"), row.content);
        EXPECT_EQ(count_lines_fast(dir.filePath("f")), row.lines) << row.content.toStdString();
    }
    // A missing file gives no value, which keeps it apart from an empty file's 0.
    EXPECT_FALSE(count_lines_fast(dir.filePath("missing")));
}

TEST(Extensions, group_double_endings_and_ignore_leading_dots) {
    // Only the last ending counts in "a.b.Cpp", while ".tar.gz" stays whole; case is folded.
    for (const auto& [name, ext] :
         std::initializer_list<std::pair<const char*, const char*>>{{"archive.tar.gz", ".tar.gz"},
                                                                    {"photo.JPG", ".jpg"},
                                                                    {".gitignore", "<no_ext>"},
                                                                    {"name.", "<no_ext>"},
                                                                    {"Makefile", "<no_ext>"},
                                                                    {"a.b.Cpp", ".cpp"}}) {
        EXPECT_EQ(normalize_ext(name), ext) << name;
    }
}

TEST(Sniffing, trusts_byte_order_marks_before_zero_bytes) {
    QTemporaryDir dir;
    // The literal is split because "a" is a hex digit and would otherwise join the \xFE escape.
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    write(dir.filePath("utf16"), QByteArray("\xFF\xFE"
                                            "a\0b\0",
                                            6));
    write(dir.filePath("zero"), QByteArray("a\0b", 3));
    write(dir.filePath("controls"), "\x01\x02\x03"
                                    "ab");
    write(dir.filePath("text"), "hello\tworld\r\n");
    EXPECT_FALSE(looks_binary_by_sniffing(dir.filePath("utf16")));
    EXPECT_TRUE(looks_binary_by_sniffing(dir.filePath("zero")));
    EXPECT_TRUE(looks_binary_by_sniffing(dir.filePath("controls")));
    EXPECT_FALSE(looks_binary_by_sniffing(dir.filePath("text")));
    // A file that cannot be read counts as binary.
    EXPECT_TRUE(looks_binary_by_sniffing(dir.filePath("missing")));
}

class LineReportTree : public testing::Test {
protected:
    void SetUp() override {
        write(path("main.cpp"), "int main() {}\n");
        write(path("photo.JPG"), "not really a photo");
        write(path("src/a.cpp"), "a\nb\n");
        write(path("src/deep/b.h"), "x");
        write(path("src/deep/archive.tar.gz"), QByteArray("\x1f\x8b\0", 3));
        write(path("src/build/skipped.cpp"), "skipped\n");
        QDir().mkpath(path("empty"));
        // Opening a pipe that has no writer blocks, so a tool that tried to read this one would
        // hang.
        ASSERT_EQ(::mkfifo(QFile::encodeName(path("src/pipe")).constData(), 0600), 0);
        // The link leads back to the root, so following links without noticing the cycle would
        // count files again.
        ASSERT_TRUE(QFile::link(_root.path(), path("src/loop")));
    }

    QString path(const QString& relative) const { return _root.path() + '/' + relative; }

    // The first argument stands for the program name. Errors are appended after the normal output,
    // whatever order they were written in.
    std::pair<int, QString> run_tool(QStringList arguments) {
        QString out_text, error_text;
        QTextStream out(&out_text), errors(&error_text);
        arguments.prepend("morvane-line-report");
        const int status = run(arguments, _root.path(), out, errors);
        return {status, out_text + error_text};
    }

    QTemporaryDir _root;
};

TEST_F(LineReportTree, counts_text_binary_and_special_files) {
    const auto [status, output] = run_tool({"--follow-symlinks", "--min-files-per-dir", "0"});
    ASSERT_EQ(status, 0) << output.toStdString();
    EXPECT_TRUE(output.contains("Ignored dirs: .git, .hg, .mypy_cache, .pytest_cache, .svn, "
                                ".venv, __pycache__, build, dist, node_modules, venv"));
    // The six are main.cpp, photo.JPG, a.cpp, b.h, the archive and the pipe; src/build is ignored.
    // The photo holds plain text but counts as binary. Lines are 1 + 2 + 1 = 4.
    EXPECT_TRUE(output.contains("  Total files       : 6\n"));
    EXPECT_TRUE(output.contains("  Text/code files   : 3\n"));
    EXPECT_TRUE(output.contains("  Binary/unreadable : 3\n"));
    EXPECT_TRUE(output.contains("  Total lines (text): 4\n"));
    EXPECT_TRUE(output.contains("\n    [DIR] src/deep\n"));
    EXPECT_TRUE(output.contains("\n  [DIR] empty\n")); // shown with a minimum of 0
    EXPECT_TRUE(output.contains("[DIR] .\n  files=6, text=3, binary=3, lines(text)=4, bytes="));
    EXPECT_TRUE(output.contains(
        "EXT          |   FILES |    TEXT |  BINARY | TOTAL_LINES(text) | TOTAL_BYTES\n" +
        QString(76, '-') + '\n'));
    EXPECT_TRUE(
        output.contains(".jpg         |       1 |       0 |       1 |                 - |"));
}

TEST_F(LineReportTree, direct_scope_and_json) {
    const QString json_path = path("../report.json");
    const auto [status, output] = run_tool({"--dir-scope", "direct", "--top-ext-per-dir", "0",
                                            "--no-default-ignores", "--json", json_path});
    ASSERT_EQ(status, 0);
    EXPECT_FALSE(output.contains("Ignored dirs:"));
    // Direct scope leaves subfolders out: main.cpp has 14 bytes and photo.JPG 18, hence 32.
    EXPECT_TRUE(
        output.contains("[DIR] .\n  files=2, text=1, binary=1, lines(text)=1, bytes=32\n\n"));
    EXPECT_FALSE(output.contains("[DIR] empty"));
    EXPECT_TRUE(output.contains("JSON report written to: " + json_path));
    QFile file(json_path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto report = parse_json(file.readAll());
    ASSERT_TRUE(report);
    // Without the default ignores, src/build/skipped.cpp joins the other six.
    EXPECT_EQ(field(field(*report, "overall"), "total_files").get<int>(), 7);
    EXPECT_EQ(
        json_text(field(field(*report, "per_directory_by_extension"), "src/build")),
        R"({".cpp":{"files":1,"text_files":1,"binary_files":0,"total_lines":1,"total_bytes":8}})");
    EXPECT_EQ(field(*report, "scope").get<std::string>(), "direct");
}

TEST_F(LineReportTree, refuses_bad_options_before_reading) {
    for (const QStringList& bad :
         {QStringList{"--dir-scope", "sideways"}, QStringList{"--top-ext-per-dir", "many"},
          QStringList{"--unknown"}}) {
        const auto [status, output] = run_tool(bad);
        EXPECT_NE(status, 0);
        // Even the unknown option brings up text naming this one, and no report is begun.
        EXPECT_TRUE(output.contains("--dir-scope")) << output.toStdString();
        EXPECT_FALSE(output.contains("Root:"));
    }
    // A JSON file that cannot be written is reported, but the run still succeeds.
    const auto [status, output] = run_tool({"--json", path("no/such/folder/r.json")});
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(output.contains("\nCould not write JSON report: "));
}

} // namespace
} // namespace morvane::line_report
