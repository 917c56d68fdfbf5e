// morvane-standin-home: saves the stand-in's token in a data folder, so that Morvane starts there
// with nothing to type.
#include "base/platform/data_folder.h"
#include "base/platform/secret_key_source.h"
#include "data/auth/credentials.h"
#include "data/storage/candle_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

namespace morvane {
namespace {

// The key then goes into the folder, and a throwaway home never asks to unlock the user's keyring.
class NoKeyring : public Keyring {
public:
    bool exists() override { return false; }
    Result<QByteArray> read(const QString&) override { return fail("There is no keyring."); }
    Result<> write(const QString&, const QByteArray&) override {
        return fail("There is no keyring.");
    }
};

Result<> save_token(const QString& data_folder, const QString& token) {
    NoKeyring keyring;
    const auto key = load_or_create_secret_key(data_folder, keyring);
    if (!key)
        return fail(key.error());

    const SystemClock clock;
    const SecretProtector secrets(*key);
    const QString database = QDir(data_folder).filePath(QFileInfo(db_file()).fileName());
    const auto store = CandleStore::open(database, clock, secrets);
    if (!store)
        return fail(store.error());
    return save_credentials((*store)->state(), {.token = token});
}

} // namespace
} // namespace morvane

int main(int argc, char** argv) {
    const QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const auto saved = arguments.size() == 3
                           ? morvane::save_token(arguments[1], arguments[2])
                           : morvane::fail("Usage: morvane-standin-home DATA_FOLDER TOKEN");
    if (!saved)
        QTextStream(stderr) << saved.error().message << Qt::endl;
    return saved ? EXIT_SUCCESS : EXIT_FAILURE;
}
