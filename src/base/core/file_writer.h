// Writes files on a thread of its own, so that a save never keeps the caller waiting for the disk.
#pragma once

#include "base/core/result.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <mutex>

namespace morvane {

class FileWriter {
public:
    using Done = std::function<void(const Result<>&)>;

    FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;
    // Waits for the last write, so that what was saved before the end is there at the next start.
    ~FileWriter();

    // Writes `content` as `write_file` does, whole, synced and renamed into place, after what was
    // asked before; then calls `done` on the thread that made this writer, unless `receiver` is
    // gone. A write of the same file that has not begun yet takes the newer content instead, and
    // its own `done` is dropped.
    void write(const QString& path, const QByteArray& content, QObject* receiver, Done done);

    // Runs `job` on the writer's thread after what was asked before.
    void run(std::function<void()> job);

    // Returns once all that was asked before has been written.
    void wait();

private:
    struct Pending {
        QByteArray content;
        QPointer<QObject> receiver;
        Done done;
    };

    void _write_pending(const QString& path);

    QObject _mailbox;
    std::mutex _mutex;
    QHash<QString, Pending> _pending; // by path, the writes that have not begun
    QThreadPool _thread;
};

} // namespace morvane
