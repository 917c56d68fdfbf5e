#include "base/platform/secret_key_source.h"

#include "base/core/files.h"
#include "base/platform/data_folder.h"

#include <QFile>
#include <QSaveFile>
#include <QUuid>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace morvane {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds OTHER_START_WAIT = 10s;
constexpr std::chrono::milliseconds OTHER_START_POLL = 20ms;

struct KeyFiles {
    QString key;        // the key itself, on a desktop without a keyring
    QString entry_name; // else the name of its keyring entry
};

Result<> write_private_file(const QString& path, const QByteArray& content) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
        file.write(content) != content.size() || !file.flush() || !file.commit())
        return fail("Cannot write " + path + ": " + file.errorString());
    return {};
}

// The keyring may be gone for good, so the message says how to start afresh.
Result<SecretKey> with_way_out(Result<SecretKey> key, const QString& file) {
    if (key)
        return key;
    return fail(key.error().message + "\nIf the key is lost, delete " + file +
                " and enter your secrets again.");
}

Result<SecretKey> key_from(const Result<QByteArray>& text) {
    if (!text)
        return fail(text.error());
    return SecretKey::from_base64(*text);
}

Result<SecretKey> load_from_keyring(const KeyFiles& files, Keyring& keyring) {
    const Result<QByteArray> entry = read_file(files.entry_name);
    if (!entry)
        return fail(entry.error());
    if (!keyring.exists())
        return fail(
            "The desktop keyring, which holds the key to your saved secrets, is not running.");
    return key_from(keyring.read(QString::fromUtf8(entry->trimmed())));
}

Result<SecretKey> create_key(const KeyFiles& files, Keyring& keyring) {
    SecretKey key = SecretKey::generate();
    Result<> kept;
    if (keyring.exists()) {
        // A name of its own, so that no start can write over the key of another data folder.
        const QString entry = "secret-key-" + QUuid::createUuid().toString(QUuid::Id128);
        kept = keyring.write(entry, key.to_base64());
        if (kept)
            kept = write_file(files.entry_name, entry.toUtf8());
    } else {
        kept = write_private_file(files.key, key.to_base64());
    }
    if (!kept)
        return fail(kept.error());
    return key;
}

// Held by the kernel for the open file: a start that is killed, or whose machine loses its power,
// leaves nothing for the next to clear. The file holds nothing, so it is never synced to the disk,
// which under load takes half a second.
class StartLock {
public:
    explicit StartLock(const QString& path)
        : _fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {}
    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;
    ~StartLock() {
        if (_fd >= 0)
            ::close(_fd);
    }

    // Tries again until `wait` has gone by in sleeps between the tries.
    bool take(std::chrono::milliseconds wait) {
        if (_fd < 0)
            return false;
        for (auto slept = 0ms; ::flock(_fd, LOCK_EX | LOCK_NB) != 0; slept += OTHER_START_POLL) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || slept >= wait)
                return false;
            std::this_thread::sleep_for(OTHER_START_POLL);
        }
        return true;
    }

private:
    int _fd;
};

} // namespace

Result<SecretKey> load_or_create_secret_key(const QString& data_folder, Keyring& keyring) {
    if (const Result<> folder = ensure_data_dir(data_folder); !folder)
        return fail(folder.error());

    // Two first starts at once would each make a key. The holder may be waiting for the user to
    // unlock the keyring.
    const QString lock_file = data_folder + "/secret.lock";
    StartLock lock(lock_file);
    if (!lock.take(OTHER_START_WAIT))
        return fail("Cannot lock " + lock_file + " to load the key to your saved secrets.");

    const KeyFiles files{.key = data_folder + "/secret.key",
                         .entry_name = data_folder + "/secret.keyring"};
    if (QFile::exists(files.key))
        return with_way_out(key_from(read_file(files.key)), files.key);
    if (QFile::exists(files.entry_name))
        return with_way_out(load_from_keyring(files, keyring), files.entry_name);
    return create_key(files, keyring);
}

} // namespace morvane
