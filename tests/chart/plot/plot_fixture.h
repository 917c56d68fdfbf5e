// A shown plot whose data area is 1000 x 500 pixels over x 0..100 and y 0..50: ten pixels a unit.
#pragma once

#include "chart/plot/ui/plot_widget.h"
#include "support/testing.h"

#include <QApplication>
#include <QMouseEvent>

namespace morvane::plot {

class PlotFixture : public testing::Test {
protected:
    PlotFixture() {
        plot.right_axis().set_thickness(60);
        // The right axis takes 60 of the 1060 columns and the bottom axis 40 of the 540 rows,
        // which leaves 1000 x 500 for data.
        plot.resize(1060, 540);
        plot.show();
        plot.view_box().set_range({0, 100}, {0, 50});
        QObject::connect(&plot.view_box(), &ViewBox::dragged,
                         [this](const DragEvent& event) { view_drags.push_back(event); });
    }

    // Reads the mapping at each call, so after a range change it gives the pixels of the new
    // range. At first (50, 20) is pixel (500, 300), since scene y grows downwards.
    QPointF at(double x, double y) const { return plot.mapping().to_scene({x, y}); }

    void send(QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons held,
              Qt::KeyboardModifiers modifiers = {}) {
        // One position serves as both viewport and scene position, because the two coincide in
        // this plot.
        QMouseEvent event(type, pos, plot.viewport()->mapToGlobal(pos), button, held, modifiers);
        QApplication::sendEvent(plot.viewport(), &event);
    }
    void press(QPointF pos) { send(QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton); }
    void move(QPointF pos) { send(QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton); }
    void release(QPointF pos) { send(QEvent::MouseButtonRelease, pos, Qt::LeftButton, {}); }
    void click(QPointF pos, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = {}) {
        send(QEvent::MouseButtonPress, pos, button, button, modifiers);
        send(QEvent::MouseButtonRelease, pos, button, {}, modifiers);
    }
    // Two moves let a test tell the steps of a drag from its finish, which the release brings.
    void drag(QPointF from, QPointF to) {
        press(from);
        move((from + to) / 2);
        move(to);
        release(to);
    }

    PlotWidget plot;
    std::vector<DragEvent> view_drags;
};

} // namespace morvane::plot
