#include "base/core/file_writer.h"

#include "base/core/files.h"

#include <QFileInfo>

namespace morvane {
namespace {

// The content that the changes start from: what the write asked for, or the file as it is.
Result<QByteArray> base_content(const QString& path, const std::optional<QByteArray>& content) {
    if (content)
        return *content;
    return QFileInfo::exists(path) ? read_file(path) : QByteArray();
}

} // namespace

// One thread, so that the writes are made in the order asked.
FileWriter::FileWriter() : _thread("file writer") {}

FileWriter::~FileWriter() {
    wait();
}

void FileWriter::write(const QString& path, const QByteArray& content, QObject* receiver,
                       Done done) {
    if (_add(path,
             [&](Pending& pending) { pending = {content, {}, {{receiver, std::move(done)}}}; }))
        _thread.start([this, path] { _write_pending(path); });
}

void FileWriter::change(const QString& path, Change change, QObject* receiver, Done done) {
    if (_add(path, [&](Pending& pending) {
            pending.changes.push_back(std::move(change));
            pending.reports.push_back({receiver, std::move(done)});
        }))
        _thread.start([this, path] { _write_pending(path); });
}

void FileWriter::run(std::function<void()> job) {
    _thread.start(std::move(job));
}

void FileWriter::wait() {
    _thread.wait();
}

bool FileWriter::_add(const QString& path, std::function<void(Pending&)> add) {
    const std::lock_guard lock(_mutex);
    const bool queued = _pending.contains(path);
    add(_pending[path]);
    return !queued;
}

void FileWriter::_write_pending(const QString& path) {
    Pending pending;
    {
        const std::lock_guard lock(_mutex);
        pending = _pending.take(path);
    }
    Result<> written;
    if (const Result<QByteArray> before = base_content(path, pending.content); !before) {
        written = fail(before.error());
    } else {
        QByteArray content = *before;
        for (const Change& change : pending.changes)
            content = change(content);
        if (pending.content || content != *before)
            written = write_file(path, content);
    }
    // The receivers are looked at only on their own thread, where they may be destroyed.
    QMetaObject::invokeMethod(
        &_mailbox,
        [written = std::move(written), reports = std::move(pending.reports)] {
            for (const Report& report : reports) {
                if (report.receiver && report.done)
                    report.done(written);
            }
        },
        Qt::QueuedConnection);
}

} // namespace morvane
