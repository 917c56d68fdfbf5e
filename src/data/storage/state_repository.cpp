#include "data/storage/state_repository.h"

#include "base/core/trace.h"
#include "base/platform/secret_protector.h"
#include "data/storage/database.h"

#include <condition_variable>
#include <system_error>
#include <thread>
#include <utility>

namespace morvane {
namespace {

std::optional<QString> read_state(Sql& sql, const QString& key) {
    return sql.row("SELECT value FROM app_state WHERE key = ? AND value IS NOT NULL", text_column,
                   key);
}

void write_state(Sql& sql, const QString& key, const QString& value) {
    sql.execute("REPLACE INTO app_state (key, value) VALUES (?, ?)", key, value);
}

void write_kv(Sql& sql, const QString& key, const QString& value, EpochSeconds at) {
    sql.execute("REPLACE INTO kv_store (key, value, updated_at) VALUES (?, ?, ?)", key, value, at);
}

} // namespace

// What the caller of `queue_states` is told once each of its values has gone from the queue.
struct StateRepository::Report {
    Report(int values, Written told) : left(values), told(std::move(told)) {}

    // One value has gone: written, failed, or taken the place of. The last one tells.
    void settle(const Result<>& outcome) {
        Written telling;
        Result<> result;
        {
            const std::scoped_lock lock(mutex);
            if (!outcome && this->outcome)
                this->outcome = outcome;
            if (--left > 0)
                return;
            telling = std::move(told);
            result = this->outcome;
        }
        if (telling)
            telling(result);
    }

    std::mutex mutex;
    int left;
    Result<> outcome;
    Written told;
};

// The values queued and not yet written, and the thread that writes them, which starts with the
// first value queued.
struct StateRepository::Queue {
    // The reports of values that have gone from the queue, told once its lock is let go.
    struct Settled {
        std::vector<std::shared_ptr<Report>> reports;

        void add(const std::shared_ptr<Report>& report) {
            if (report)
                reports.push_back(report);
        }
        void tell(const Result<>& outcome) {
            for (const auto& report : std::exchange(reports, {}))
                report->settle(outcome);
        }
    };

    struct Entry {
        QString value;
        EpochSeconds at = 0; // when it was queued, for `kv_store`
        std::uint64_t number = 0;
        std::shared_ptr<Report> report;
    };
    using Entries = QHash<QString, Entry>;

    Entries& of(bool kv) { return kv ? kv_entries : state_entries; }
    bool is_empty() const { return state_entries.isEmpty() && kv_entries.isEmpty(); }
    // Those that no later value has taken the place of.
    void remove(const Entries& written, bool kv, Settled& settled) {
        Entries& entries = of(kv);
        for (auto each = written.cbegin(); each != written.cend(); ++each) {
            const auto found = entries.constFind(each.key());
            if (found != entries.cend() && found->number == each->number) {
                settled.add(found->report);
                entries.erase(found);
            }
        }
    }
    // A value queued or written later takes the place of one still queued.
    void replace(bool kv, const QString& key, Settled& settled) {
        Entries& entries = of(kv);
        if (const auto found = entries.constFind(key); found != entries.cend()) {
            settled.add(found->report);
            entries.erase(found);
        }
    }

    QHash<QString, int>& direct(bool kv) { return kv ? kv_direct : state_direct; }

    std::mutex mutex;
    std::condition_variable changed;
    Entries state_entries, kv_entries;
    // The keys whose writes that were not queued are under way, by how many.
    QHash<QString, int> state_direct, kv_direct;
    std::uint64_t numbered = 0;
    int writes = 0; // under way
    bool is_closing = false;
    bool has_no_thread = false;
    std::thread thread;
};

StateRepository::StateRepository(Database& database, const Clock& clock,
                                 const SecretProtector& secrets)
    : _database(database), _clock(clock), _secrets(secrets), _queue(std::make_unique<Queue>()) {}

StateRepository::~StateRepository() {
    {
        const std::scoped_lock lock(_queue->mutex);
        _queue->is_closing = true;
    }
    _queue->changed.notify_all();
    if (_queue->thread.joinable())
        _queue->thread.join();
}

void StateRepository::queue_state(const QString& key, const QString& value) {
    _enqueue(false, {{key, value}}, nullptr);
    _written(key);
}

void StateRepository::queue_kv(const QString& key, const QString& value, Written written) {
    _enqueue(true, {{key, value}},
             written ? std::make_shared<Report>(1, std::move(written)) : nullptr);
}

void StateRepository::queue_states(const std::vector<std::pair<QString, QString>>& values,
                                   Written written) {
    if (values.empty()) {
        if (written)
            written({});
        return;
    }
    const auto report =
        written ? std::make_shared<Report>(static_cast<int>(values.size()), std::move(written))
                : nullptr;
    _enqueue(false, values, report);
    for (const auto& [key, value] : values)
        _written(key);
}

void StateRepository::wait_for_queued() {
    std::unique_lock lock(_queue->mutex);
    _queue->changed.wait(lock, [this] { return _queue->is_empty() && _queue->writes == 0; });
}

void StateRepository::_enqueue(bool kv, const std::vector<std::pair<QString, QString>>& values,
                               const std::shared_ptr<Report>& report) {
    bool write_here = false;
    Queue::Settled replaced;
    {
        const std::scoped_lock lock(_queue->mutex);
        for (const auto& [key, value] : values) {
            _queue->replace(kv, key, replaced);
            _queue->of(kv).insert(key, {value, _clock.now(), ++_queue->numbered, report});
        }
        if (!_queue->thread.joinable() && !_queue->has_no_thread) {
            try {
                _queue->thread = std::thread([this] { _write_queued_until_closed(); });
            } catch (const std::system_error&) {
                // Without a thread of its own each value is written by the caller.
                _queue->has_no_thread = true;
            }
        }
        write_here = _queue->has_no_thread;
    }
    replaced.tell({});
    if (write_here)
        _write_queued();
    else
        _queue->changed.notify_all();
}

void StateRepository::_write_queued_until_closed() {
    for (;;) {
        {
            std::unique_lock lock(_queue->mutex);
            _queue->changed.wait(lock,
                                 [this] { return _queue->is_closing || !_queue->is_empty(); });
            if (_queue->is_empty())
                return;
        }
        _write_queued();
    }
}

void StateRepository::_write_queued() {
    Queue::Entries state, kv;
    bool taken = false;
    const auto take = [&] {
        const std::scoped_lock lock(_queue->mutex);
        state = _queue->state_entries;
        kv = _queue->kv_entries;
        ++_queue->writes;
        taken = true;
    };
    // Taken under the database's lock, so that a direct write of a key comes wholly before or
    // after this one.
    const Result<> written = _database.write([&](Sql& sql) {
        take();
        for (auto each = state.cbegin(); each != state.cend(); ++each)
            write_state(sql, each.key(), each->value);
        for (auto each = kv.cbegin(); each != kv.cend(); ++each)
            write_kv(sql, each.key(), each->value, each->at);
    });
    // A failure is not tried again, as a direct write would not be.
    succeeded_or_traced("write the queued state", written);
    if (!taken)
        take();
    Queue::Settled settled;
    {
        const std::scoped_lock lock(_queue->mutex);
        _queue->remove(state, false, settled);
        _queue->remove(kv, true, settled);
    }
    // After a failure the store holds what it held before, not what reads of these keys answered
    // while they were queued: their revisions move once they have left the queue, so that a reader
    // that keeps what it read reads the store again.
    if (!written) {
        for (auto each = state.cbegin(); each != state.cend(); ++each)
            _written(each.key());
    }
    // Before a caller of `wait_for_queued` goes on, so that it has been told.
    settled.tell(written);
    {
        const std::scoped_lock lock(_queue->mutex);
        --_queue->writes;
    }
    _queue->changed.notify_all();
}

StateRepository::Pending StateRepository::_pending(bool kv, const QString& key) const {
    const std::scoped_lock lock(_queue->mutex);
    const Queue::Entries& entries = kv ? _queue->kv_entries : _queue->state_entries;
    if (const auto found = entries.constFind(key); found != entries.cend())
        return {.queued = found->value};
    return {.is_being_written = (kv ? _queue->kv_direct : _queue->state_direct).contains(key)};
}

// A write of the key on another thread may have taken the place of a queued value and not yet
// committed: only the connection that it holds answers what it wrote, once it has.
template <class Work>
auto StateRepository::_read(const Pending& pending, Work work) {
    return pending.is_being_written ? _database.read(work) : _database.read_apart(work);
}

void StateRepository::_begin_direct(bool kv, const QString& key) {
    Queue::Settled replaced;
    {
        const std::scoped_lock lock(_queue->mutex);
        _queue->replace(kv, key, replaced);
        ++_queue->direct(kv)[key];
    }
    replaced.tell({});
}

void StateRepository::_end_direct(bool kv, const QString& key) {
    const std::scoped_lock lock(_queue->mutex);
    QHash<QString, int>& direct = _queue->direct(kv);
    if (const auto found = direct.find(key); found != direct.end() && --*found == 0)
        direct.erase(found);
}

// Under the database's lock, so that the queue's thread writes what was queued wholly before or
// after this.
template <class Work>
Result<> StateRepository::_write_direct(bool kv, const QString& key, Work work) {
    bool began = false;
    Result<> written = _database.write([&](Sql& sql) {
        _begin_direct(kv, key);
        began = true;
        work(sql);
    });
    // An enclosing transaction may still be undone, or not yet committed.
    if (began)
        _database.after_transaction([this, kv, key] { _end_direct(kv, key); });
    return written;
}

Result<QString> StateRepository::get_state(const QString& key, const QString& fallback) {
    Pending pending = _pending(false, key);
    if (pending.queued)
        return std::move(*pending.queued);
    return _read(pending, [&](Sql& sql) { return read_state(sql, key).value_or(fallback); });
}

Result<> StateRepository::set_state(const QString& key, const QString& value) {
    Result<> written = _write_direct(false, key, [&](Sql& sql) { write_state(sql, key, value); });
    // Also after a failure: what is stored is then not known for certain.
    _written(key);
    return written;
}

std::uint64_t StateRepository::revision(const QString& key) const {
    const std::lock_guard lock(_revisions_mutex);
    return _revisions.value(key);
}

void StateRepository::_written(const QString& key) {
    const std::lock_guard lock(_revisions_mutex);
    ++_revisions[key];
}

Result<QString> StateRepository::get_secret_state(const QString& key) {
    return _read(_pending(false, key), [&](Sql& sql) -> Result<QString> {
        const QString stored = read_state(sql, key).value_or(QString());
        Result<QString> secret = _secrets.unprotect(ProtectedSecret::from_text(stored));
        if (!secret)
            return fail(secret.error().message, SECRET_UNREADABLE);
        return secret;
    });
}

Result<> StateRepository::set_secret_state(const QString& key, const QString& secret) {
    const Result<ProtectedSecret> stored = _secrets.protect(secret);
    Result<> written =
        stored
            ? _write_direct(false, key, [&](Sql& sql) { write_state(sql, key, stored->to_text()); })
            : Result<>(fail(stored.error()));
    // Also after a failure: what is stored is then not known for certain.
    _written(key);
    return written;
}

Result<QString> StateRepository::get_kv(const QString& key, const QString& fallback) {
    Pending pending = _pending(true, key);
    if (pending.queued)
        return std::move(*pending.queued);
    return _read(pending, [&](Sql& sql) {
        return sql
            .row("SELECT value FROM kv_store WHERE key = ? AND value IS NOT NULL", text_column, key)
            .value_or(fallback);
    });
}

Result<> StateRepository::set_kv(const QString& key, const QString& value) {
    return _write_direct(true, key, [&](Sql& sql) { write_kv(sql, key, value, _clock.now()); });
}

} // namespace morvane
