// Gives the whole application the look of a theme mode.
#pragma once

#include "base/theming/theme_mode.h"

#include <memory>

class QApplication;

namespace morvane {

// Sets the style, font, palette and style sheet, and restyles every widget that already exists.
// Restyling is slow, so asking again for the mode that is applied does nothing.
void apply_theme(QApplication& application, ThemeMode mode);

// Holds the style sheets of single widgets aside while it lives, and then gives each widget whose
// sheet is still empty the one it had. While the application's sheet changes, Qt restyles each
// descendant of a widget with a sheet of its own once for every level between them, which in a
// window full of charts costs far more than the restyling itself. Held aside, every widget is
// restyled a few times whatever its depth. Widgets that set a new sheet meanwhile keep it; one that
// empties its sheet meanwhile gets the old one back. Only the outermost of nested ones acts.
class OwnStyleSheetsAside {
public:
    OwnStyleSheetsAside();
    ~OwnStyleSheetsAside();
    OwnStyleSheetsAside(const OwnStyleSheetsAside&) = delete;
    OwnStyleSheetsAside& operator=(const OwnStyleSheetsAside&) = delete;

private:
    struct Held;
    std::unique_ptr<Held> _held;
};

// The mode applied last; dark before the first `apply_theme`.
ThemeMode applied_theme_mode();

// Drops what the style sheet has worked out for each widget, once a batch of widgets has gone.
// Under a style sheet Qt 6.4 keeps the rules of a control's inner parts (the line edits of spin
// boxes and editable combo boxes, a combo box's popup frame) after the control is destroyed, keyed
// by the dead part. The rules of the living widgets are worked out again when they are next drawn.
void release_style_sheet_caches(QApplication& application);

} // namespace morvane
