// Finds the key that protects a data folder's secrets, and makes it on the first start.
#pragma once

#include "base/core/result.h"
#include "base/platform/secret_protector.h"

#include <QByteArray>
#include <QString>

namespace morvane {

// A place outside the data folder that keeps small named secrets.
class Keyring {
public:
    virtual ~Keyring() = default;

    // Whether this desktop has one at all, locked or not.
    virtual bool exists() = 0;
    // A missing entry is a failure: a keyring that stays locked looks just the same.
    virtual Result<QByteArray> read(const QString& entry) = 0;
    virtual Result<> write(const QString& entry, const QByteArray& value) = 0;
};

// The first start puts a new key in the keyring, or where there is none in a file that only the
// user can read, and the folder remembers which. Later starts look only there: a key that cannot be
// had is a failure, because a new one would make every saved secret unreadable for good.
Result<SecretKey> load_or_create_secret_key(const QString& data_folder, Keyring& keyring);

} // namespace morvane
