// The TLS settings of client connections. Verification is never switched off.
#pragma once

#include "base/net/net_error.h"

#include <QSslConfiguration>

namespace morvane {

// Requires TLS 1.2 or later and a certificate that names the host. With a PEM file, only the
// authorities in it are trusted; without one, the system's. A file that is missing or holds no
// certificate is a failure, never a reason to fall back to the system's.
NetResult<QSslConfiguration> client_tls_configuration(const QString& pinned_ca_file);

} // namespace morvane
