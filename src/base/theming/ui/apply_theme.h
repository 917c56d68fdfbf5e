// Gives the whole application the look of a theme mode.
#pragma once

#include "base/theming/theme_mode.h"

#include <functional>

class QApplication;
class QWidget;

namespace morvane {

// Sets the style, font, palette and style sheet, and restyles every widget that already exists.
// Restyling is slow, so asking again for the mode that is applied does nothing.
void apply_theme(QApplication& application, ThemeMode mode);

// The same, with `restyle_others` run once the application's sheet is the new one and before the
// widgets are restyled: who sets a sheet of its own for the new mode does so there, and each
// widget is then restyled once. Qt restyles every widget under a sheet that is set, so a widget
// restyled there is not restyled again; and with the application's sheet replaced while nothing
// is worked out, Qt restyles nothing by itself, where it would restyle each widget under a sheet
// of its own once for every level between them. A hidden widget is restyled when it is next
// shown. `restyle_others` also runs when the mode is the one applied.
void apply_theme(QApplication& application, ThemeMode mode,
                 const std::function<void()>& restyle_others);

// The same, but restyles the widgets in sight over several turns of the event loop, a slice of
// time each, so that the window answers input throughout a switch. Until all are restyled the
// windows keep showing what they showed, and then show the new mode at once. A switch that comes
// meanwhile first finishes this one.
void switch_theme_in_steps(QApplication& application, ThemeMode mode,
                           const std::function<void()>& restyle_others);

// Whether a switch of `switch_theme_in_steps` has widgets left to restyle or holds the windows'
// paint.
bool theme_switch_in_progress();

// Whether `widget` was left behind hidden by a switch and is restyled when it is next shown, or by
// its owner, at about the cost of styling a new widget.
bool restyle_waits_for_show(const QWidget& widget);

// For a view that holds more widgets than it shows at once: a switch that leaves `widget`, or a
// widget inside it now, behind hidden no longer has it restyled as it is shown, all in the turn
// that shows the view. Its owner restyles it with `restyle_left_behind` before it comes into
// sight, and may spread the rest over turns.
void leave_restyle_to_owner(QWidget& widget);

// Restyles `widget` and the widgets inside it that a switch left behind hidden and that have not
// been restyled since; true when there was any.
bool restyle_left_behind(QWidget& widget);

// Gives `widget` a sheet made by `sheet_for_both_modes` and the mode that applies to it. A switch
// gives every such widget its new mode before anything is restyled, so its sheet, the same in both
// modes, is not set again; given here a mode other than its own, the widget is restyled at once.
void set_sheet_for_both_modes(QWidget& widget, const QString& sheet, ThemeMode mode);

// The mode applied last; dark before the first `apply_theme`.
ThemeMode applied_theme_mode();

// Drops what the style sheet has worked out for each widget, once a batch of widgets has gone.
// Under a style sheet Qt 6.4 keeps the rules of a control's inner parts (the line edits of spin
// boxes and editable combo boxes, a combo box's popup frame) after the control is destroyed, keyed
// by the dead part. The rules of the living widgets are worked out again when they are next drawn.
void release_style_sheet_caches(QApplication& application);

} // namespace morvane
