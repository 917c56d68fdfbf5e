/*
 * Keeps a reconnecting socket for each watched symbol and feeds its minutes into that symbol's
 * TimeframeBuilder. The builder in turn gives the resume point for the socket's next request, so a
 * new connection carries on from the bars already held. Builders can exist without a socket, but
 * ending a stream removes both.
 */
#include "data/feeds/live/live_streams.h"

#include "base/core/trace.h"
#include "data/feeds/live/live_protocol.h"
#include "data/feeds/proxy_access.h"
#include "data/feeds/reconnecting_socket.h"
#include "data/market/symbol.h"

#include <algorithm>

namespace morvane {

LiveStreams::LiveStreams(const ProxyAccess& access, const Clock& clock, Scheduler& scheduler)
    : _access(access), _clock(clock), _scheduler(scheduler) {}

// Defined here because destroying the unique_ptrs needs the full ReconnectingSocket, which the
// header only declares.
LiveStreams::~LiveStreams() = default;

void LiveStreams::watch(const std::set<QString>& symbols) {
    for (auto stream = _sockets.begin(); stream != _sockets.end();) {
        if (symbols.contains(stream->first)) {
            ++stream;
        } else {
            // Only symbols that had a socket lose their builder, so bars given ahead of watching
            // survive.
            _builders.erase(stream->first);
            stream = _sockets.erase(stream);
        }
    }
    for (const QString& symbol : symbols) {
        // The socket is stored before it is opened, so _on_message can find it in _sockets.
        if (!_sockets.contains(symbol))
            _open(*(_sockets[symbol] = _make_socket(symbol)));
    }
}

void LiveStreams::restart() {
    // Must happen before the sockets open, or the requests would resume from the former server's
    // bars. With the provider state reset, the new server's first one is emitted even if it equals
    // the last.
    _builders.clear();
    _provider_state.reset();
    for (const auto& [symbol, socket] : _sockets)
        _open(*socket);
}

void LiveStreams::stop() {
    _sockets.clear();
    _builders.clear();
    _provider_state.reset();
}

bool LiveStreams::is_connected() const {
    return std::ranges::any_of(_sockets, [](const auto& entry) { return entry.second->is_open(); });
}

std::optional<Millis> LiveStreams::last_data_age() const {
    if (_last_data_at == 0)
        return std::nullopt;
    // The monotonic clock keeps the age right when the wall clock is adjusted.
    return _clock.monotonic() - _last_data_monotonic;
}

std::unique_ptr<ReconnectingSocket> LiveStreams::_make_socket(const QString& symbol) {
    // The request comes from a function so that the resume point is read when the request is made,
    // not when the socket is created.
    auto socket = std::make_unique<ReconnectingSocket>(_scheduler, [this, symbol] {
        const EpochSeconds resume_point = builder(symbol).resume_point();
        if (resume_point == 0)
            _awaiting_greeting.insert(symbol);
        else
            _awaiting_greeting.erase(symbol);
        return live_request(_access, symbol, resume_point);
    });
    connect(socket.get(), &ReconnectingSocket::message_received, this,
            [this, symbol](const QByteArray& utf8) { _on_message(symbol, utf8); });
    connect(socket.get(), &ReconnectingSocket::connect_failed, this,
            [this, symbol] { Q_EMIT unreachable(symbol); });
    return socket;
}

// Also called for sockets that are already open, by restart and _on_message, which rely on it to
// connect with a new request.
void LiveStreams::_open(ReconnectingSocket& socket) const {
    if (_access.has_base())
        socket.open();
    else
        socket.close();
}

void LiveStreams::_on_message(const QString& symbol, const QByteArray& utf8) {
    _bytes_down += utf8.size();
    const Result<LiveMessage> message = read_live_message(utf8);
    if (!succeeded_or_traced("live message", message))
        return;
    // Another symbol's prices would pass for this one's.
    if (!message->symbol.isEmpty() &&
        display_symbol_from_full(message->symbol) != display_symbol_from_full(symbol)) {
        trace_failure("live message",
                      {"bars of " + message->symbol + " on the socket of " + symbol});
        return;
    }

    if (!message->minutes.empty()) {
        // History that came while the socket was silent may end before its first minutes begin.
        if (_awaiting_greeting.erase(symbol) > 0) {
            const EpochSeconds needed = builder(symbol).resume_point();
            // Say history now calls for minutes from 36000 on, but the first one here opens at
            // 36180: three minutes would be missing. The message is dropped and the socket opened
            // again, this time from 36000. That request has a resume point, so its answer skips
            // this check and cannot cause a loop. A first minute at 36000 or earlier leaves no gap
            // and is applied.
            if (needed > 0 && needed < message->minutes.front().broker_open_ts) {
                _open(*_sockets.at(symbol));
                return;
            }
        }
        _last_data_at = _clock.now_ms();
        _last_data_monotonic = _clock.monotonic();
        builder(symbol).apply(message->minutes);
        Q_EMIT bars_changed(symbol);
    } else if (message->provider_state && message->provider_state != _provider_state) {
        // Every socket repeats the state, but it is the server's and not the symbol's.
        _provider_state = message->provider_state;
        Q_EMIT provider_state_changed(*message->provider_state);
    }
}

} // namespace morvane
