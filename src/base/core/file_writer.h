// Writes files on a thread of its own, so that a save never keeps the caller waiting for the disk.
#pragma once

#include "base/core/job_thread.h"
#include "base/core/result.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace morvane {

class FileWriter {
public:
    using Done = std::function<void(const Result<>&)>;
    // Makes the new content of a file from what it holds, which is empty for a missing file.
    using Change = std::function<QByteArray(const QByteArray&)>;

    FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;
    // Waits for the last write, so that what was saved before the end is there at the next start.
    ~FileWriter();

    // Writes `content` as `write_file` does, whole, synced and renamed into place, after what was
    // asked before; then calls `done` on the thread that made this writer, unless `receiver` is
    // gone. A write or change of the same file that has not begun yet is replaced by this one, and
    // its own `done` is dropped.
    void write(const QString& path, const QByteArray& content, QObject* receiver, Done done);

    // Reads the file on the writer's thread, after what was asked before, and writes what `change`
    // makes of it as `write` does; then `done` as for `write`. Changes of the same file that have
    // not begun yet are made together, in the order asked, on one read and one write, and each
    // `done` hears how it went. A file that is there but cannot be read is left alone, and a
    // content that comes out as it was is not written again.
    void change(const QString& path, Change change, QObject* receiver, Done done);

    // Runs `job` on the writer's thread after what was asked before.
    void run(std::function<void()> job);

    // Returns once all that was asked before has been written.
    void wait();

private:
    struct Report {
        QPointer<QObject> receiver;
        Done done;
    };
    struct Pending {
        std::optional<QByteArray> content; // written whole; otherwise the file as it is
        std::vector<Change> changes;       // made on top of it
        std::vector<Report> reports;
    };

    // Returns whether a job for the path has still to start.
    bool _add(const QString& path, std::function<void(Pending&)> add);
    void _write_pending(const QString& path);

    QObject _mailbox;
    std::mutex _mutex;
    QHash<QString, Pending> _pending; // by path, the writes that have not begun
    JobThread _thread;                // last, so that its jobs have run before the rest goes
};

} // namespace morvane
