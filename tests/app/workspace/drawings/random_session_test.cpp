// Random sessions at the desk, checked after every step against a plain model of the rules.
#include "desk.h"

#include <algorithm>
#include <random>

namespace morvane::drawings {
namespace {

// With three symbols and up to four panels, a full workspace has at least two panels on one
// symbol, which exercises sharing.
const QStringList SYMBOLS{"EURUSD", "XAUUSD", "USDJPY"};

using Prices = std::map<QString, double>; // By id.

// Expected state of the desk, without rows, delays or failures. A drawing's maker is the slot that
// drew it and never changes; its holder is the slot whose list it is in, which differs from the
// maker while it is adopted.
struct Model {
    struct Drawing {
        QString symbol;
        int maker = 0;
        int holder = 0;
        double price = 0.0;
    };

    // True only while the slot holds a drawing of the symbol. A list that has become empty is
    // remembered in used instead.
    bool has_list(int slot, const QString& symbol) const {
        return std::ranges::any_of(drawings, [&](const auto& entry) {
            return entry.second.symbol == symbol && entry.second.holder == slot;
        });
    }

    // Drawings return to a maker that shows them. The first panel to find nothing of its symbol in
    // use adopts what no panel shows.
    void settle(const PanelStates& panels) {
        // A maker or holder may lie beyond the panels after a smaller workspace was opened.
        const auto shows = [&](int slot, const QString& symbol) {
            return slot < std::ssize(panels) && panels[slot].symbol == symbol;
        };
        // Returns come before adoptions, so that a drawing whose maker shows it again is no longer
        // free to be adopted.
        for (auto& [id, drawing] : drawings) {
            if (shows(drawing.maker, drawing.symbol))
                drawing.holder = drawing.maker;
        }
        // Slots are taken in ascending order. If slot 2 made a line and is closed while slots 0
        // and 1 show its symbol, slot 0 adopts it and enters used; slot 1 then finds a list in use
        // and adopts nothing.
        for (int slot = 0; slot < std::ssize(panels); ++slot) {
            const QString& symbol = panels[slot].symbol;
            // A slot that emptied its list in this run must not adopt either, or old drawings
            // would reappear after a deletion.
            const bool adopts = !has_list(slot, symbol) && !used[symbol].contains(slot) &&
                                std::ranges::none_of(used[symbol], [&](int other) {
                                    return has_list(other, symbol);
                                });
            for (auto& [id, drawing] : drawings) {
                if (adopts && drawing.symbol == symbol && !shows(drawing.holder, symbol))
                    drawing.holder = slot;
            }
            if (has_list(slot, symbol))
                used[symbol].insert(slot);
        }
    }

    // An edit gives a list, if only an empty one, to every panel that shares with the edited one.
    void note_edit(const PanelStates& panels, int slot) {
        // Must run even if the edit leaves no drawings, because the empty list itself bars a later
        // adoption.
        const PanelState& edited = panels[slot];
        for (int other = 0; other < std::ssize(panels); ++other) {
            if (panels[other].symbol == edited.symbol && panels[other].sync_tools_enabled &&
                edited.sync_tools_enabled)
                used[edited.symbol].insert(other);
        }
        used[edited.symbol].insert(slot);
    }

    Prices shown(const PanelStates& panels, int slot) const {
        Prices prices;
        for (const auto& [id, drawing] : drawings) {
            // The holder must still show the symbol, and both panels must have sharing on. A panel
            // sees what it holds without regard to the switch.
            const bool is_shared = drawing.holder < std::ssize(panels) &&
                                   panels[drawing.holder].symbol == drawing.symbol &&
                                   panels[drawing.holder].sync_tools_enabled &&
                                   panels[slot].sync_tools_enabled;
            if (drawing.symbol == panels[slot].symbol && (drawing.holder == slot || is_shared))
                prices[id] = drawing.price;
        }
        return prices;
    }

    std::map<QString, Drawing> drawings;
    std::map<QString, std::set<int>> used; // The slots that have had a list in this run.
};

class RandomSession : public Desk, public testing::WithParamInterface<unsigned> {
protected:
    // Gives 0 to limit - 1, so limit must be positive; edit() asks for an index only after it has
    // ruled out an empty list.
    int below(qsizetype limit) { return static_cast<int>(random() % limit); }

    PanelStates any_workspace() {
        PanelStates workspace(1 + below(4));
        // Sharing is on in about two panels of three.
        for (PanelState& panel : workspace)
            panel = {SYMBOLS[below(SYMBOLS.size())], "M1", below(3) > 0};
        return workspace;
    }

    // Adds, moves or erases with about equal odds, and always adds on an empty chart. The model is
    // changed first, then the desk. Each price comes from serial and is new, so a stale value
    // can't match by chance.
    void edit(int slot) {
        const ShapeList& shapes = charts[slot].shapes;
        const double price = ++serial;
        model.note_edit(panels, slot);
        // The id is copied out of the chart's list, as the list changes in the calls below.
        if (shapes.isEmpty() || below(3) == 0) {
            const QString id = QString::number(serial);
            model.drawings[id] = {panels[slot].symbol, slot, slot, price};
            draw(slot, line(id, slot, price));
        } else if (const QString id = shapes[below(shapes.size())].id; below(2) == 0) {
            model.drawings.at(id).price = price;
            move(slot, id, price);
        } else {
            model.drawings.erase(id);
            erase(slot, id);
        }
    }

    // The chart shows the new symbol and reports, perhaps a new drawing, before it gets its
    // drawings.
    void report_before_drawings(int slot, const QString& symbol) {
        panels[slot].symbol = symbol;
        // Settling first lets the slot adopt what is free; noting the edit first would already
        // count it as used and bar that.
        model.settle(panels);
        model.note_edit(panels, slot);
        if (below(2) == 0) {
            const QString id = QString::number(++serial);
            model.drawings[id] = {symbol, slot, slot, double(serial)};
            // The chart still holds the previous symbol's drawings. The model moves none of them,
            // so the desk must not either.
            charts[slot].shapes.append(line(id, slot, serial));
        }
        report(slot);
        persistence->apply_drawings_to_panel(slot);
    }

    // The panel has another symbol, and the chart reports once more under the previous one.
    void report_late(int slot, const QString& symbol) {
        const QString previous = std::exchange(panels[slot].symbol, symbol);
        // With the same symbol drawn again the report isn't late at all and counts as an ordinary
        // edit.
        if (previous == symbol)
            model.note_edit(panels, slot);
        persistence->on_panel_drawings(slot, previous, "M1", charts[slot]);
        persistence->apply_drawings_to_panel(slot);
    }

    void step() {
        const int slot = below(std::ssize(panels));
        const QString symbol = SYMBOLS[below(SYMBOLS.size())];
        // Five of the twelve values, 5 to 9, fall to the default and edit; each other action has
        // one.
        switch (below(12)) {
        case 0:
            return change_symbol(slot, symbol);
        case 10:
            return report_before_drawings(slot, symbol);
        case 11:
            return report_late(slot, symbol);
        case 1:
            // The model isn't told, since a timeframe must not affect which drawings are shown.
            panels[slot].timeframe = below(2) == 0 ? "M5" : "H1";
            return persistence->apply_drawings_to_panel(slot);
        case 2:
            panels[slot].sync_tools_enabled = !panels[slot].sync_tools_enabled;
            return persistence->apply_drawings_to_panel(slot);
        case 3:
            // Not a restart: the slots in used keep their marks.
            return open(any_workspace());
        case 4:
            return scheduler.advance(Millis(below(1500)));
        default:
            return edit(slot);
        }
    }

    void check_charts() {
        // Applies the returns and adoptions that the last step's panel changes bring about, so
        // step() needn't do it for each case.
        model.settle(panels);
        for (int slot = 0; slot < std::ssize(panels); ++slot) {
            Prices prices;
            // A second shape with the same id fails to be added, which reveals a doubled drawing.
            // The order of shapes isn't compared.
            for (const DrawingShape& shape : charts[slot].shapes)
                EXPECT_TRUE(prices.emplace(shape.id, shape.price()).second) << "doubled";
            EXPECT_EQ(prices, model.shown(panels, slot)) << "slot " << slot;
        }
    }

    void check_rows() {
        Prices expected;
        Prices found;
        for (const auto& [id, drawing] : model.drawings)
            expected[drawing.symbol + id] = drawing.price;
        for (const QString& symbol : SYMBOLS) {
            const auto rows = store->drawings().get_active_drawings_for_symbol(symbol).value();
            for (const DrawingRow& row : rows)
                found[symbol + row.drawing_id] =
                    Json::parse(row.points_json.toStdString()).at("p").get<double>();
        }
        EXPECT_EQ(found, expected);
    }

    void run_steps() {
        // Runs 0 to 11 steps and stops at the first failure, before later steps blur its cause.
        for (int left = below(12); left > 0 && !HasFailure(); --left) {
            step();
            check_charts();
        }
    }

    // Seeded by the parameter, so a failing session can be repeated.
    std::mt19937 random{GetParam()};
    Model model;
    int serial = 0;
};

TEST_P(RandomSession, NoDrawingIsLostDoubledOrBroughtBack) {
    open(any_workspace());
    for (int round = 0; round < 150 && !HasFailure(); ++round) {
        SCOPED_TRACE(round);
        // Writes fail for a stretch; a later save makes up for them.
        const bool refused = below(4) == 0;
        if (refused)
            run_sql("CREATE TRIGGER refuse BEFORE INSERT ON drawings"
                    " BEGIN SELECT RAISE(ABORT, 'full'); END");
        // In about half the rounds no write gets through until the steps are over.
        if (below(2) == 0)
            with_writer_held([this] { run_steps(); });
        else
            run_steps();
        if (refused) {
            // The result is ignored, as the save fails if it has anything to insert. It is tried
            // here so that the refusal is met before the trigger goes.
            persistence->owned().flush_and_wait();
            run_sql("DROP TRIGGER refuse");
        }

        if (below(3) == 0) {
            restart(any_workspace());
            // Lists in use belong to one run, so this must be cleared before check_charts()
            // settles the model.
            model.used.clear();
            check_rows();
            check_charts();
        }
    }
}

// The end is excluded: seeds 1 to 8.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomSession, testing::Range(1u, 9u));

} // namespace
} // namespace morvane::drawings
