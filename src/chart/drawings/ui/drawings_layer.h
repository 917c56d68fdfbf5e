// The drawings on one chart: their document, their items, and the gestures that make and edit them.
#pragma once

#include "chart/drawings/edit/drawings_document.h"
#include "chart/drawings/ui/drawing_clipboard.h"
#include "chart/drawings/ui/drawing_renderer.h"
#include "chart/drawings/ui/gestures/draft_gesture.h"
#include "chart/drawings/ui/gestures/drawing_drag.h"
#include "chart/drawings/ui/gestures/drawing_keys.h"
#include "chart/drawings/ui/gestures/select_gesture.h"
#include "chart/drawings/ui/magnet.h"

namespace morvane::drawings {

// It only puts its members together. Every change goes through the document, which the renderer
// follows; the view puts the gestures into its input order.
struct DrawingsLayer {
    explicit DrawingsLayer(ChartCanvas& canvas);

    DrawingsDocument document;
    DrawingRenderer renderer;
    Magnet magnet;
    DrawingClipboard clipboard;

    DrawingKeys keys;
    DrawingDrag drag;
    SelectGesture select;
    DraftGesture draft;
};

} // namespace morvane::drawings
