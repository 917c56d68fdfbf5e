// The list of a Fibonacci drawing's levels, each with its switch, ratio and colour.
#pragma once

#include "base/theming/theme_mode.h"
#include "chart/drawings/style/level_specs.h"

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace morvane::drawings {

inline constexpr char DEFAULT_LEVEL_COLOR[] = "#d4af37";

class FibLevelRow;

class FibLevelsEditor : public QWidget {
    Q_OBJECT

public:
    // Without levels it starts with the six usual ones.
    FibLevelsEditor(const QList<FibLevelSpec>& levels, ThemeMode theme, QWidget* parent = nullptr);

    void set_levels(const QList<FibLevelSpec>& levels);
    // In the order of the rows: neither sorted nor free of duplicates.
    QList<FibLevelSpec> levels() const;

private:
    void _add_level();
    void _append_row(const FibLevelSpec& level);
    void _remove_row(FibLevelRow* row);
    void _refresh_separators();

    QScrollArea* _scroll_area;
    QVBoxLayout* _column;
    QList<FibLevelRow*> _rows;
};

} // namespace morvane::drawings
