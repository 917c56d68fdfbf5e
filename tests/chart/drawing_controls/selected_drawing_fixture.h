// A chart with bars and a real template store, on which a test puts drawings and works their panel.
#pragma once

#include "chart/drawing_controls/widget_helpers.h"
#include "chart/drawings/sample_shapes.h"
#include "chart/drawings/templates/tool_theme_bridge.h"
#include "chart/drawings/ui/canvas_frame.h"
#include "chart/drawings/ui/drawings_layer.h"
#include "chart/drawings/ui/properties/drawing_properties_panel.h"
#include "chart/fixtures/chart_view_fixture.h"

#include <QComboBox>
#include <QTemporaryDir>

namespace morvane::test {

// The base class is constructed before the members below, so they can refer to its view. The store
// and the bars reach that view only in SetUp, after all member initialisers, including those of
// derived fixtures, have run.
class SelectedDrawingFixture : public ChartViewFixture {
protected:
    void SetUp() override {
        ChartViewFixture::SetUp();
        view.set_tool_templates(store);
        load(wavy_bars(0, 400));
    }

    // Uses the mapping of the moment: after a scroll or resize the same pixel gives another
    // anchor.
    drawings::Anchor anchor_at(QPoint pixel) const {
        return drawings::frame_of(canvas).anchor_at(canvas.mapping().to_plot(pixel));
    }
    // The new drawing is selected. Gives its id.
    QString add(drawings::ShapeKind kind, drawings::Geometry geometry) {
        // The style comes from the view's draft, so the drawing starts with remembered settings.
        document.append_shape(make_shape(kind, std::move(geometry),
                                         view.drawings_layer().draft.new_drawing_style(kind), {}));
        return document.focus().selected_id;
    }
    // The default box leaves (400, 300) at its centre.
    QString add(drawings::ShapeKind kind, QPoint from = {350, 250}, QPoint to = {450, 350}) {
        return add(kind, drawings::TwoPoints{anchor_at(from), anchor_at(to)});
    }

    // Built when a drawing is first selected.
    drawings::DrawingPropertiesPanel& panel() const {
        return child<drawings::DrawingPropertiesPanel>(view);
    }
    bool panel_shown() const {
        // Accepts a panel that does not exist yet and counts it as hidden.
        const auto* panel = view.findChild<drawings::DrawingPropertiesPanel*>();
        return panel && panel->isVisible();
    }

    drawings::ShapeStyle style() const { return document.selected_shape()->style; }
    // In view coordinates, ready for click and drag.
    QPoint middle_of(const QString& control) const {
        const auto& widget = child<QWidget>(panel(), control);
        return widget.mapTo(&view, widget.rect().center());
    }
    // Sets the entry directly, without opening the popup.
    void choose(const QString& combo, const QString& entry) {
        child<QComboBox>(panel(), combo).setCurrentText(entry);
    }

    // Declared before the store, whose path is taken from it.
    QTemporaryDir folder;
    std::shared_ptr<drawings::ToolThemeBridge> store =
        drawings::ToolThemeBridge::open(folder.filePath("store.sqlite")).value();
    drawings::DrawingsDocument& document = view.drawings_layer().document;
};

} // namespace morvane::test
