// Sends HTTP requests without blocking, and offers a blocking form for worker threads.
#pragma once

#include "base/net/http_message.h"

#include <QObject>

#include <functional>
#include <map>
#include <stop_token>

class QNetworkAccessManager;

namespace morvane {

class HttpExchange;

// Belongs to the thread that made it. A request other than GET is put on the wire at most once.
// Destroying the client cancels what is in flight.
class HttpClient : public QObject {
    Q_OBJECT

public:
    using RequestId = quint64;
    using Callback = std::function<void(const HttpResult&)>;

    explicit HttpClient(QObject* parent = nullptr);
    ~HttpClient() override;

    // Calls `done` once, from the event loop and never from within this call, unless the request
    // is cancelled first. `done` may destroy the client.
    RequestId send(HttpRequest request, Callback done);

    void cancel(RequestId id);
    void cancel_all();

private:
    QNetworkAccessManager* _network;
    std::map<RequestId, HttpExchange*> _in_flight;
    RequestId _last_id = 0;
};

// Sends one request over a connection of its own and waits for the answer; not for the GUI thread.
// A stop request ends the wait at once, as Cancelled.
HttpResult http_call(const HttpRequest& request, const std::stop_token& stop = {});

} // namespace morvane
