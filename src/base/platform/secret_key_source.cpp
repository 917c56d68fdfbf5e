#include "base/platform/secret_key_source.h"

#include "base/core/files.h"
#include "base/platform/data_folder.h"

#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <QUuid>

namespace morvane {
namespace {

constexpr int OTHER_START_WAIT_MS = 10'000;
// A start writes itself into the lock file as soon as it has made it.
constexpr int HOLDER_WRITE_MS = 1'000;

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

// A start killed after making the lock file and before writing itself into it leaves one that
// names nobody, which no later start could ever take.
bool take_start_lock(QLockFile& lock) {
    if (lock.tryLock(HOLDER_WRITE_MS))
        return true;
    qint64 pid = 0;
    QString host;
    QString application;
    if (lock.error() == QLockFile::LockFailedError && !lock.getLockInfo(&pid, &host, &application))
        lock.removeStaleLockFile();
    return lock.tryLock(OTHER_START_WAIT_MS);
}

} // namespace

Result<SecretKey> load_or_create_secret_key(const QString& data_folder, Keyring& keyring) {
    if (const Result<> folder = ensure_data_dir(data_folder); !folder)
        return fail(folder.error());

    // Two first starts at once would each make a key. The holder may be waiting for the user to
    // unlock the keyring, so age alone does not make the lock stale.
    QLockFile lock(data_folder + "/secret.lock");
    lock.setStaleLockTime(0);
    if (!take_start_lock(lock))
        return fail("Cannot lock " + lock.fileName() + " to load the key to your saved secrets.");

    const KeyFiles files{.key = data_folder + "/secret.key",
                         .entry_name = data_folder + "/secret.keyring"};
    if (QFile::exists(files.key))
        return with_way_out(key_from(read_file(files.key)), files.key);
    if (QFile::exists(files.entry_name))
        return with_way_out(load_from_keyring(files, keyring), files.entry_name);
    return create_key(files, keyring);
}

} // namespace morvane
