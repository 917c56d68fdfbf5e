// What exists before the application object and outlives the main window: the data folder with its
// store, the time sources, the graphics mode and the boot guard.
#pragma once

#include "app/bootstrap/boot_guard.h"
#include "base/core/clock.h"
#include "base/core/result.h"
#include "base/core/scheduler.h"
#include "base/platform/secret_protector.h"
#include "data/settings/runtime_profile.h"

#include <memory>
#include <optional>

namespace morvane {

class CandleStore;
class Keyring;

class Foundation {
public:
    // A failure names the folder or file that could not be opened, and has deleted nothing.
    static Result<std::unique_ptr<Foundation>> open();
    // Clears the boot guard and closes the store, also for a worker that still holds it.
    ~Foundation();

    // Separate from `open`, because a keyring can be asked only once the application exists.
    void unlock_secrets(Keyring& keyring);

    const Clock& clock() const { return _clock; }
    Scheduler& scheduler() { return _scheduler; }
    SecretProtector& secrets() { return _secrets; }
    const std::shared_ptr<CandleStore>& store() const { return _store; }
    const RuntimeProfile& runtime_profile() const { return _runtime_profile; }
    BootGuard& boot_guard() { return *_boot_guard; }

private:
    Foundation() = default;

    SystemClock _clock;
    EventLoopScheduler _scheduler;
    SecretProtector _secrets;
    std::shared_ptr<CandleStore> _store;
    std::optional<BootGuard> _boot_guard;
    RuntimeProfile _runtime_profile;
};

} // namespace morvane
