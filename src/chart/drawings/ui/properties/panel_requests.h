// Carries out what the floating panel asks for the selected drawing, with the dialogs that it
// takes.
#pragma once

#include <QObject>

namespace morvane {
class ChartCanvas;
}

namespace morvane::drawings {

class DrawingPropertiesPanel;
class DrawingsDocument;
class DrawingStyler;

// The dialogs run no event loop of their own, so a chart may close while one is open.
class PanelRequests : public QObject {
    Q_OBJECT

public:
    PanelRequests(ChartCanvas& canvas, DrawingsDocument& document, DrawingStyler& styler);

    void listen_to(const DrawingPropertiesPanel& panel);

private:
    void _connect_quick_setters(const DrawingPropertiesPanel& panel);
    void _ask_template_name();
    void _open_properties_dialog();

    ChartCanvas& _canvas;
    DrawingsDocument& _document;
    DrawingStyler& _styler;
};

} // namespace morvane::drawings
