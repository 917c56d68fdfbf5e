// Opt-in diagnostic traces. There is no general log: a component appends to a file of its own, and
// only while MORVANE_ENABLE_DIAGNOSTIC_TRACES is on.
#pragma once

#include "base/core/json_fwd.h"
#include "base/core/result.h"

#include <QString>
#include <QStringList>

namespace morvane {

// True when traces are switched on and, if variables are named, one of those is as well.
bool diagnostic_traces_enabled(const QStringList& variables = {});

// The path of a file in the data folder's `diagnosis` folder.
QString diagnosis_file(const QString& name);

enum class SecretFields { Masked, Dropped };

// Masks as "***", or drops, every field at any depth whose name marks it as a password, token or
// key.
Json without_secrets(const Json& value, SecretFields treatment = SecretFields::Masked);

// One trace file. Usable from any thread; a failed write is ignored.
class Trace {
public:
    explicit Trace(QString path, QStringList variables = {},
                   SecretFields secrets = SecretFields::Masked);

    // Ask before building a record on a hot path.
    bool is_enabled() const;

    // Appends the record, without its secrets, as one line of JSON.
    void write(const Json& record) const;
    // Appends a record of "ts" (epoch seconds), "event" and then the given fields.
    void event(const QString& name, const Json& fields) const;
    // Appends a line of text behind the local time.
    void line(const QString& message) const;

private:
    void _append(const QByteArray& line) const;

    QString _path;
    QStringList _variables;
    SecretFields _secrets;
};

// Records in `diagnosis/failures.log` a failure that the program carries on after.
void trace_failure(const QString& what, const Error& error);

// Traces the result if it is a failure, and tells whether it succeeded.
template <class T>
bool succeeded_or_traced(const QString& what, const Result<T>& result) {
    if (!result)
        trace_failure(what, result.error());
    return result.has_value();
}

} // namespace morvane
