// morvane-standin: serves until it is killed. Its first line of output is its base URL.
#include "standin/standin.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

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
    QTextStream(stdout) << standin.base_url() << Qt::endl;
    return QCoreApplication::exec();
}
