// Encrypts the passwords and tokens that are stored, and turns them back.
#pragma once

#include "base/core/result.h"

#include <QByteArray>
#include <QString>

#include <mutex>

namespace morvane {

inline const QString PLAIN_SECRET_ENCODING = "plain-v1";
inline const QString PROTECTED_SECRET_ENCODING = "sodium-secretbox-v1";

// A secret in the form that is stored.
struct ProtectedSecret {
    QString value;
    QString encoding = PLAIN_SECRET_ENCODING;

    // For a place that has room for one text only. A text that names no encoding is a plain value.
    QString to_text() const;
    static ProtectedSecret from_text(const QString& text);

    bool operator==(const ProtectedSecret&) const = default;
};

class SecretKey {
public:
    static SecretKey generate();
    static Result<SecretKey> from_base64(const QByteArray& text);

    QByteArray to_base64() const { return _bytes.toBase64(); }
    const unsigned char* data() const;

private:
    explicit SecretKey(QByteArray bytes);

    QByteArray _bytes;
};

// Safe to call from any thread. A test makes one with `SecretProtector(SecretKey::generate())`.
class SecretProtector {
public:
    // Without a key yet: the store opens before the keyring can be asked.
    SecretProtector();
    explicit SecretProtector(SecretKey key);

    // Takes the answer of `load_or_create_secret_key`. Its failure becomes that of every later
    // call that needs the key.
    void set_key(Result<SecretKey> key);

    // Fails without a key; a secret is never handed back for storing in the clear. An empty secret
    // needs no key and gives an empty plain value.
    Result<ProtectedSecret> protect(const QString& secret) const;

    // A plain value is returned as it is. Fails for an unknown encoding, a missing or different key
    // and an altered value; the caller then leaves the stored form untouched.
    Result<QString> unprotect(const ProtectedSecret& stored) const;

private:
    Result<SecretKey> _current_key() const;

    mutable std::mutex _mutex;
    Result<SecretKey> _key;
};

} // namespace morvane
