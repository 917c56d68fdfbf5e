#include "standin/options.h"

#include <QCommandLineParser>

namespace morvane::standin {

Result<Options> parse_options(const QStringList& arguments) {
    Options options;
    const QCommandLineOption port("port", "The port to listen on; a free one by default.", "N",
                                  "0");
    const QCommandLineOption token("token", "The desktop token to accept.", "T", options.token);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Stands in for Morvane's site and data servers, on loopback only.");
    parser.addOptions({port, token});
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
    return options;
}

} // namespace morvane::standin
