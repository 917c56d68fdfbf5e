// The few preferences in `settings.json`, which can be read without opening the database.
#pragma once

#include "base/core/file_writer.h"
#include "base/platform/data_folder.h"
#include "base/theming/theme_mode.h"

#include <QHash>
#include <QObject>
#include <QString>

namespace morvane {

// A missing file, or one that holds no JSON object, reads as the defaults.
ThemeMode stored_theme_mode(const QString& path = settings_file());

// Every read goes to the file, but for what has been set and not yet written. A set is saved by
// `writer`, which outlives this, as a change of the file: read, changed and written on its
// thread, so that the keys that it does not know are kept and two sets never undo each other.
// `saved` hears how it went, on this thread, unless `receiver` is gone.
class SettingsFile {
public:
    explicit SettingsFile(FileWriter& writer, QString path = settings_file());

    ThemeMode get_theme_mode() const;
    void set_theme_mode(ThemeMode mode, QObject* receiver = nullptr, FileWriter::Done saved = {});

    // The newest update that the user has been told of; empty at first.
    QString get_last_notified_update_version() const;
    void set_last_notified_update_version(const QString& version, QObject* receiver = nullptr,
                                          FileWriter::Done saved = {});

private:
    struct Unsaved {
        QString text;
        quint64 generation = 0;
    };

    QString _read_text(const char* key) const;
    void _write_text(const char* key, const QString& text, QObject* receiver,
                     FileWriter::Done saved);

    FileWriter& _writer;
    QString _path;
    // By key, what has been set and not yet written; dropped once the write has ended either way.
    QHash<QString, Unsaved> _unsaved;
    quint64 _generation = 0;
    QObject _mailbox;
};

} // namespace morvane
