// A desk of panels without widgets, on a real database.
#pragma once

#include "app/workspace/drawings/drawing_panels.h"
#include "app/workspace/drawings/drawings_persistence.h"
#include "base/core/json.h"
#include "support/fake_time.h"
#include "support/temporary_store.h"
#include "support/testing.h"

namespace morvane::drawings {

// A horizontal line is the simplest shape here: one price is its whole geometry, so a move changes
// a single number.
inline DrawingShape line(const QString& id, int slot, double price = 1.0) {
    return {.id = id, .kind = ShapeKind::HLine, .owner_slot = slot, .geometry = AtPrice{price}};
}

// The fixture is itself the DrawingPanels that persistence talks to: it reads panels through it
// and puts loaded drawings into charts. persistence is declared last, so it is destroyed before
// the store and scheduler it uses.
class Desk : public testing::Test, public DrawingPanels {
protected:
    Desk() { persistence.emplace(store.shared(), *this, scheduler); }
    ~Desk() override { persistence->owned().flush_and_wait(); }

    PanelStates panel_states() const override { return panels; }
    // at() throws for a slot that has no chart, so a load into a panel that is gone cannot pass
    // unnoticed.
    bool set_drawings_state(int slot, const DrawingsPayload& payload) override {
        charts.at(slot) = payload;
        return true;
    }

    // Pending changes are flushed before the old panels are forgotten, and the charts are emptied
    // before loading, so what they show afterwards was put there by persistence.
    void open(const PanelStates& workspace) {
        persistence->owned().flush();
        persistence->forget_panels();
        panels = workspace;
        charts.assign(panels.size(), {});
        for (int slot = 0; slot < std::ssize(panels); ++slot)
            persistence->apply_drawings_to_panel(slot);
    }

    // The new persistence object remembers nothing of the old one, so drawings that reappear have
    // come from the database.
    void restart(const PanelStates& workspace) {
        save();
        persistence.emplace(store.shared(), *this, scheduler);
        open(workspace);
    }

    void save() { EXPECT_TRUE(persistence->owned().flush_and_wait()); }

    // The chart is left as it is; replacing the old symbol's drawings is up to persistence.
    void change_symbol(int slot, const QString& symbol) {
        panels[slot].symbol = symbol;
        persistence->apply_drawings_to_panel(slot);
    }

    void report(int slot) {
        persistence->on_panel_drawings(slot, panels[slot].symbol, panels[slot].timeframe,
                                       charts[slot]);
    }

    void draw(int slot, const DrawingShape& shape) {
        charts[slot].shapes.append(shape);
        report(slot);
    }

    // The shape must already be on the chart, as the result of find() is used unchecked. It keeps
    // its owner slot.
    void move(int slot, const QString& id, double price) {
        charts[slot].replace(line(id, charts[slot].find(id)->owner_slot, price));
        report(slot);
    }

    void erase(int slot, const QString& id) {
        charts[slot].shapes.removeIf([&](const DrawingShape& shape) { return shape.id == id; });
        report(slot);
    }

    QString shown(int slot) const {
        QStringList ids;
        for (const DrawingShape& shape : charts[slot].shapes)
            ids << shape.id;
        return ids.join(' ');
    }

    QString stored(const QString& symbol) {
        const auto rows = store->drawings().get_active_drawings_for_symbol(symbol).value();
        QStringList ids;
        for (const DrawingRow& row : rows)
            ids << row.drawing_id;
        return ids.join(' ');
    }

    QString kv(const QString& key) { return store->state().get_kv(key).value(); }

    void run_sql(const char* script) {
        ASSERT_TRUE(succeeded(store->database().write([&](Sql& sql) { sql.run_script(script); })));
    }

    // The writer waits for the store's lock meanwhile; this thread can still read.
    void with_writer_held(const std::function<void()>& steps) {
        // SQLite's total_changes() counts the rows changed over this connection, so an equal count
        // before and after the steps shows they wrote nothing through it.
        EXPECT_TRUE(succeeded(store->database().read([&](Sql& sql) {
            const auto changes = sql.scalar("SELECT total_changes()");
            steps();
            EXPECT_EQ(sql.scalar("SELECT total_changes()"), changes) << "the GUI thread wrote";
        })));
    }

    FakeClock clock;
    FakeScheduler scheduler{clock};
    TemporaryStore store{clock};
    PanelStates panels;
    std::vector<DrawingsPayload> charts;
    std::optional<DrawingsPersistence> persistence;
};

} // namespace morvane::drawings
