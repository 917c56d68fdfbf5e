#include "base/net/http_exchange.h"

#include "base/net/redirect_policy.h"
#include "base/net/tls.h"
#include "base/net/url.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>

namespace morvane {
namespace {

constexpr int MAX_REDIRECTS = 5;
constexpr qint64 READ_PIECE_BYTES = qint64{256} * 1024;

// Qt silently sends a request again when the connection closes before the answer, which would
// place an order twice. It gives up when it cannot rewind the body.
class SendOnceBody : public QIODevice {
public:
    explicit SendOnceBody(QByteArray bytes) : _bytes(std::move(bytes)) {
        QIODevice::open(ReadOnly | Unbuffered);
    }

    qint64 size() const override { return _bytes.size(); }
    bool reset() override { return false; }

protected:
    qint64 readData(char* data, qint64 max_size) override {
        const qint64 count = std::min(max_size, size() - pos());
        std::copy_n(_bytes.constData() + pos(), count, data);
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray _bytes;
};

NetResult<QNetworkRequest> network_request(const HttpRequest& request) {
    if (!is_http_url(request.url))
        return std::unexpected(net_error(NetFailure::InvalidUrl));
    QNetworkRequest result(request.url);
    result.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                        QNetworkRequest::ManualRedirectPolicy);
    result.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    result.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Qt's own guard against a body that inflates without bound ends it as a bare error, or at the
    // time-out; the body limit ends it at once as TooLarge.
    result.setDecompressedSafetyCheckThreshold(-1);
    for (const auto& [name, value] : request.headers) {
        if (value.contains('\r') || value.contains('\n'))
            return std::unexpected(net_error(NetFailure::Protocol, "line break in a header"));
        result.setRawHeader(name, value);
    }
    if (is_secure_url(request.url)) {
        const auto tls = client_tls_configuration(request.pinned_ca_file);
        if (!tls)
            return std::unexpected(tls.error());
        result.setSslConfiguration(*tls);
    }
    return result;
}

int status_of(const QNetworkReply& reply) {
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Qt also reports 4xx and 5xx answers as errors; those are not failures of the transport.
std::optional<NetError> transport_error(const QNetworkReply& reply) {
    switch (reply.error()) {
    case QNetworkReply::HostNotFoundError:
        return net_error(NetFailure::Dns);
    case QNetworkReply::ConnectionRefusedError:
        return net_error(NetFailure::Refused);
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ContentReSendError:
        return net_error(NetFailure::Reset);
    case QNetworkReply::TimeoutError:
        return net_error(NetFailure::Timeout);
    case QNetworkReply::SslHandshakeFailedError:
        return net_error(NetFailure::Tls, reply.errorString());
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
        return net_error(NetFailure::Unreachable);
    case QNetworkReply::ProtocolFailure:
        return net_error(NetFailure::Protocol);
    default:
        break;
    }
    const bool answered =
        reply.error() == QNetworkReply::NoError ? status_of(reply) > 0 : status_of(reply) >= 400;
    return answered ? std::nullopt : std::optional(net_error(NetFailure::Other));
}

bool fails_before_connecting(NetFailure kind) {
    return kind == NetFailure::Dns || kind == NetFailure::Refused || kind == NetFailure::Tls;
}

} // namespace

HttpExchange::HttpExchange(QNetworkAccessManager& network, HttpRequest request, QObject* parent)
    : QObject(parent), _network(network), _request(std::move(request)) {
    _deadline.setSingleShot(true);
    connect(&_deadline, &QTimer::timeout, this, [this] { _fail(net_error(NetFailure::Timeout)); });
    _deadline.start(_request.timeout);
    QMetaObject::invokeMethod(this, &HttpExchange::_send, Qt::QueuedConnection);
}

HttpExchange::~HttpExchange() {
    abort();
}

void HttpExchange::abort() {
    _ended = true;
    _deadline.stop();
    _drop_reply();
}

void HttpExchange::_send() {
    if (_ended)
        return;
    const auto request = network_request(_request);
    if (!request) {
        _fail(request.error());
        return;
    }

    _body.clear();
    _received_bytes = 0;
    if (_request.method == "GET") {
        _reply = _network.get(*request);
    } else {
        auto* body = new SendOnceBody(_request.body);
        _reply = _network.sendCustomRequest(*request, _request.method, body);
        body->setParent(_reply);
    }
    _reply->setReadBufferSize(READ_PIECE_BYTES);
    connect(_reply, &QNetworkReply::requestSent, this, [this] { _request_written = true; });
    connect(_reply, &QNetworkReply::readyRead, this, &HttpExchange::_read_body);
    connect(_reply, &QNetworkReply::finished, this, &HttpExchange::_on_reply_finished);
}

// Answers false when the exchange has ended over what was read.
bool HttpExchange::_read_body() {
    if (_request.timeout_restarts_on_data)
        _deadline.start();
    const bool to_sink = _request.body_sink && status_of(*_reply) / 100 == 2;
    const qint64 total = _reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    while (_reply->isReadable()) {
        const QByteArray piece = _reply->read(READ_PIECE_BYTES);
        if (piece.isEmpty())
            break;
        _received_bytes += piece.size();
        if (_received_bytes > _request.max_body_bytes) {
            _fail(net_error(NetFailure::TooLarge));
            return false;
        }
        if (!to_sink) {
            _body += piece;
        } else if (!_request.body_sink(piece, total) || _ended) {
            _fail(net_error(NetFailure::Cancelled));
            return false;
        }
    }
    return true;
}

void HttpExchange::_on_reply_finished() {
    if (const auto error = transport_error(*_reply)) {
        _fail(*error);
        return;
    }
    if (!_read_body())
        return;

    const HttpResponse response{
        .status = status_of(*_reply),
        .reason_phrase = _reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(),
        .headers = _reply->rawHeaderPairs(),
        .body = std::move(_body),
    };
    auto next = redirected_request(_request, response);
    if (!next) {
        _finish(response);
    } else if (++_redirects > MAX_REDIRECTS) {
        _fail(net_error(NetFailure::Protocol, "too many redirects"));
    } else {
        _drop_reply();
        _request = std::move(*next);
        _send();
    }
}

void HttpExchange::_fail(NetError error) {
    error.may_have_been_sent = _request_written || (_reply && !fails_before_connecting(error.kind));
    _finish(std::unexpected(std::move(error)));
}

void HttpExchange::_finish(const HttpResult& result) {
    if (!_ended) {
        abort();
        Q_EMIT finished(result);
    }
}

void HttpExchange::_drop_reply() {
    if (_reply) {
        _reply->disconnect(this);
        // Deleting the reply ends its request. Aborting it would raise a second error when its
        // failure has been raised already, or is still on its way from Qt's network thread.
        _reply->deleteLater();
        _reply = nullptr;
    }
}

} // namespace morvane
