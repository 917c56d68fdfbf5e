// morvane-standin: serves until it is killed. Its first line of output is its base URL; with a
// gateway, the second is the gateway's.
#include "standin/gateway_service.h"
#include "standin/standin.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

// Returns the failure code, so that main can print the message and leave in one statement.
int report(const QString& message) {
    QTextStream(stderr) << message << Qt::endl;
    return EXIT_FAILURE;
}

} // namespace

int main(int argc, char** argv) {
    const QCoreApplication application(argc, argv);
    const auto options = morvane::standin::parse_options(QCoreApplication::arguments());
    if (!options)
        return report(options.error().message);
    morvane::standin::StandIn standin(*options);
    if (const auto started = standin.start(); !started)
        return report(started.error().message);
    // Printed after a successful start and flushed by endl, so a program that reads this output
    // can connect as soon as the line arrives.
    QTextStream(stdout) << standin.base_url() << Qt::endl;
    // Declared outside the block because both must live while exec() runs. The service comes
    // second and is therefore destroyed before the server it was given.
    std::optional<morvane::standin::Server> gateway_server;
    std::optional<morvane::standin::GatewayService> gateway;
    if (!options->gateway_cert.isEmpty()) {
        const auto tls =
            morvane::standin::gateway_tls_from_files(options->gateway_cert, options->gateway_key);
        if (!tls)
            return report(tls.error().message);
        gateway_server.emplace(options->token, *tls);
        gateway.emplace(*gateway_server, standin.desk());
        if (const auto listening = gateway_server->listen(); !listening)
            return report(listening.error().message);
        QTextStream(stdout) << gateway_server->base_url() << Qt::endl;
    }
    return QCoreApplication::exec();
}
