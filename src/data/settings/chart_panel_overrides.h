// The colours that single charts have instead of the theme's. They belong to a panel's slot, and
// hold in both themes.
#pragma once

#include "base/core/json.h"
#include "data/settings/chart_panel_settings.h"

#include <functional>

namespace morvane {

// Each is "#rrggbb".
struct PanelColors {
    QString background;
    QString up;
    QString down;

    bool operator==(const PanelColors&) const = default;
};

// A colour that the settings do not write in hexadecimal counts as the built-in one.
PanelColors base_panel_colors(const ChartPanelSettings& settings, ThemeMode mode);

class ChartPanelOverrides {
public:
    explicit ChartPanelOverrides(StateRepository& state);

    // An object with the keys of a theme's settings, empty for a slot without colours of its own.
    Json entry(int slot) const;
    PanelColors effective_panel_colors(int slot, const PanelColors& base) const;

    // Keeps those that differ from `base`. They hold for this run even when the write fails. The
    // map is written on the store's thread, so that the caller never waits for another writer;
    // `saved` is told how that went, on any thread (`StateRepository::queue_kv`).
    void set_panel_colors(int slot, const PanelColors& colors, const PanelColors& base,
                          std::function<void(const Result<>&)> saved);

private:
    StateRepository& _state;
    Json _entries;
};

} // namespace morvane
