#include "base/core/file_writer.h"

#include "base/core/files.h"

namespace morvane {

FileWriter::FileWriter() {
    // One thread, so that the writes are made in the order asked.
    _thread.setMaxThreadCount(1);
    _thread.setExpiryTimeout(-1);
}

FileWriter::~FileWriter() {
    wait();
}

void FileWriter::write(const QString& path, const QByteArray& content, QObject* receiver,
                       Done done) {
    {
        const std::lock_guard lock(_mutex);
        const bool queued = _pending.contains(path);
        _pending.insert(path, {content, receiver, std::move(done)});
        if (queued)
            return;
    }
    _thread.start([this, path] { _write_pending(path); });
}

void FileWriter::run(std::function<void()> job) {
    _thread.start(std::move(job));
}

void FileWriter::wait() {
    _thread.waitForDone();
}

void FileWriter::_write_pending(const QString& path) {
    Pending pending;
    {
        const std::lock_guard lock(_mutex);
        pending = _pending.take(path);
    }
    Result<> written = write_file(path, pending.content);
    // The receiver is looked at only on its own thread, where it may be destroyed.
    QMetaObject::invokeMethod(
        &_mailbox,
        [written = std::move(written), receiver = std::move(pending.receiver),
         done = std::move(pending.done)] {
            if (receiver && done)
                done(written);
        },
        Qt::QueuedConnection);
}

} // namespace morvane
