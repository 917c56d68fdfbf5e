/*
 * Sends each query under a fresh ticket and emits its answer only while that ticket is still in
 * _open. The HTTP callback counts bytes and hands the body to _readers, whose completion callback
 * takes the ticket out and emits the signal.
 */
#include "data/feeds/history/history_client.h"

#include "base/core/text.h"

#include <utility>

namespace morvane {

HistoryClient::HistoryClient(const ProxyAccess& access, Millis timeout)
    : _access(access), _timeout(timeout) {}

void HistoryClient::send(const HistoryQuery& query) {
    const Ticket ticket = ++_last_ticket;
    _open.emplace(ticket, query);

    HttpRequest request = history_request(_access, query);
    request.timeout = _timeout;
    // Only the encoded URL is counted, not the headers.
    _bytes_up += request.url.toEncoded().size();
    _http.send(std::move(request), [this, ticket, query](const HttpResult& result) {
        _bytes_down += result ? result->body.size() : 0;
        if (query.kind == HistoryQuery::Kind::Older)
            _read_page(ticket, query, result);
        else
            _read_bootstrap(ticket, query, result);
    });
}

void HistoryClient::resend_all() {
    // A copy is needed because cancel_all empties _open and send fills it again. The map is
    // ordered by ticket, so the queries go out in their first order, under new tickets.
    const std::map<Ticket, HistoryQuery> interrupted = _open;
    cancel_all();
    for (const auto& [ticket, query] : interrupted)
        send(query);
}

void HistoryClient::cancel_all() {
    _http.cancel_all();
    // An answer that is being unpacked finds its ticket gone.
    _open.clear();
}

void HistoryClient::_read_bootstrap(Ticket ticket, const HistoryQuery& query,
                                    const HttpResult& result) {
    _readers.run(
        this, [query, result](std::stop_token) { return read_bootstrap_answer(query, result); },
        [this, ticket, pair = query.pair](const Result<BootstrapAnswer>& answer) {
            // The ticket goes before the signal, so a slot that asks has_open_queries no longer
            // counts this query.
            if (_open.erase(ticket) == 0)
                return;
            if (answer)
                Q_EMIT bootstrap_answered(pair, *answer);
            else
                Q_EMIT bootstrap_failed(pair, text_or(answer.error().message, "history-api-error"));
        });
}

void HistoryClient::_read_page(Ticket ticket, const HistoryQuery& query, const HttpResult& result) {
    _readers.run(
        this,
        [query, result](std::stop_token) -> Result<HistoryPageResponse> {
            return read_day_answer(query, result);
        },
        [this, ticket, query](Result<HistoryPageResponse> page) {
            // read_day_answer itself turns trouble into a page, so the fallback serves a reading
            // job that failed as a whole.
            if (_open.erase(ticket) != 0)
                Q_EMIT page_answered(query.pair, std::move(page).value_or(failed_page(query)));
        });
}

} // namespace morvane
