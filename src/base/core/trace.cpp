/*
 * Appends diagnostic lines to a file while environment switches allow it. An event becomes a JSON
 * record with time and name and passes through write, which treats secret fields before appending;
 * plain lines go straight to the append. The switches are read again on each call, so no enabled
 * state is kept.
 */
#include "base/core/trace.h"

#include "base/core/clock.h"
#include "base/core/date_text.h"
#include "base/core/files.h"
#include "base/core/json.h"
#include "base/core/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace morvane {
namespace {

bool is_switched_on(const QString& variable) {
    // An unset variable or an unrecognised word counts as off.
    return parse_switch(qEnvironmentVariable(qPrintable(variable))).value_or(false);
}

bool is_secret_name(const std::string& key) {
    // Case and dashes are evened out first, so "Access-Token" becomes "access_token" and matches
    // the "_token" ending.
    const QString name = trimmed_lower(QString::fromStdString(key)).replace('-', '_');
    return name == "token" || name.endsWith("_token") || name.contains("password") ||
           name == "secret" || name == "secret_key" || name == "apikey" || name == "api_key" ||
           name == "authorization";
}

} // namespace

bool diagnostic_traces_enabled(const QStringList& variables) {
    constexpr const char* main_switch = "MORVANE_ENABLE_DIAGNOSTIC_TRACES";
    if (qEnvironmentVariableIsEmpty(main_switch) || !is_switched_on(main_switch))
        return false;
    // With the main switch on, one of the listed variables is enough, and an empty list needs
    // none.
    return variables.isEmpty() || std::ranges::any_of(variables, is_switched_on);
}

QString diagnosis_file(const QString& name) {
    return data_dir() + "/diagnosis/" + name;
}

// Works on a copy, at any depth of lists and objects. A secret key loses its whole value, even a
// nested object: masked it reads "***", otherwise the key is left out.
Json without_secrets(const Json& value, SecretFields treatment) {
    if (value.is_array()) {
        Json items = Json::array();
        for (const Json& item : value)
            items.push_back(without_secrets(item, treatment));
        return items;
    }
    if (!value.is_object())
        return value;

    Json record = Json::object();
    for (const auto& [key, item] : value.items()) {
        if (!is_secret_name(key))
            record[key] = without_secrets(item, treatment);
        else if (treatment == SecretFields::Masked)
            record[key] = "***";
    }
    return record;
}

Trace::Trace(QString path, QStringList variables, SecretFields secrets)
    : _path(std::move(path)), _variables(std::move(variables)), _secrets(secrets) {}

bool Trace::is_enabled() const {
    return diagnostic_traces_enabled(_variables);
}

void Trace::write(const Json& record) const {
    if (is_enabled())
        _append(json_bytes(without_secrets(record, _secrets)));
}

void Trace::event(const QString& name, const Json& fields) const {
    if (!is_enabled())
        return;
    Json record = {{"ts", static_cast<double>(SystemClock().now_ms()) / 1000.0}, {"event", name}};
    // Merged last, so a field named "ts" or "event" replaces the one set above. Fields that are no
    // object are ignored.
    if (fields.is_object())
        record.update(fields);
    write(record);
}

// Plain text has no keys to judge by, so the secret treatment covers only write and event.
void Trace::line(const QString& message) const {
    if (is_enabled())
        _append(format_text("[{}] {}", local_text(SystemClock().now()), message).toUtf8());
}

void Trace::_append(const QByteArray& line) const {
    QDir().mkpath(QFileInfo(_path).absolutePath());
    // One unbuffered append per line keeps the lines of different threads apart.
    QFile file(_path);
    // If the file cannot be opened, the line is dropped without a report to the caller.
    if (file.open(QIODevice::Append | QIODevice::Unbuffered))
        file.write(line + '\n');
}

void trace_failure(const QString& what, const Error& error) {
    // No variables are named, so the main switch alone decides.
    Trace(diagnosis_file("failures.log"))
        .event(what, {{"error", error.message}, {"code", error.code}});
}

} // namespace morvane
