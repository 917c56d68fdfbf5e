/*
 * Checks how secrets are encrypted and where their key is kept. SecretProtector turns a text into
 * a ProtectedSecret and back with a key, or passes on the reason why it has none.
 * load_or_create_secret_key gets that key from a keyring or from a file in the data folder. The
 * tests replace the desktop keyring with one in memory and call the loader repeatedly, as
 * successive program starts would. What matters most is that an existing key is never replaced by
 * a new one.
 */
#include "base/core/files.h"
#include "base/platform/desktop_keyring.h"
#include "base/platform/secret_key_source.h"
#include "base/platform/secret_protector.h"
#include "support/disk_syncs.h"
#include "support/testing.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace morvane {
namespace {

// The leading space and the characters outside ASCII must survive the round trip unchanged.
const QString PASSWORD = " pässword 🔑";

TEST(SecretProtector, ASecretComesBackAndIsNotStoredInTheClear) {
    const SecretProtector protector(SecretKey::generate());
    const ProtectedSecret stored = protector.protect(PASSWORD).value();

    // Looks for the ASCII part of the password, which would be readable here if the text were only
    // encoded.
    EXPECT_FALSE(QByteArray::fromBase64(stored.value.toUtf8()).contains("ssword"));
    EXPECT_NE(protector.protect(PASSWORD), stored) << "a nonce was used twice";
    EXPECT_EQ(protector.unprotect(stored), PASSWORD);
    EXPECT_EQ(protector.unprotect(ProtectedSecret::from_text(stored.to_text())), PASSWORD);
}

TEST(SecretProtector, ADamagedOrForeignValueIsUnreadable) {
    const SecretProtector protector(SecretKey::generate());
    const ProtectedSecret stored = protector.protect(PASSWORD).value();
    QByteArray altered = QByteArray::fromBase64(stored.value.toUtf8());
    // One flipped bit in the last byte must be enough to make the value unreadable.
    altered.back() ^= 1;

    EXPECT_FALSE(protector.unprotect({altered.toBase64(), stored.encoding}));
    // 20 characters of Base64 are just 15 bytes, so most of the value is gone.
    EXPECT_FALSE(protector.unprotect({stored.value.left(20), stored.encoding}));
    EXPECT_FALSE(protector.unprotect({stored.value, "unknown-v1"}));
    EXPECT_FALSE(SecretProtector(SecretKey::generate()).unprotect(stored));
}

TEST(SecretProtector, WithoutAKeyOnlyPlainAndEmptyValuesPass) {
    const SecretKey key = SecretKey::generate();
    const ProtectedSecret stored = SecretProtector(key).protect(PASSWORD).value();
    SecretProtector protector;
    // The protector keeps the failure in place of a key and returns it from protect() and
    // unprotect().
    protector.set_key(fail("locked"));

    EXPECT_EQ(protector.protect(PASSWORD), fail("locked"));
    EXPECT_EQ(protector.unprotect(stored), fail("locked"));
    EXPECT_EQ(protector.protect(""), ProtectedSecret{});
    // A colon alone does not make a text an encrypted value: it is taken as plain and comes back
    // whole, without a key.
    EXPECT_EQ(protector.unprotect(ProtectedSecret::from_text("old:token")), "old:token");

    protector.set_key(key);
    EXPECT_EQ(protector.unprotect(stored), PASSWORD);
}

// While locked, read() fails in the same way as for an entry that does not exist. A caller cannot
// tell the two apart by reading; only write() gives the lock away.
struct FakeKeyring : Keyring {
    bool exists() override { return running; }

    Result<QByteArray> read(const QString& entry) override {
        if (locked || !entries.contains(entry))
            return fail("no entry");
        return entries[entry];
    }

    Result<> write(const QString& entry, const QByteArray& value) override {
        if (locked)
            return fail("locked");
        entries[entry] = value;
        return {};
    }

    bool running = true;
    bool locked = false;
    QMap<QString, QByteArray> entries;
};

class SecretKeySource : public testing::Test {
protected:
    // Stands for one program start: the key is loaded anew, with only the folder and the keyring
    // carried over. It is returned as Base64, so that two starts can be compared.
    Result<QByteArray> start(const QString& folder = "data") {
        const Result<SecretKey> key = load_or_create_secret_key(scratch.filePath(folder), keyring);
        if (!key)
            return fail(key.error());
        return key->to_base64();
    }

    QTemporaryDir scratch;
    QString key_file = scratch.filePath("data/secret.key");
    FakeKeyring keyring;
};

TEST_F(SecretKeySource, EachDataFolderKeepsItsOwnKeyInTheKeyring) {
    const QByteArray key = start().value();
    // Both folders share one keyring, so their entries must differ or the second start would find
    // the first one's key.
    EXPECT_NE(start("other").value(), key);
    EXPECT_EQ(start(), key);
    EXPECT_FALSE(QFile::exists(key_file));
}

TEST_F(SecretKeySource, ALockedOrVanishedKeyringNeverLeadsToANewKey) {
    keyring.locked = true;
    EXPECT_FALSE(start());
    keyring.locked = false;
    // The failed first start must leave nothing behind that keeps this one from creating a key.
    const QByteArray key = start().value();
    // A copy holds the entries too, so assigning it back later restores the keyring with its key.
    const FakeKeyring healthy = keyring;

    keyring.locked = true;
    EXPECT_FALSE(start());
    keyring = healthy;
    keyring.running = false;
    EXPECT_FALSE(start());
    // This keyring runs and is unlocked but has lost the entry. It looks just as it would on a
    // first start, so only the data folder can tell that a key already existed.
    keyring = FakeKeyring();
    EXPECT_FALSE(start());
    EXPECT_TRUE(keyring.entries.isEmpty());

    keyring = healthy;
    EXPECT_EQ(start(), key);
}

TEST_F(SecretKeySource, WithoutAKeyringTheKeyStaysInAPrivateFile) {
    keyring.running = false;
    const QByteArray key = start().value();
    // 0x77 covers the permissions of the group and of all others.
    EXPECT_EQ(QFile::permissions(key_file).toInt() & 0x77, 0);

    keyring.running = true;
    // A key that lives in the file stays in use when a keyring appears later.
    EXPECT_EQ(start(), key);

    // A shortened key must be refused and the file left as it is, not filled with a new key.
    ASSERT_TRUE(succeeded(write_file(key_file, key.left(16))));
    EXPECT_FALSE(start());
    EXPECT_EQ(read_file(key_file), key.left(16));
}

// A start killed while it held the lock leaves the file behind, which stops no later start; and a
// start does not wait for the disk to load the key that is there.
TEST_F(SecretKeySource, ALockLeftByAKilledStartIsTakenAtTheNextWithoutASync) {
    const QByteArray key = start().value();
    ASSERT_TRUE(succeeded(write_file(scratch.filePath("data/secret.lock"), {})));

    const int syncs = disk_syncs_on_this_thread();
    EXPECT_EQ(start(), key);
    EXPECT_EQ(disk_syncs_on_this_thread(), syncs);
}

TEST_F(SecretKeySource, AStartWaitsWhileAnotherHoldsTheLock) {
    const QByteArray key = start().value();
    // A flock belongs to the opened file and not to the process, so this second descriptor blocks
    // start() although both run in the same program.
    const int held = ::open(QFile::encodeName(scratch.filePath("data/secret.lock")).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // start() blocks this thread, so another one has to close the descriptor, which releases the
    // lock.
    std::thread other([held] {
        std::this_thread::sleep_for(300ms);
        ::close(held);
    });
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(start(), key);
    // Less than the 300 ms of the sleep, because the other thread may have begun it before the
    // timer started.
    EXPECT_GE(waited.elapsed(), 250);
    other.join();
}

TEST(DesktopKeyring, ThereIsNoneWithoutASessionBus) {
    // The test depends on this setting from its environment; with a real session bus, the answer
    // would depend on the machine.
    ASSERT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), "disabled:");
    EXPECT_FALSE(DesktopKeyring().exists());
}

} // namespace
} // namespace morvane
