/*
 * Keeps text values under fixed keys of a JSON object on disk. A setter records its text in
 * `_unsaved` and queues a change of the file; a getter looks there first and opens the file only
 * when the key has nothing pending. The writer's answer arrives through `_mailbox` and ends the
 * pending entry.
 */
#include "data/settings/settings_file.h"

#include "base/core/files.h"
#include "base/core/json.h"
#include "base/core/json_records.h"

#include <QFileInfo>
#include <QPointer>
#include <utility>

namespace morvane {
namespace {

constexpr const char* THEME_KEY = "theme";
constexpr const char* NOTIFIED_VERSION_KEY = "last_notified_update_version";
constexpr int INDENT = 2;

Json object_of(const QByteArray& content) {
    return object_or_empty(parse_json(content).value_or(Json()));
}

QString stored_text(const QString& path, const char* key) {
    if (!QFileInfo::exists(path))
        return {};
    return first_text(object_of(read_file(path).value_or(QByteArray())), {key});
}

} // namespace

ThemeMode stored_theme_mode(const QString& path) {
    return theme_mode_from_text(stored_text(path, THEME_KEY));
}

SettingsFile::SettingsFile(FileWriter& writer, QString path)
    : _writer(writer), _path(std::move(path)) {}

ThemeMode SettingsFile::get_theme_mode() const {
    return theme_mode_from_text(_read_text(THEME_KEY));
}

void SettingsFile::set_theme_mode(ThemeMode mode, QObject* receiver, FileWriter::Done saved) {
    _write_text(THEME_KEY, theme_mode_name(mode), receiver, std::move(saved));
}

QString SettingsFile::get_last_notified_update_version() const {
    return _read_text(NOTIFIED_VERSION_KEY);
}

void SettingsFile::set_last_notified_update_version(const QString& version, QObject* receiver,
                                                    FileWriter::Done saved) {
    _write_text(NOTIFIED_VERSION_KEY, version.trimmed(), receiver, std::move(saved));
}

QString SettingsFile::_read_text(const char* key) const {
    if (const auto unsaved = _unsaved.constFind(key); unsaved != _unsaved.cend())
        return unsaved->text;
    return stored_text(_path, key);
}

void SettingsFile::_write_text(const char* key, const QString& text, QObject* receiver,
                               FileWriter::Done saved) {
    const quint64 generation = ++_generation;
    _unsaved.insert(key, {text, generation});
    // The first lambda holds `key` as a bare pointer and uses it later, so it must point to text
    // that lives on, as the two constants do.
    _writer.change(
        _path,
        [key, text](const QByteArray& content) {
            Json values = object_of(content);
            values[key] = text;
            return json_bytes(values, INDENT);
        },
        &_mailbox,
        [this, key = QString(key), generation, receiver = QPointer(receiver),
         saved = std::move(saved)](const Result<>& written) {
            // With two sets of one key, generations 4 and 5, the answer to 4 finds 5 and leaves
            // the newer text; the answer to 5 removes it. Without the check, a getter could return
            // the older text from the file.
            if (_unsaved.value(key).generation == generation)
                _unsaved.remove(key);
            // Told after the entry is gone, so a getter called from `saved` after a failed write
            // answers what the file holds.
            if (receiver && saved)
                saved(written);
        });
}

} // namespace morvane
