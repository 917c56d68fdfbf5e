// The scroll areas of the update dialogs: slim bar, no arrows, transparent track.
#pragma once

class QLabel;
class QScrollArea;

namespace morvane {

QScrollArea* make_text_scroll(QLabel& label);

// The given share of the primary screen's available height, or the fallback without a screen.
int screen_height_share(double share, int fallback);

} // namespace morvane
