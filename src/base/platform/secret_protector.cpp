/*
 * Seals and opens secrets with libsodium's secretbox. `ProtectedSecret` pairs a value with its
 * encoding and converts the pair to and from one text, `SecretKey` holds the key bytes, and
 * `SecretProtector` brings them together. `protect` stores the nonce followed by the cipher as
 * base64, and `unprotect` cuts them apart at the same place. The key may be replaced at run time,
 * so both work on a copy taken under the mutex.
 */
#include "base/platform/secret_protector.h"

#include <QtGlobal>

#include <sodium.h>

#include <utility>

namespace morvane {
namespace {

constexpr qsizetype KEY_SIZE = crypto_secretbox_KEYBYTES;
constexpr qsizetype NONCE_SIZE = crypto_secretbox_NONCEBYTES;
constexpr qsizetype MAC_SIZE = crypto_secretbox_MACBYTES;

unsigned char* bytes_of(QByteArray& array) {
    // The non-const `data` detaches a shared array first, so writing through the pointer leaves
    // other copies alone.
    return reinterpret_cast<unsigned char*>(array.data());
}

QString protected_prefix() {
    return PROTECTED_SECRET_ENCODING + ':';
}

} // namespace

QString ProtectedSecret::to_text() const {
    return encoding == PLAIN_SECRET_ENCODING ? value : encoding + ':' + value;
}

ProtectedSecret ProtectedSecret::from_text(const QString& text) {
    // Text with some other prefix is plain as well, and is kept whole.
    if (!text.startsWith(protected_prefix()))
        return {text, PLAIN_SECRET_ENCODING};
    return {text.mid(protected_prefix().size()), PROTECTED_SECRET_ENCODING};
}

SecretKey::SecretKey(QByteArray bytes) : _bytes(std::move(bytes)) {
    // Every use of the library needs a key, so this is the one place that has to start it.
    if (sodium_init() < 0)
        qFatal("libsodium cannot be initialised");
}

SecretKey SecretKey::generate() {
    // Constructing the key also starts libsodium, which has to happen before the next line draws
    // random bytes.
    SecretKey key(QByteArray(KEY_SIZE, 0));
    crypto_secretbox_keygen(bytes_of(key._bytes));
    return key;
}

Result<SecretKey> SecretKey::from_base64(const QByteArray& text) {
    // Whitespace around the text, such as a final newline, is accepted; a stray character within
    // it is an error and is not skipped.
    const auto decoded =
        QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != KEY_SIZE)
        return fail("The key that protects saved secrets is damaged.");
    return SecretKey(decoded.decoded);
}

const unsigned char* SecretKey::data() const {
    return reinterpret_cast<const unsigned char*>(_bytes.constData());
}

// Holds a failure in place of a key, so a protector can exist before the key is loaded, and calls
// that need one pass this message on.
SecretProtector::SecretProtector()
    : _key(fail("The key that protects saved secrets is not loaded.")) {}

SecretProtector::SecretProtector(SecretKey key) : _key(std::move(key)) {}

// A failed load can be stored too; later calls then report its reason.
void SecretProtector::set_key(Result<SecretKey> key) {
    const std::lock_guard lock(_mutex);
    _key = std::move(key);
}

Result<ProtectedSecret> SecretProtector::protect(const QString& secret) const {
    // An empty secret needs no key, so it succeeds even when none could be loaded.
    if (secret.isEmpty())
        return ProtectedSecret{};
    const Result<SecretKey> key = _current_key();
    if (!key)
        return fail(key.error());

    QByteArray plain = secret.toUtf8();
    QByteArray nonce(NONCE_SIZE, 0);
    // With a 16-byte MAC and a 24-byte nonce, a 10-byte secret makes 26 bytes of cipher and 50
    // bytes before base64.
    QByteArray cipher(MAC_SIZE + plain.size(), 0);
    // Secretbox needs a new nonce for each message under the same key. It is not secret, so it is
    // stored with the cipher.
    randombytes_buf(nonce.data(), NONCE_SIZE);
    crypto_secretbox_easy(bytes_of(cipher), bytes_of(plain), static_cast<size_t>(plain.size()),
                          bytes_of(nonce), key->data());
    return ProtectedSecret{QString::fromLatin1((nonce + cipher).toBase64()),
                           PROTECTED_SECRET_ENCODING};
}

Result<QString> SecretProtector::unprotect(const ProtectedSecret& stored) const {
    // Plain values come back as they are, without a key.
    if (stored.value.isEmpty() || stored.encoding.isEmpty() ||
        stored.encoding == PLAIN_SECRET_ENCODING)
        return stored.value;
    if (stored.encoding != PROTECTED_SECRET_ENCODING)
        return fail("The saved secret is unreadable: its encoding \"" + stored.encoding +
                    "\" is unknown.");
    const Result<SecretKey> key = _current_key();
    if (!key)
        return fail(key.error());

    const QByteArray sealed = QByteArray::fromBase64(stored.value.toLatin1());
    // Keeps the sizes below from going negative. Exactly 40 bytes, 24 and 16, pass and hold an
    // empty text.
    if (sealed.size() < NONCE_SIZE + MAC_SIZE)
        return fail("The saved secret is unreadable: it is cut short.");
    QByteArray nonce = sealed.first(NONCE_SIZE);
    QByteArray cipher = sealed.sliced(NONCE_SIZE);
    QByteArray plain(cipher.size() - MAC_SIZE, 0);
    // The MAC is verified here, so changed bytes or a different key end in a failure and not in
    // garbled text.
    if (crypto_secretbox_open_easy(bytes_of(plain), bytes_of(cipher),
                                   static_cast<size_t>(cipher.size()), bytes_of(nonce),
                                   key->data()) != 0)
        return fail(
            "The saved secret is unreadable: it was altered, or protected with another key.");
    return QString::fromUtf8(plain);
}

Result<SecretKey> SecretProtector::_current_key() const {
    const std::lock_guard lock(_mutex);
    // The copy is made while the lock is held, so `set_key` can replace the key during a running
    // `protect` or `unprotect`.
    return _key;
}

} // namespace morvane
