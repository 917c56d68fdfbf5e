// Carries history queries to the data proxy, and unpacks the answers away from the GUI thread.
#pragma once

#include "base/core/workers.h"
#include "base/net/http_client.h"
#include "data/feeds/history/history_protocol.h"

#include <QObject>
#include <map>

namespace morvane {

class HistoryClient : public QObject {
    Q_OBJECT

public:
    HistoryClient(const ProxyAccess& access, Millis timeout);

    // Exactly one of the three signals follows, unless the query is cancelled.
    void send(const HistoryQuery& query);
    // Asks every open query again, for when the data server has changed.
    void resend_all();
    void cancel_all();

    bool has_open_queries() const { return !_open.empty(); }
    qint64 bytes_down() const { return _bytes_down; }
    qint64 bytes_up() const { return _bytes_up; }

Q_SIGNALS:
    void bootstrap_answered(const morvane::PairKey& pair, const morvane::BootstrapAnswer& answer);
    void bootstrap_failed(const morvane::PairKey& pair, const QString& reason);
    void page_answered(const morvane::PairKey& pair, const morvane::HistoryPageResponse& page);

private:
    // Callers reuse request ids, so open queries are told apart by a number of our own.
    using Ticket = quint64;

    void _read_bootstrap(Ticket ticket, const HistoryQuery& query, const HttpResult& result);
    void _read_page(Ticket ticket, const HistoryQuery& query, const HttpResult& result);

    const ProxyAccess& _access;
    Millis _timeout;
    HttpClient _http;
    Workers _readers;
    std::map<Ticket, HistoryQuery> _open;
    Ticket _last_ticket = 0;
    qint64 _bytes_down = 0;
    qint64 _bytes_up = 0;
};

} // namespace morvane
