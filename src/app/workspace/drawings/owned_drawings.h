// The drawings of every symbol that this run has needed. What is here is the truth; the database
// follows a moment later, written by another thread. Symbols are trimmed and in upper case.
#pragma once

#include "app/workspace/drawings/drawings_writer.h"
#include "base/core/scheduler.h"

namespace morvane {

class DrawingPanels;

class OwnedDrawings {
public:
    static constexpr Millis SAVE_DELAY = 180ms;
    static constexpr Millis CLOSE_WAIT = 4s;

    OwnedDrawings(std::shared_ptr<CandleStore> store, const DrawingPanels& panels,
                  Scheduler& scheduler);

    // Reads the symbol at its first use, and again after a failed read. Its drawings are
    // distributed among the panels that show it now.
    const drawings::SymbolDrawings& load_owned_drawings(const QString& symbol);
    // Lets stored rows win over the slot's empty list, unless they are merely behind it.
    void reload_if_empty(int slot, const QString& symbol);
    // These slots adopt nothing of the symbol for the rest of the run.
    void mark_in_use(const QString& symbol, const std::vector<int>& owners);

    // Replaces a list and returns the drawings that this deletes. A burst of changes is saved once,
    // `SAVE_DELAY` after the first; a deletion is saved at once.
    drawings::ShapeList persist_owned_drawings(int slot, const QString& symbol,
                                               const drawings::ShapeList& shapes);

    // Hands the writer all that is not known to be saved, which includes what it failed to write.
    void flush();
    // Flushes, and tells whether everything was saved within the limit.
    bool flush_and_wait(Millis limit = CLOSE_WAIT);
    // As `flush_and_wait`, and then nothing more is written, even what the limit cut short.
    bool close(Millis limit = CLOSE_WAIT);
    // The waits of `flush_and_wait` for a caller that must not block: once the writer has written
    // what it has in hand, hands it the rest, and is true when it has written that too. `close`
    // then no longer waits.
    bool flush_when_idle();

private:
    struct Entry {
        drawings::SymbolDrawings drawings;
        bool is_read = false;
        LegacyDrawings legacy = LegacyDrawings::Leave; // What is still to be written about them.
    };

    void _read(const QString& symbol, Entry& entry, int asking_slot);
    // Also forgets the changes that the writer has committed.
    bool _is_saved(const QString& symbol, Entry& entry);
    void _save_soon();
    DrawingsSnapshot _snapshot(const QString& symbol, const Entry& entry) const;

    std::shared_ptr<CandleStore> _store;
    const DrawingPanels& _panels;
    std::map<QString, Entry> _symbols;
    Timer _save_timer;
    bool _is_flushed_when_idle = false;
    DrawingsWriter _writer;
};

} // namespace morvane
