// Turns an operation that needs an event loop into a blocking call that a stop request can end.
#pragma once

#include "base/net/net_error.h"

#include <QEventLoop>

#include <optional>
#include <stop_token>

namespace morvane {

template <typename T>
class BlockingWait {
public:
    // Only the first result counts.
    void finish(NetResult<T> result) {
        if (!_result) {
            _result = std::move(result);
            _loop.quit();
        }
    }

    NetResult<T> run(const std::stop_token& stop) {
        const std::stop_callback on_stop(stop, [this] {
            QMetaObject::invokeMethod(&_loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        if (!_result)
            _loop.exec();
        if (_result)
            return *_result;
        NetError cancelled = net_error(NetFailure::Cancelled);
        cancelled.may_have_been_sent = true;
        return std::unexpected(cancelled);
    }

private:
    QEventLoop _loop;
    std::optional<NetResult<T>> _result;
};

} // namespace morvane
