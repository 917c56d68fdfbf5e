// The two key/value tables: `app_state` for settings, selections and tokens, and `kv_store` for
// documents such as view states. A failed read is an error, never the fallback. Values that the
// GUI thread writes often can be queued: a thread of the repository's own writes them, so that the
// caller never waits while another thread holds the database. Reads are made apart from the writes
// (`Database::read_apart`), so that they do not wait while another thread writes either; only a
// read of a key that another thread is writing itself waits for that write.
#pragma once

#include "base/core/clock.h"
#include "base/core/result.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace morvane {

class Database;
class SecretProtector;

// The error code for a stored secret that cannot be turned back.
inline constexpr char SECRET_UNREADABLE[] = "SECRET_UNREADABLE";

class StateRepository {
public:
    StateRepository(Database& database, const Clock& clock, const SecretProtector& secrets);
    StateRepository(const StateRepository&) = delete;
    StateRepository& operator=(const StateRepository&) = delete;
    // Writes what is still queued.
    ~StateRepository();

    Result<QString> get_state(const QString& key, const QString& fallback = {});
    Result<> set_state(const QString& key, const QString& value);
    // How many times this repository has tried to write the `app_state` key, or has given up a
    // queued value of it because its write failed: a reader that keeps what it read needs to read
    // again only once this has moved.
    std::uint64_t revision(const QString& key) const;

    // An `app_state` value that is stored only in protected form. A plain value is still read, and
    // an absent one is empty. When protecting fails, what was stored stays.
    Result<QString> get_secret_state(const QString& key);
    Result<> set_secret_state(const QString& key, const QString& secret);

    // For records that keep a protected secret beside their other fields.
    const SecretProtector& secrets() const { return _secrets; }

    Result<QString> get_kv(const QString& key, const QString& fallback = {});
    Result<> set_kv(const QString& key, const QString& value);

    // Write the value soon, on the repository's thread. Until it is written, reads of the key
    // answer it; a later write of the key, queued or not, wins. Whatever is queued goes out in one
    // transaction, so the store holds all the changes queued up to some moment and none after it.
    // A failure is traced and not tried again; it moves the revision of each key that it was to
    // write. Not for use inside a transaction: the value would not be part of it.
    void queue_state(const QString& key, const QString& value);
    // Told how the values of one `queue_states` or `queue_kv` went.
    using Written = std::function<void(const Result<>&)>;
    // `written` is told as `queue_states` tells it.
    void queue_kv(const QString& key, const QString& value, Written written = {});
    // Queues `app_state` values as one: the repository's thread writes all of them in one
    // transaction. `written` is told once each has been written, or has had its place taken by a
    // later write of its key before it was: with the failure of the write, if one failed. It may
    // be called on any thread, the caller's included, and after the transaction: hand what it
    // does to the thread that that belongs to.
    void queue_states(const std::vector<std::pair<QString, QString>>& values, Written written = {});
    // Returns once all that was queued has been written, or its write has failed.
    void wait_for_queued();

private:
    struct Queue;
    struct Report;

    void _written(const QString& key);
    void _enqueue(bool kv, const std::vector<std::pair<QString, QString>>& values,
                  const std::shared_ptr<Report>& report);
    void _write_queued_until_closed();
    void _write_queued();
    // What a read of the key answers without the store, or whether it must wait for a write.
    struct Pending {
        std::optional<QString> queued;
        bool is_being_written = false;
    };
    Pending _pending(bool kv, const QString& key) const;
    // Reads from the store what `_pending` did not answer.
    template <class Work>
    auto _read(const Pending& pending, Work work);
    // Around a write of the key that is not queued: it takes the place of what was queued, and
    // until its transaction has ended, reads of the key wait for it.
    void _begin_direct(bool kv, const QString& key);
    void _end_direct(bool kv, const QString& key);
    template <class Work>
    Result<> _write_direct(bool kv, const QString& key, Work work);

    Database& _database;
    const Clock& _clock;
    const SecretProtector& _secrets;
    mutable std::mutex _revisions_mutex;
    QHash<QString, std::uint64_t> _revisions;
    std::unique_ptr<Queue> _queue;
};

} // namespace morvane
