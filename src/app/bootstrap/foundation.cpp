#include "app/bootstrap/foundation.h"

#include "app/bootstrap/graphics_mode.h"
#include "base/platform/assets.h"
#include "base/platform/data_folder.h"
#include "base/platform/secret_key_source.h"
#include "data/storage/candle_store.h"

#include <QThread>

namespace morvane {

Result<std::unique_ptr<Foundation>> Foundation::open() {
    if (const auto folder = ensure_data_dir(); !folder)
        return fail(folder.error());
    ensure_runtime_assets();

    std::unique_ptr<Foundation> self(new Foundation);
    const auto store = CandleStore::open(db_file(), self->_clock, self->_secrets);
    if (!store)
        return fail(store.error());
    self->_store = *store;

    StateRepository& state = self->_store->state();
    self->_boot_guard.emplace(state, self->_scheduler);
    settle_graphics_mode(state, self->_boot_guard->previous_start_failed());
    self->_runtime_profile = settle_runtime_profile(QThread::idealThreadCount());
    return self;
}

Foundation::~Foundation() {
    _boot_guard.reset();
    if (_store)
        _store->close();
}

void Foundation::unlock_secrets(Keyring& keyring) {
    _secrets.set_key(load_or_create_secret_key(data_dir(), keyring));
}

} // namespace morvane
