#include "trading/orders/money/position_management_store.h"

#include "base/core/guarded_call.h"
#include "base/core/trace.h"
#include "data/storage/state_repository.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace morvane {
namespace {

constexpr std::array VOLATILE_KEYS{
    "last_seen_ms",         "current_volume",          "last_seen_volume",
    "auto_rr_pending",      "auto_rr_last_attempt_ms", "default_tp_last_attempt_ms",
    "trail_last_attempt_ms"};

} // namespace

// One thread that writes the newest text of the store. A text given while another is being written
// takes the place of the one that waits for its turn: the texts are written in the order given,
// and the last always is, so the stored records end as the last change left them.
struct PositionManagementStore::Writer {
    explicit Writer(StateRepository& state) : state(state) {
        std::ignore = guarded_call("start the money-management writer",
                                   [this] { thread = std::thread([this] { run(); }); });
    }
    // Writes what still waits, then ends the thread.
    ~Writer() {
        {
            const std::scoped_lock lock(mutex);
            is_closing = true;
        }
        changed.notify_all();
        if (thread.joinable())
            thread.join();
    }

    void submit(QString text) {
        {
            const std::scoped_lock lock(mutex);
            waiting = std::move(text);
        }
        changed.notify_all();
        // Without a thread of its own the caller writes, since waiting is better than losing it.
        if (!thread.joinable())
            write_next(false);
    }

    void wait_until_written() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return !waiting && !is_writing; });
    }

    void run() {
        while (write_next(true)) {
        }
    }

    // False once closing leaves nothing to write. Only the writer's own thread waits for a text.
    bool write_next(bool wait) {
        std::unique_lock lock(mutex);
        if (wait)
            changed.wait(lock, [this] { return is_closing || waiting; });
        if (!waiting)
            return false;
        const QString text = *std::exchange(waiting, std::nullopt);
        is_writing = true;
        lock.unlock();

        std::ignore = guarded_call("save the money-management records", [&] {
            succeeded_or_traced("save the money-management records",
                                state.set_state(POSITION_MANAGEMENT_STATE_KEY, text));
        });

        lock.lock();
        is_writing = false;
        changed.notify_all();
        return true;
    }

    StateRepository& state;
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<QString> waiting;
    bool is_writing = false;
    bool is_closing = false;
    std::thread thread;
};

PositionManagementStore::PositionManagementStore(StateRepository& state)
    : _state(state), _writer(std::make_unique<Writer>(state)) {}

PositionManagementStore::~PositionManagementStore() = default;

void PositionManagementStore::wait_for_writes() {
    _writer->wait_until_written();
}

QString position_uid(const QString& account_key, Ticket ticket) {
    const QString key = account_key.trimmed();
    return (key.isEmpty() ? QString("ticket") : key) + ":" + QString::number(ticket);
}

QString open_trade_kind_from_comment(const QString& comment) {
    static const QRegularExpression kind("morvane-(magic|parallel|classic)\\b",
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = kind.match(comment.trimmed());
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

Json persistable_position_state(const Json& record) {
    Json kept = Json::object();
    if (!record.is_object())
        return kept;
    // Copied without the volatile keys rather than copied whole and cut: a key taken out of
    // an ordered object moves every key behind it.
    for (const auto& [key, value] : record.items()) {
        if (std::ranges::find(VOLATILE_KEYS, std::string_view(key)) == VOLATILE_KEYS.end())
            kept[key] = value;
    }
    return kept;
}

Result<> PositionManagementStore::_load() {
    if (_cache)
        return {};
    const Result<QString> text = _state.get_state(POSITION_MANAGEMENT_STATE_KEY, "{}");
    if (!text)
        return std::unexpected(text.error());
    Json cache = Json::object();
    const Result<Json> parsed = parse_json_text(text->trimmed().isEmpty() ? "{}" : *text);
    const Json& positions = parsed ? field(*parsed, "positions") : cache;
    if (positions.is_object()) {
        for (const auto& [uid, record] : positions.items()) {
            if (Json kept = persistable_position_state(record); record.is_object() && !kept.empty())
                cache[uid] = std::move(kept);
        }
    }
    _cache = std::move(cache);
    return {};
}

Result<> PositionManagementStore::_write() {
    if (_batches > 0) {
        _unwritten = true;
        return {};
    }
    // The text of {"v": 1, "positions": ...}, written around the records rather than from a copy
    // of them.
    _writer->submit(QString::fromUtf8(R"({"v":1,"positions":)" + json_bytes(*_cache) + "}"));
    return {};
}

PositionManagementStore::Batch::~Batch() {
    if (!_store || --_store->_batches > 0 || !std::exchange(_store->_unwritten, false))
        return;
    (void)_store->_write();
}

Json PositionManagementStore::get(const QString& uid) {
    const std::string key = uid.trimmed().toStdString();
    if (key.empty() || !_load())
        return Json::object();
    const auto found = _cache->find(key);
    return found == _cache->end() ? Json::object() : *found;
}

Result<> PositionManagementStore::save(const QString& uid, const Json& record) {
    const std::string key = uid.trimmed().toStdString();
    Json kept = persistable_position_state(record);
    if (key.empty() || !record.is_object() || kept.empty())
        return {};
    if (const Result<> loaded = _load(); !loaded)
        return loaded;
    (*_cache)[key] = std::move(kept);
    return _write();
}

std::vector<QString> PositionManagementStore::uids() {
    std::vector<QString> uids;
    if (!_load())
        return uids;
    for (const auto& [uid, record] : _cache->items())
        uids.push_back(QString::fromStdString(uid));
    return uids;
}

Result<> PositionManagementStore::remove(const QString& uid) {
    const std::string key = uid.trimmed().toStdString();
    if (key.empty())
        return {};
    if (const Result<> loaded = _load(); !loaded)
        return loaded;
    if (!_cache->contains(key))
        return {};
    _cache->erase(key);
    return _write();
}

} // namespace morvane
