// A real store in a folder of its own. A test that includes this links `storage`.
#pragma once

#include "base/platform/secret_protector.h"
#include "data/storage/candle_store.h"

#include <QTemporaryDir>

namespace morvane {

class TemporaryStore {
public:
    explicit TemporaryStore(const Clock& clock)
        : _store(CandleStore::open(_folder.filePath("store.sqlite"), clock, _secrets).value()) {}

    CandleStore* operator->() const { return _store.get(); }
    CandleStore& operator*() const { return *_store; }
    const std::shared_ptr<CandleStore>& shared() const { return _store; }
    // The candles, owned with the rest of the store.
    std::shared_ptr<CandleRepository> shared_candles() const {
        return {_store, &_store->candles()};
    }

    SecretProtector& secrets() { return _secrets; }
    // For other files that belong with the database.
    QString file_path(const QString& name) const { return _folder.filePath(name); }

private:
    QTemporaryDir _folder;
    SecretProtector _secrets{SecretKey::generate()};
    std::shared_ptr<CandleStore> _store;
};

} // namespace morvane
