// The chart grids that a display plan or a replay plan can name.
#pragma once

#include <QString>

#include <array>

namespace morvane {

struct LayoutGrid {
    int rows = 1;
    int cols = 1;

    constexpr int slot_count() const { return rows * cols; }
    friend bool operator==(const LayoutGrid&, const LayoutGrid&) = default;
};

struct PlanLayout {
    const char* code;
    const char* display_name; // UTF-8
    LayoutGrid grid;
};

// In the order in which lists show them. A grid code counts columns first, then rows.
inline constexpr std::array<PlanLayout, 8> LAYOUTS{{
    {"HC2", "دو چارت کنار هم", {1, 2}},
    {"HC3", "سه چارت کنار هم", {1, 3}},
    {"HC4", "چهار چارت کنار هم", {1, 4}},
    {"VC2", "دو چارت روی هم", {2, 1}},
    {"VC3", "سه چارت روی هم", {3, 1}},
    {"GRID2X2", "دو چارت بالا و 2 چارت پایین", {2, 2}},
    {"GRID3X2", "سه چارت بالا و سه چارت پایین", {2, 3}},
    {"GRID4X2", "چهار چارت بالا و چهار چارت پایین", {2, 4}},
}};

// Null for an unknown code. Case and surrounding blanks do not matter.
const PlanLayout* find_layout(const QString& code);

// One chart for an unknown code.
LayoutGrid layout_slots(const QString& code);

} // namespace morvane
