// The stored money-management records of open positions, so that what the automation has done (a
// box drawn, a take-profit set, a trailing step reached) survives a restart and an account change.
// The store is read once per run; every save or removal writes the whole of it again, or, within a
// batch, once at its end. The writing is done on a thread of its own, so that a pass never waits
// while another thread holds the database.
#pragma once

#include "base/core/json.h"
#include "base/core/result.h"
#include "trading/model/trade_codes.h"

#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace morvane {

class StateRepository;

inline const QString POSITION_MANAGEMENT_STATE_KEY = "trade_positions.mm_state.v1";

// "<account key>:<ticket>", or "ticket:<ticket>" without an account.
QString position_uid(const QString& account_key, Ticket ticket);

// "magic", "parallel" or "classic" from a comment such as "Morvane-magic"; else empty.
QString open_trade_kind_from_comment(const QString& comment);

// The record without the keys that are kept in memory only; empty for what is no object.
Json persistable_position_state(const Json& record);

class PositionManagementStore {
public:
    explicit PositionManagementStore(StateRepository& state);
    PositionManagementStore(const PositionManagementStore&) = delete;
    PositionManagementStore& operator=(const PositionManagementStore&) = delete;
    // Waits for the last write: what was saved before the close is there at the next start.
    ~PositionManagementStore();

    // A copy of the stored record, or an empty object.
    Json get(const QString& uid);
    // Both fail when the store could not be read, and then write nothing: a store that could not
    // be read must not be written over. The write itself comes soon after, in the order of the
    // changes; one that fails is traced, and the next change writes the whole store again.
    Result<> save(const QString& uid, const Json& record);
    Result<> remove(const QString& uid);
    // Every stored uid; empty when the store could not be read.
    std::vector<QString> uids();

    // While one is held, saves and removals change the records here only, and the store is written
    // once when the last one ends: a pass that changes many records waits for the database once.
    class Batch {
    public:
        explicit Batch(PositionManagementStore& store) : _store(&store) { ++store._batches; }
        Batch(Batch&& other) noexcept : _store(std::exchange(other._store, nullptr)) {}
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        Batch& operator=(Batch&&) = delete;
        ~Batch();

    private:
        PositionManagementStore* _store;
    };
    [[nodiscard]] Batch batch() { return Batch(*this); }

    // Returns once every change made so far is written.
    void wait_for_writes();

private:
    // Reads the store at the first use after a successful read; until then each use tries again.
    Result<> _load();
    Result<> _write();

    struct Writer;

    StateRepository& _state;
    std::unique_ptr<Writer> _writer;
    std::optional<Json> _cache; // uid to persisted form, once loaded.
    int _batches = 0;
    bool _unwritten = false;
};

} // namespace morvane
