/*
 * Writes one JSON record per call to a trace file, and does nothing while the diagnostic traces
 * are off. Both writers build a fixed head, merge the caller's fields into it and hand the record
 * to a Trace made for that call, so no state is kept between calls.
 */
#include "trading/model/trade_traces.h"

#include "base/core/clock.h"
#include "base/core/date_text.h"
#include "base/core/json.h"
#include "base/core/text.h"
#include "base/core/trace.h"

#include <QCoreApplication>
#include <QThread>

namespace morvane {
namespace {

QString thread_name() {
    const QThread* thread = QThread::currentThread();
    // qApp is null while no application object exists; a thread without a name then counts as
    // "worker".
    const bool is_main = qApp && thread == qApp->thread();
    return text_or(thread->objectName(), is_main ? "main" : "worker");
}

QString broker_partial_trace_path() {
    return text_or(qEnvironmentVariable("MORVANE_BROKER_PARTIAL_TRACE_FILE").trimmed(),
                   diagnosis_file("broker_partial_close_trace.jsonl"));
}

// A caller's field replaces a head field of the same key. Fields that are not an object, null
// included, leave the record as it was.
Json with_fields(Json record, const Json& fields) {
    if (fields.is_object())
        record.update(fields);
    return record;
}

} // namespace

void magic_trace_log(const QString& event, const Json& fields) {
    if (!diagnostic_traces_enabled())
        return;
    const Json record = {{"ts_utc", iso_utc_text(SystemClock().now_ms())},
                         {"event", event},
                         {"pid", QCoreApplication::applicationPid()},
                         {"thread", thread_name()}};
    Trace(diagnosis_file("magic_command_trace.log"), {}, SecretFields::Dropped)
        .write(with_fields(record, fields));
}

void broker_partial_trace(const QString& stage, const Json& fields) {
    if (!diagnostic_traces_enabled({"MORVANE_BROKER_PARTIAL_TRACE"}))
        return;
    const Json record = {{"component", "windows_app"},
                         {"stage", stage},
                         {"ts_ms", SystemClock().now_ms()},
                         {"pid", QCoreApplication::applicationPid()}};
    Trace(broker_partial_trace_path()).write(with_sorted_keys(with_fields(record, fields)));
}

} // namespace morvane
