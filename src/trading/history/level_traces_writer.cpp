/*
 * Turns handed-over traces into one JSON document and stores it under a fixed key. The handing
 * methods fill pending fields under _lock, count up _handed and call _hand_over(), which wakes the
 * thread or, without one, does the work in the caller. _write_pending() takes the pending fields,
 * merges them into the kept texts, stores the joined text if a write is wanted, and then sets
 * _finished. The two counters tell flush() and the thread whether work is left.
 */
#include "trading/history/level_traces_writer.h"

#include "base/core/trace.h"
#include "data/storage/state_repository.h"

#include <system_error>

namespace morvane {
namespace {

QByteArray key_text(const std::string& key) {
    return json_bytes(Json(key));
}

} // namespace

LevelTracesWriter::LevelTracesWriter(StateRepository& state, QString key)
    : _state(state), _key(std::move(key)) {
    try {
        _thread = std::jthread([this](std::stop_token stop) { _run(std::move(stop)); });
    } catch (const std::system_error&) {
        // Without a thread of its own every change is written here, at once.
    }
}

// The stop request does not drop work: _run() first writes what is pending, and the jthread member
// joins when it is destroyed.
LevelTracesWriter::~LevelTracesWriter() {
    _thread.request_stop();
    _wake.notify_all();
}

void LevelTracesWriter::replace(Json document, bool write) {
    {
        const std::scoped_lock lock(_lock);
        _replacement = std::move(document);
        // A new document supersedes a stored text and changes handed over earlier, so both are
        // dropped; a write already wanted stays wanted.
        _replacement_text.reset();
        _changes.clear();
        _write_wanted = _write_wanted || write;
        ++_handed;
    }
    _hand_over();
}

void LevelTracesWriter::replace_stored(QString text) {
    {
        const std::scoped_lock lock(_lock);
        _replacement.reset();
        _replacement_text = std::move(text);
        _changes.clear();
        ++_handed;
    }
    _hand_over();
}

void LevelTracesWriter::update(std::vector<Change> changes) {
    if (changes.empty())
        return;
    {
        const std::scoped_lock lock(_lock);
        for (Change& change : changes)
            _changes.push_back(std::move(change));
        _write_wanted = true;
        ++_handed;
    }
    // Called with _lock released, since without a thread _write_pending() runs right here and
    // locks the same non-recursive mutex.
    _hand_over();
}

bool LevelTracesWriter::flush() {
    std::unique_lock lock(_lock);
    _done.wait(lock, [&] { return _finished == _handed; });
    return _last_write_ok;
}

void LevelTracesWriter::_hand_over() {
    if (_thread.joinable())
        _wake.notify_one();
    else
        _write_pending();
}

void LevelTracesWriter::_run(std::stop_token stop) {
    for (;;) {
        {
            std::unique_lock lock(_lock);
            // Returns when work is pending or a stop is requested. With both, the work is written
            // first, and the next pass finds the counters equal and ends.
            _wake.wait(lock, stop, [&] { return _finished != _handed; });
            if (_finished == _handed)
                return; // Asked to stop with nothing left to write.
        }
        _write_pending();
    }
}

void LevelTracesWriter::_write_pending() {
    std::optional<Json> replacement;
    std::optional<QString> replacement_text;
    std::vector<Change> changes;
    bool write = false;
    std::uint64_t handed = 0;
    {
        const std::scoped_lock lock(_lock);
        replacement = std::exchange(_replacement, std::nullopt);
        replacement_text = std::exchange(_replacement_text, std::nullopt);
        changes = std::exchange(_changes, {});
        write = std::exchange(_write_wanted, false);
        // Remembered together with the fields it covers. If this pass takes 3 and an update
        // arrives during the store write, _handed becomes 4 while _finished becomes 3, so flush()
        // keeps waiting and the thread runs again.
        handed = _handed;
    }
    if (replacement_text)
        replacement = parse_json_text(*replacement_text).value_or(Json::object());
    // Parsing, merging and storing run without _lock, so that a caller handing over a change does
    // not wait for them.
    _apply(std::move(replacement), std::move(changes));
    bool ok = true;
    if (write)
        ok = succeeded_or_traced("writing the level traces",
                                 _state.set_state(_key, QString::fromUtf8(_text())));
    {
        const std::scoped_lock lock(_lock);
        _finished = handed;
        if (write)
            _last_write_ok = ok;
        // What failed stays in the kept texts and goes out with the next write.
    }
    _done.notify_all();
}

void LevelTracesWriter::_apply(std::optional<Json> replacement, std::vector<Change> changes) {
    const auto keep = [&](const std::string& account_key, const std::string& ticket,
                          QByteArray text) {
        Account& account = _account(account_key);
        // The index is the position in both text vectors, which therefore must grow together. A
        // known ticket keeps its place, and the later of two changes to it wins.
        const auto [found, added] = account.index.try_emplace(ticket, account.trace_texts.size());
        if (added) {
            account.ticket_texts.push_back(key_text(ticket));
            account.trace_texts.push_back(std::move(text));
        } else {
            account.trace_texts[found->second] = std::move(text);
        }
    };
    if (replacement) {
        _accounts.clear();
        _account_index.clear();
        for (const auto& [key, traces] : field(*replacement, "accounts").items()) {
            // Makes the account even if it has no traces, so that it stays in the written
            // document.
            _account(key);
            if (traces.is_object())
                for (const auto& [ticket, trace] : traces.items())
                    keep(key, ticket, json_bytes(trace));
        }
    }
    for (Change& change : changes)
        keep(change.account, change.ticket, std::move(change.text));
}

LevelTracesWriter::Account& LevelTracesWriter::_account(const std::string& key) {
    const auto [found, added] = _account_index.try_emplace(key, _accounts.size());
    if (added)
        _accounts.push_back({.key_text = key_text(key)});
    // The reference holds until another account is added, which may move the vector's elements.
    return _accounts[found->second];
}

QByteArray LevelTracesWriter::_text() const {
    // The fixed opening and closing take 15 bytes; each trace adds a colon and a comma. This is
    // only a reservation, and the text can still grow past it.
    qsizetype size = 16;
    for (const Account& account : _accounts) {
        size += account.key_text.size() + 3;
        for (std::size_t i = 0; i < account.trace_texts.size(); ++i)
            size += account.ticket_texts[i].size() + account.trace_texts[i].size() + 2;
    }
    QByteArray text;
    text.reserve(size);
    text += "{\"accounts\":{";
    for (std::size_t a = 0; a < _accounts.size(); ++a) {
        const Account& account = _accounts[a];
        if (a > 0)
            text += ',';
        text += account.key_text;
        text += ":{";
        for (std::size_t i = 0; i < account.trace_texts.size(); ++i) {
            if (i > 0)
                text += ',';
            text += account.ticket_texts[i];
            text += ':';
            text += account.trace_texts[i];
        }
        text += '}';
    }
    text += "}}";
    return text;
}

} // namespace morvane
