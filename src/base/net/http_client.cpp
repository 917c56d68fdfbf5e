#include "base/net/http_client.h"

#include "base/net/blocking_wait.h"
#include "base/net/http_exchange.h"

#include <QNetworkAccessManager>

namespace morvane {

HttpClient::HttpClient(QObject* parent)
    : QObject(parent), _network(new QNetworkAccessManager(this)) {}

HttpClient::~HttpClient() {
    cancel_all();
}

HttpClient::RequestId HttpClient::send(HttpRequest request, Callback done) {
    const RequestId id = ++_last_id;
    auto* exchange = new HttpExchange(*_network, std::move(request), this);
    _in_flight[id] = exchange;
    // Queued, so that the callback runs with none of Qt's network code on the stack.
    connect(
        exchange, &HttpExchange::finished, this,
        [this, id, done = std::move(done)](const HttpResult& result) {
            if (_in_flight.contains(id)) {
                cancel(id);
                done(result);
            }
        },
        Qt::QueuedConnection);
    return id;
}

void HttpClient::cancel(RequestId id) {
    if (const auto entry = _in_flight.extract(id)) {
        entry.mapped()->abort();
        entry.mapped()->deleteLater();
    }
}

void HttpClient::cancel_all() {
    while (!_in_flight.empty())
        cancel(_in_flight.begin()->first);
}

HttpResult http_call(const HttpRequest& request, const std::stop_token& stop) {
    if (stop.stop_requested())
        return std::unexpected(net_error(NetFailure::Cancelled));
    BlockingWait<HttpResponse> wait;
    HttpClient client;
    client.send(request, [&wait](const HttpResult& result) { wait.finish(result); });
    return wait.run(stop);
}

} // namespace morvane
