// One request of an HttpClient in flight: its time-out, its body limit and its redirects.
#pragma once

#include "base/net/http_message.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkReply;

namespace morvane {

class HttpExchange : public QObject {
    Q_OBJECT

public:
    HttpExchange(QNetworkAccessManager& network, HttpRequest request, QObject* parent);
    ~HttpExchange() override;

    // Ends the exchange without a word.
    void abort();

Q_SIGNALS:
    // Emitted once, from the event loop.
    void finished(const morvane::HttpResult& result);

private:
    void _send();
    bool _read_body();
    void _on_reply_finished();
    void _fail(NetError error);
    void _finish(const HttpResult& result);
    void _drop_reply();

    QNetworkAccessManager& _network;
    HttpRequest _request;
    QPointer<QNetworkReply> _reply;
    QTimer _deadline;
    QByteArray _body;
    qint64 _received_bytes = 0;
    int _redirects = 0;
    bool _request_written = false;
    bool _ended = false;
};

} // namespace morvane
