/*
 * Builds the configuration for client sockets from Qt's defaults, and swaps the authorities for
 * those of a pinned PEM file when one is named.
 */
#include "base/net/tls.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslSocket>

namespace morvane {

NetResult<QSslConfiguration> client_tls_configuration(const QString& pinned_ca_file) {
    auto configuration = QSslConfiguration::defaultConfiguration();
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (pinned_ca_file.isEmpty())
        return configuration;

    QFile file(pinned_ca_file);
    // A file that cannot be opened gives an empty list as well, so one check covers both failures.
    const auto authorities = file.open(QIODevice::ReadOnly)
                                 ? QSslCertificate::fromData(file.readAll(), QSsl::Pem)
                                 : QList<QSslCertificate>();
    if (authorities.isEmpty()) {
        return std::unexpected(
            net_error(NetFailure::Tls, "no CA certificate in " + pinned_ca_file));
    }
    // This replaces the default list and adds nothing to it.
    configuration.setCaCertificates(authorities);
    return configuration;
}

} // namespace morvane
