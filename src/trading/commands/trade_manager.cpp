/*
 * Finds the address and token of a REST service, then sends it one pending-order change (PUT) or
 * cancel (DELETE) per call and turns the JSON answer into an OrderResult or a TradeError. The
 * lookup comes first: find_trade_manager fills a TradeManagerAccess, which TradeManagerOrders is
 * built with. Both send overloads meet in _call, which checks its input before anything goes out,
 * builds path and body, and hands the answer to read_reply. The token is masked in the error
 * message last, because that message may be the service's own text.
 */
#include "trading/commands/trade_manager.h"

#include "base/core/text.h"
#include "base/net/url.h"
#include "trading/commands/command_catalog.h"
#include "trading/commands/json_exchange.h"
#include "trading/commands/order_replies.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace morvane {
namespace {

constexpr Millis ORDER_TIMEOUT = 15s;
constexpr qint64 MAX_ANSWER_BYTES = qint64{4} * 1024 * 1024;
const QString DEFAULT_BASE_URL = "http://127.0.0.1:8010";
const QByteArrayList BASE_VARIABLES{"MORVANE_METAMANAGER_BASE_URL", "MV_METAMANAGER_BASE_URL",
                                    "MV_META_TEST_TARGET_BASE_URL"};
const QByteArrayList TOKEN_VARIABLES{"MV_METAMANAGER_SERVICE_TOKEN", "MV_META_TEST_SERVICE_TOKEN"};

// A variable that is set but blank counts as unset, so the next name gets its turn.
QString first_variable(const QByteArrayList& names) {
    for (const QByteArray& name : names) {
        if (QString value = qEnvironmentVariable(name.constData()).trimmed(); !value.isEmpty())
            return value;
    }
    return {};
}

QString stripped(QString text, QChar quote) {
    while (text.startsWith(quote))
        text.remove(0, 1);
    while (text.endsWith(quote))
        text.chop(1);
    return text;
}

QString token_in_env_file(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        // Section 1 runs from the first '=' to the end of the line, so a token that itself holds
        // '=' stays whole. Trimming comes first, or a trailing carriage return would hide the
        // closing quote.
        const QString value = stripped(stripped(line.section('=', 1).trimmed(), '"'), '\'');
        // A known name with an empty value does not end the search; a later line may still supply
        // the token.
        if (TOKEN_VARIABLES.contains(line.section('=', 0, 0).trimmed().toUtf8()) &&
            !value.isEmpty())
            return value;
    }
    return {};
}

// The folder itself first, the root last.
QStringList folder_and_ancestors(const QString& folder) {
    QStringList folders{QDir(folder).absolutePath()};
    while (!QDir(folders.last()).isRoot())
        folders << QFileInfo(folders.last()).absolutePath();
    return folders;
}

// Ids and prices go out under two names each. A cancel carries no price or levels, so its body
// holds just the ids.
Json order_body(const PendingOrderChange& change, const QString& symbol) {
    Json body{{"clientRequestId", new_request_id()},
              {"instrument", symbol},
              {"symbol", symbol},
              {"orderId", QString::number(change.ticket)}};
    for (const auto& [key, value] : {std::pair{"price", change.price},
                                     {"stopLoss", change.sl},
                                     {"sl", change.sl},
                                     {"takeProfit", change.tp},
                                     {"tp", change.tp}}) {
        // An unset value is left out of the body, while a 0 that was set is still sent.
        if (value)
            body[key] = *value;
    }
    return body;
}

// A reply fails here only if it has a code other than OK or SUCCESS and its status is neither ok
// nor success. A reply without a code passes.
bool is_success(const Json& reply) {
    const QString code = first_text(reply, {"code"});
    const QString status = first_text(reply, {"s", "status"}).toLower();
    return code.isEmpty() || code == "OK" || code == "SUCCESS" || status == "ok" ||
           status == "success";
}

TradeEngineResult<OrderResult> read_reply(TradeEngineResult<Json> reply) {
    if (!reply) {
        TradeError& error = reply.error();
        // If the nested "error" has a message or code, the message stays as the exchange set it.
        // Otherwise the answer's top-level text replaces it, where there is one.
        if (first_text(field(error.data, "error"), {"message", "code"}).isEmpty())
            error.message = text_or(first_text(error.data, {"message", "code"}), error.message);
        return std::unexpected(std::move(error));
    }
    if (!is_success(*reply)) {
        // The code cannot be empty here, since is_success lets an empty one pass, so the message
        // has a text to fall back on.
        const Error error{first_text(*reply, {"message", "code"}), first_text(*reply, {"code"})};
        return std::unexpected(TradeError(error, Delivery::Refused, *reply));
    }
    const Json& result = field(*reply, "result");
    return checked_order_result(order_result_within(result.is_object() ? result : *reply, *reply));
}

} // namespace

bool is_metamanager_unsupported(const TradeError& error) {
    const QStringList texts{error.message, error.code, json_text(field(error.data, "error"))};
    const QString all = texts.join(' ');
    return all.contains("MV_METAMANAGER_HTTP_COMMAND_UNSUPPORTED") ||
           all.contains("not supported by the mv_metamanager HTTP live trade adapter");
}

QStringList env_file_candidates(const QString& program_folder, const QString& working_folder) {
    QStringList around_work = folder_and_ancestors(working_folder);
    // Moves the working folder behind its own ancestors: /home/u/app yields /home/u, /home, /,
    // /home/u/app.
    around_work.move(0, around_work.size() - 1);

    QStringList files;
    for (const QString& folder : folder_and_ancestors(program_folder) + around_work)
        files << QDir(folder).filePath("mv_metamanager/.env") << QDir(folder).filePath(".env");
    // The first mention is kept, so a folder shared by both chains is searched at its place in the
    // program's chain.
    files.removeDuplicates();
    return files;
}

TradeManagerAccess find_trade_manager(const QStringList& env_files) {
    QString token = first_variable(TOKEN_VARIABLES);
    // A token from the environment ends the loop before a file is opened.
    for (auto file = env_files.begin(); token.isEmpty() && file != env_files.end(); ++file)
        token = token_in_env_file(*file);
    return {normalized_base(text_or(first_variable(BASE_VARIABLES), DEFAULT_BASE_URL)), token};
}

TradeManagerAccess find_trade_manager() {
    return find_trade_manager(
        env_file_candidates(QCoreApplication::applicationDirPath(), QDir::currentPath()));
}

TradeEngineResult<OrderResult> TradeManagerOrders::send(const PendingOrderChange& change) const {
    return _call("PUT", change);
}

TradeEngineResult<OrderResult> TradeManagerOrders::send(const PendingOrderCancel& request) const {
    // Price and levels stay unset, which order_body relies on to leave them out.
    return _call("DELETE", {.ticket = request.ticket, .symbol = request.symbol});
}

TradeEngineResult<OrderResult> TradeManagerOrders::_call(const QByteArray& method,
                                                         const PendingOrderChange& change) const {
    const QString symbol = trimmed_upper(change.symbol);
    if (_account_number.isEmpty())
        return not_sent("broker account number is not available");
    if (symbol.isEmpty())
        return not_sent(SYMBOL_REQUIRED);
    if (change.ticket <= 0)
        return not_sent(ORDER_TICKET_REQUIRED);
    if (_access.service_token.isEmpty())
        return not_sent("local MetaManager service token is not configured");

    // Encoding keeps the account number a single path segment, even if it contains a slash.
    const QString path =
        format_text("/morvane-api/accounts/{}/orders/{}",
                    QString::fromLatin1(QUrl::toPercentEncoding(_account_number)), change.ticket);
    auto result = read_reply(exchange_json({.method = method,
                                            .url = join_url(_access.base_url, path),
                                            .token = _access.service_token,
                                            .token_header = "X-Service-Token",
                                            .body = order_body(change, symbol),
                                            .timeout = ORDER_TIMEOUT,
                                            .max_answer_bytes = MAX_ANSWER_BYTES},
                                           _stop));
    if (!result)
        result.error().message = without_secret(result.error().message, _access.service_token);
    return result;
}

} // namespace morvane
