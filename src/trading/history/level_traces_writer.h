// Writes the level traces document on a thread of its own, so that an applied poll never waits for
// the store however many traces it holds. It keeps the text of every trace: a change hands over
// only the traces that changed, and each write is still the whole document in one store write.
// Changes that arrive during a write go out together in the next one.
#pragma once

#include "base/core/json.h"

#include <QByteArray>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace morvane {

class StateRepository;

class LevelTracesWriter {
public:
    // A trace as it is now, as its JSON text, under its account and ticket keys. The text is made
    // where the trace is kept: it is one block, where a copy of the trace would be many.
    struct Change {
        std::string account;
        std::string ticket;
        QByteArray text;
    };

    LevelTracesWriter(StateRepository& state, QString key);
    LevelTracesWriter(const LevelTracesWriter&) = delete;
    LevelTracesWriter& operator=(const LevelTracesWriter&) = delete;
    // Writes what was handed over and not yet written, then ends.
    ~LevelTracesWriter();

    // The whole document, `{"accounts": {...}}`, as read from the store; written when `write`.
    void replace(Json document, bool write);
    // The same for a stored text that holds that document as it stands, which is parsed here, on
    // the writer's thread, and not written.
    void replace_stored(QString text);
    void update(std::vector<Change> changes);
    // Waits until everything handed over was written, or its write failed. Tells whether the last
    // write succeeded.
    bool flush();

private:
    struct Account {
        QByteArray key_text;
        std::vector<QByteArray> ticket_texts;
        std::vector<QByteArray> trace_texts;
        std::unordered_map<std::string, std::size_t> index;
    };

    void _hand_over();
    void _run(std::stop_token stop);
    void _write_pending();
    void _apply(std::optional<Json> replacement, std::vector<Change> changes);
    Account& _account(const std::string& key);
    QByteArray _text() const;

    StateRepository& _state;
    const QString _key;

    std::mutex _lock;
    std::condition_variable_any _wake;
    std::condition_variable _done;
    std::optional<Json> _replacement;
    std::optional<QString> _replacement_text;
    std::vector<Change> _changes;
    bool _write_wanted = false;
    std::uint64_t _handed = 0;
    std::uint64_t _finished = 0;
    bool _last_write_ok = true;

    // Touched only by the writing thread.
    std::vector<Account> _accounts;
    std::unordered_map<std::string, std::size_t> _account_index;

    std::jthread
        _thread; // Last, so that it ends before the rest goes. None when none was to be had.
};

} // namespace morvane
