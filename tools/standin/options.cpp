#include "standin/options.h"

#include "base/core/numbers.h"
#include "base/core/text.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>

namespace morvane::standin {
namespace {

constexpr int MAX_BROKER_OFFSET_MINUTES = 14 * 60;

Result<int> read_broker_offset(const QString& text) {
    const auto minutes = parse_integer(text);
    if (!minutes || *minutes < -MAX_BROKER_OFFSET_MINUTES || *minutes > MAX_BROKER_OFFSET_MINUTES)
        return fail(format_text("--broker-offset takes minutes from -{0} to {0}.",
                                MAX_BROKER_OFFSET_MINUTES));
    return static_cast<int>(*minutes);
}

Result<std::map<QString, QString>> read_recorded_bars(const QStringList& assignments) {
    std::map<QString, QString> files;
    for (const QString& assignment : assignments) {
        const QString symbol = trimmed_upper(assignment.section('=', 0, 0));
        const QString file = assignment.section('=', 1);
        if (symbol.isEmpty() || file.isEmpty())
            return fail("--bars takes SYMBOL=FILE.");
        files[symbol] = file;
    }
    return files;
}

Result<QByteArray> read_package(const QString& path) {
    if (QFileInfo(path).isDir()) {
        QByteArray zip = zip_of_folder(path);
        if (zip.isEmpty())
            return fail("Cannot pack " + path + " as a ZIP.");
        return zip;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail("Cannot read " + path + ": " + file.errorString());
    return file.readAll();
}

} // namespace

Result<Options> parse_options(const QStringList& arguments) {
    Options options;
    const QCommandLineOption port("port", "The port to listen on; a free one by default.", "N",
                                  "0");
    const QCommandLineOption token("token", "The desktop token to accept.", "T", options.token);
    const QCommandLineOption offset("broker-offset", "The broker's clock minus UTC.", "MINUTES",
                                    QString::number(options.market.broker_offset_minutes));
    const QCommandLineOption weekends("closed-weekends",
                                      "Close the synthetic market on Saturday and Sunday.");
    const QCommandLineOption bars("bars", "Serve a file of recorded minutes for a symbol.",
                                  "SYMBOL=FILE");

    const QCommandLineOption update_version("update-version", "Publish an update of this version.",
                                            "V");
    const QCommandLineOption update_package(
        "update-package", "The update's package: a file as it is, or a folder as a ZIP.", "FILE");
    const QCommandLineOption public_message("public-message", "Publish a public message.", "TEXT");
    const QCommandLineOption gateway_cert(
        "gateway-cert", "Serve a broker gateway with this PEM certificate.", "FILE");
    const QCommandLineOption gateway_key("gateway-key", "The gateway certificate's key.", "FILE");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Stands in for Morvane's site and data servers, on loopback only.");
    parser.addOptions({port, token, offset, weekends, bars, update_version, update_package,
                       public_message, gateway_cert, gateway_key});
    const auto refuse = [&parser](const QString& reason) {
        return fail(reason + "\n\n" + parser.helpText());
    };
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return refuse("Unexpected argument: " + parser.positionalArguments().first());

    bool is_port = false;
    options.port = parser.value(port).toUShort(&is_port);
    if (!is_port)
        return refuse("--port takes a number from 0 to 65535.");
    options.token = parser.value(token).trimmed();
    if (options.token.isEmpty())
        return refuse("--token cannot be empty.");

    const Result<int> offset_minutes = read_broker_offset(parser.value(offset));
    if (!offset_minutes)
        return refuse(offset_minutes.error().message);
    options.market = {.broker_offset_minutes = *offset_minutes,
                      .closed_weekends = parser.isSet(weekends)};
    const auto files = read_recorded_bars(parser.values(bars));
    if (!files)
        return refuse(files.error().message);
    options.recorded_bars = *files;

    if (parser.isSet(update_version) != parser.isSet(update_package))
        return refuse("--update-version and --update-package go together.");
    if (parser.isSet(update_version)) {
        const auto package = read_package(parser.value(update_package));
        if (!package)
            return refuse(package.error().message);
        options.update =
            PublishedUpdate{.version = parser.value(update_version).trimmed(), .package = *package};
    }
    options.public_messages = parser.values(public_message);
    options.gateway_cert = parser.value(gateway_cert);
    options.gateway_key = parser.value(gateway_key);
    if (options.gateway_cert.isEmpty() != options.gateway_key.isEmpty())
        return refuse("--gateway-cert and --gateway-key go together.");
    return options;
}

} // namespace morvane::standin
