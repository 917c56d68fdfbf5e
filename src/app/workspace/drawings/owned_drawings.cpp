#include "app/workspace/drawings/owned_drawings.h"

#include "app/workspace/drawings/drawing_panels.h"
#include "base/core/trace.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <utility>

namespace morvane {

using namespace drawings;

OwnedDrawings::OwnedDrawings(std::shared_ptr<CandleStore> store, const DrawingPanels& panels,
                             Scheduler& scheduler)
    : _store(std::move(store)), _panels(panels), _save_timer(scheduler), _writer(_store) {}

const SymbolDrawings& OwnedDrawings::load_owned_drawings(const QString& symbol) {
    Entry& entry = _symbols[symbol];
    const std::vector<int> showing = slots_showing(_panels.panel_states(), symbol);
    if (!entry.is_read)
        _read(symbol, entry, showing.empty() ? 0 : showing.front());

    const std::uint64_t before = entry.drawings.revision();
    entry.drawings.distribute(showing);
    if (entry.drawings.revision() != before)
        _save_soon();
    return entry.drawings;
}

void OwnedDrawings::reload_if_empty(int slot, const QString& symbol) {
    Entry& entry = _symbols[symbol];
    if (entry.is_read && entry.drawings.list(slot).isEmpty() && _is_saved(symbol, entry))
        _read(symbol, entry, slot);
}

void OwnedDrawings::mark_in_use(const QString& symbol, const std::vector<int>& owners) {
    for (const int slot : owners)
        _symbols[symbol].drawings.mark_in_use(slot);
}

ShapeList OwnedDrawings::persist_owned_drawings(int slot, const QString& symbol,
                                                const ShapeList& shapes) {
    Entry& entry = _symbols[symbol];
    const bool was_saved = _is_saved(symbol, entry);
    const std::uint64_t before = entry.drawings.revision();
    const ShapeList deleted = entry.drawings.store(slot, shapes);
    if (!deleted.isEmpty())
        flush();
    else if (!was_saved || entry.drawings.revision() != before)
        _save_soon();
    return deleted;
}

void OwnedDrawings::flush() {
    _save_timer.stop();
    for (auto& [symbol, entry] : _symbols) {
        if (!_is_saved(symbol, entry))
            _writer.submit(_snapshot(symbol, entry), entry.drawings.revision());
    }
}

bool OwnedDrawings::flush_and_wait(Millis limit) {
    const QDeadlineTimer deadline(limit);
    // What is being written gets its turn first, and is written again only if that fails.
    _writer.wait_until_idle(limit);
    flush();
    _writer.wait_until_idle(Millis(deadline.remainingTime()));
    return std::ranges::all_of(
        _symbols, [this](auto& symbol) { return _is_saved(symbol.first, symbol.second); });
}

bool OwnedDrawings::flush_when_idle() {
    if (!_writer.is_idle())
        return false;
    if (std::exchange(_is_flushed_when_idle, true))
        return true;
    flush();
    return _writer.is_idle();
}

bool OwnedDrawings::close(Millis limit) {
    const bool saved = flush_and_wait(limit);
    _save_timer.stop();
    _writer.stop();
    return saved;
}

void OwnedDrawings::_read(const QString& symbol, Entry& entry, int asking_slot) {
    const auto stored = read_stored_drawings(*_store, symbol, entry.drawings, asking_slot);
    if (!succeeded_or_traced("load the drawings of " + symbol, stored))
        return;
    entry.drawings.join(stored->shapes, stored->adopters);
    if (std::exchange(entry.is_read, true) || stored->legacy == LegacyDrawings::Leave)
        return;

    for (const auto& [slot, shapes] : owner_shape_groups(stored->legacy_shapes))
        entry.drawings.store(slot, shapes + entry.drawings.list(slot));
    entry.legacy = stored->legacy;
    _save_soon();
}

bool OwnedDrawings::_is_saved(const QString& symbol, Entry& entry) {
    if (_writer.written_revision(symbol) == entry.drawings.revision()) {
        entry.drawings.mark_saved();
        entry.legacy = LegacyDrawings::Leave;
    }
    return entry.drawings.unsaved_slots().empty() && entry.legacy == LegacyDrawings::Leave;
}

void OwnedDrawings::_save_soon() {
    if (!_save_timer.is_active())
        _save_timer.start(SAVE_DELAY, [this] { flush(); });
}

DrawingsSnapshot OwnedDrawings::_snapshot(const QString& symbol, const Entry& entry) const {
    const PanelStates panels = _panels.panel_states();
    DrawingsSnapshot snapshot{.symbol = symbol,
                              .deleted_ids = entry.drawings.unsaved_deletions(),
                              .is_complete = entry.is_read,
                              .legacy = entry.legacy};
    for (const int slot : entry.drawings.unsaved_slots()) {
        OwnedSnapshot list{.slot = slot,
                           .panel = slot < std::ssize(panels) ? panels[slot] : PanelState(),
                           .shapes = entry.drawings.list(slot)};
        for (DrawingShape& shape : list.shapes)
            shape.owner_slot = entry.drawings.first_owner(shape);
        snapshot.lists.push_back(std::move(list));
    }
    return snapshot;
}

} // namespace morvane
