// The keyring of the user's desktop (GNOME Keyring, KWallet or another Secret Service).
#pragma once

#include "base/platform/secret_key_source.h"

namespace morvane {

// Each call waits in an event loop of its own, since the keyring may ask the user to unlock it.
// So use it on the GUI thread during start-up: after the application object exists, before the
// window.
class DesktopKeyring : public Keyring {
public:
    bool exists() override;
    Result<QByteArray> read(const QString& entry) override;
    Result<> write(const QString& entry, const QByteArray& value) override;
};

} // namespace morvane
