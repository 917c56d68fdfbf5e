#include "base/theming/theme_record.h"

#include "base/core/application_store.h"
#include "base/core/files.h"
#include "base/core/job_thread.h"
#include "base/core/json.h"
#include "base/core/trace.h"
#include "base/theming/color.h"
#include "base/theming/named_tokens.h"
#include "base/theming/style_sheet.h"

#include <QDir>

namespace morvane {
namespace {

constexpr int INDENT = 2;

Json tokens_json(ThemeMode mode) {
    Json record{{"mode", theme_mode_name(mode)}};
    for (const auto& [name, color] : NAMED_TOKENS)
        record[name] = css_color(tokens_for(mode).*color);
    return record;
}

// Most starts apply the theme of the last one, and need not write. Nor does a switch wait for the
// disk: a record that a power cut tears differs from the theme, and the next start writes it again.
void write_if_changed(const QString& path, const QByteArray& content) {
    if (read_file(path) != content)
        succeeded_or_traced("record the theme", write_file_unsynced(path, content));
}

// The disk is worked on by one thread of its own, which a switch never waits for; being one, it
// writes the records in the order of the switches. The end of the application waits for the last.
JobThread& record_writer() {
    static JobThread* const writer = [] {
        auto* thread = new JobThread("theme record");
        empty_when_the_application_ends([thread] { thread->wait(); });
        return thread;
    }();
    return *writer;
}

} // namespace

void record_theme(ThemeMode mode) {
    record_writer().start([folder = data_dir(), sheet = style_sheet_for(mode).toUtf8(),
                           tokens = json_bytes(tokens_json(mode), INDENT)] {
        const QDir dir(folder);
        if (!dir.exists())
            return;
        write_if_changed(dir.filePath("last_stylesheet.qss"), sheet);
        write_if_changed(dir.filePath("last_theme_tokens.json"), tokens);
    });
}

} // namespace morvane
