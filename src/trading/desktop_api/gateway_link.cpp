#include "trading/desktop_api/gateway_link.h"

#include <QTimer>
#include <deque>
#include <future>

namespace morvane {
namespace {

std::atomic<int> links_alive{0};

} // namespace

int GatewayLink::alive() {
    return links_alive;
}

// Lives on the link's thread; every member but the context is touched there only.
struct GatewayLink::Lines {
    struct Line {
        WebSocketClient* client = nullptr;
        std::function<void(NetResult<QString>)> hello; // Set while the hello is awaited.
        QTimer* hello_timer = nullptr;
    };

    QObject* context = nullptr;
    Line command;
    Line stream;
    QTimer* keepalive = nullptr;
    Handlers handlers;
    bool handlers_set = false;
    std::deque<std::pair<GatewayLine, QString>> early_frames;

    Line& of(GatewayLine line) { return line == GatewayLine::Command ? command : stream; }
};

GatewayLink::GatewayLink() : _lines(std::make_unique<Lines>()) {
    _thread.setObjectName("broker-gateway-io");
    _lines->context = new QObject;
    _lines->context->moveToThread(&_thread);
    // Called on the link thread as it ends, after its last task.
    QObject::connect(&_thread, &QThread::finished,
                     [this] { _thread_ended.store(true, std::memory_order_release); });
    _thread.start();
    ++links_alive;
}

GatewayLink::~GatewayLink() {
    stop();
    if (!on_link_thread()) {
        _thread.wait();
        // Orders the link thread's last tasks before this for the race detector too, which does
        // not see the wait. A task posted after the one that stops the thread still runs first.
        static_cast<void>(_thread_ended.load(std::memory_order_acquire));
        delete _lines->context;
    }
    --links_alive;
}

bool GatewayLink::on_link_thread() const {
    return QThread::currentThread() == &_thread;
}

void GatewayLink::_run(std::function<void()> task) {
    if (on_link_thread()) {
        task();
        return;
    }
    QMetaObject::invokeMethod(_lines->context, std::move(task), Qt::QueuedConnection);
}

void GatewayLink::set_handlers(Handlers handlers) {
    std::promise<void> done;
    _run([this, &done, handlers = std::move(handlers)]() mutable {
        _lines->handlers = std::move(handlers);
        _lines->handlers_set = true;
        while (!_lines->early_frames.empty()) {
            auto [line, frame] = std::move(_lines->early_frames.front());
            _lines->early_frames.pop_front();
            if (_lines->handlers.frame)
                _lines->handlers.frame(line, frame);
        }
        done.set_value();
    });
    done.get_future().wait();
}

NetResult<QString> GatewayLink::open(GatewayLine line, const WebSocketRequest& request,
                                     Millis hello_timeout) {
    if (_stopping)
        return std::unexpected(net_error(NetFailure::Cancelled));
    auto outcome = std::make_shared<std::promise<NetResult<QString>>>();
    auto answered = outcome->get_future();
    std::atomic<bool>& open_flag = line == GatewayLine::Command ? _command_open : _stream_open;
    _run([this, line, request, hello_timeout, outcome, &open_flag] {
        Lines::Line& slot = _lines->of(line);
        delete slot.client;
        slot.client = new WebSocketClient(_lines->context);
        slot.hello_timer = new QTimer(slot.client);
        slot.hello_timer->setSingleShot(true);
        WebSocketClient* client = slot.client;
        slot.hello = [outcome](NetResult<QString> hello) { outcome->set_value(std::move(hello)); };
        auto give_hello = [this, line](NetResult<QString> hello) {
            Lines::Line& current = _lines->of(line);
            if (auto answer = std::exchange(current.hello, nullptr))
                answer(std::move(hello));
        };
        auto on_frame = [this, line, give_hello, &open_flag](const QString& text) {
            Lines::Line& current = _lines->of(line);
            if (current.hello) {
                current.hello_timer->stop();
                open_flag = true;
                give_hello(text);
                return;
            }
            if (!_lines->handlers_set)
                _lines->early_frames.emplace_back(line, text);
            else if (_lines->handlers.frame)
                _lines->handlers.frame(line, text);
        };
        QObject::connect(client, &WebSocketClient::opened, slot.hello_timer,
                         [timer = slot.hello_timer, hello_timeout] {
                             timer->start(static_cast<int>(hello_timeout.count()));
                         });
        QObject::connect(client, &WebSocketClient::text_received, slot.hello_timer, on_frame);
        QObject::connect(
            client, &WebSocketClient::binary_received, slot.hello_timer,
            [on_frame](const QByteArray& bytes) { on_frame(QString::fromUtf8(bytes)); });
        QObject::connect(slot.hello_timer, &QTimer::timeout, client, [client, give_hello] {
            client->close();
            give_hello(std::unexpected(net_error(NetFailure::Timeout)));
        });
        QObject::connect(client, &WebSocketClient::closed, slot.hello_timer,
                         [this, line, give_hello, &open_flag](const NetError& error) {
                             const bool was_open = open_flag.exchange(false);
                             Lines::Line& current = _lines->of(line);
                             if (current.hello) {
                                 give_hello(std::unexpected(error));
                                 return;
                             }
                             if (was_open && _lines->handlers.closed)
                                 _lines->handlers.closed(line, error);
                         });
        client->open(request);
    });
    // The link's thread answers in every case: a hello, a failure or the time-out. A stop while
    // waiting answers as Cancelled.
    while (answered.wait_for(50ms) != std::future_status::ready) {
        if (_stopping)
            return std::unexpected(net_error(NetFailure::Cancelled));
    }
    return answered.get();
}

bool GatewayLink::send(GatewayLine line, const QString& text) {
    if (_stopping || !is_open(line))
        return false;
    if (on_link_thread()) {
        WebSocketClient* client = _lines->of(line).client;
        return client && client->send_text(text);
    }
    auto sent = std::make_shared<std::promise<bool>>();
    auto result = sent->get_future();
    _run([this, line, text, sent] {
        WebSocketClient* client = _lines->of(line).client;
        sent->set_value(client && client->is_open() && client->send_text(text));
    });
    while (result.wait_for(50ms) != std::future_status::ready) {
        if (_stopping)
            return false;
    }
    return result.get();
}

bool GatewayLink::post_send(GatewayLine line, const QString& text) {
    if (_stopping || !is_open(line))
        return false;
    _run([this, line, text] {
        if (WebSocketClient* client = _lines->of(line).client)
            client->send_text(text);
    });
    return true;
}

void GatewayLink::close_line(GatewayLine line) {
    (line == GatewayLine::Command ? _command_open : _stream_open) = false;
    _run([this, line] {
        Lines::Line& slot = _lines->of(line);
        if (slot.client) {
            slot.client->close();
            slot.client->deleteLater();
            slot.client = nullptr;
        }
    });
}

bool GatewayLink::is_open(GatewayLine line) const {
    return !_stopping && (line == GatewayLine::Command ? _command_open : _stream_open);
}

void GatewayLink::start_keepalive(Millis interval) {
    _run([this, interval] {
        if (!_lines->keepalive) {
            _lines->keepalive = new QTimer(_lines->context);
            QObject::connect(_lines->keepalive, &QTimer::timeout, _lines->context, [this] {
                if (_lines->handlers.keepalive)
                    _lines->handlers.keepalive();
            });
        }
        _lines->keepalive->start(static_cast<int>(interval.count()));
    });
}

void GatewayLink::stop_keepalive() {
    _run([this] {
        if (_lines->keepalive)
            _lines->keepalive->stop();
    });
}

void GatewayLink::stop() {
    const std::lock_guard lock(_stop_mutex);
    if (_stopping.exchange(true) && !_thread.isRunning())
        return;
    _command_open = false;
    _stream_open = false;
    auto done = std::make_shared<std::promise<void>>();
    auto shut = [this, done] {
        for (Lines::Line* slot : {&_lines->command, &_lines->stream}) {
            if (slot->client) {
                slot->client->close();
                delete slot->client;
                slot->client = nullptr;
            }
            slot->hello = nullptr;
        }
        delete _lines->keepalive;
        _lines->keepalive = nullptr;
        _lines->handlers = {};
        _lines->early_frames.clear();
        _thread.quit();
        done->set_value();
    };
    if (on_link_thread()) {
        shut();
        return;
    }
    if (_thread.isRunning()) {
        QMetaObject::invokeMethod(_lines->context, shut, Qt::QueuedConnection);
        // The promise, unlike the thread's end, orders the link thread's writes before ours for
        // the race detector too.
        const auto shut_down = done->get_future();
        while (shut_down.wait_for(10ms) != std::future_status::ready && !_thread.isFinished()) {
        }
        _thread.wait();
    }
}

} // namespace morvane
