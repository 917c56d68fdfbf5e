/*
 * Counts paint events to show which parts of the panel repaint after a change. A test attaches
 * counters, changes the panel, lets the event loop settle and then reads the counts; read earlier,
 * they would miss paints that are still queued.
 */
#include "app/panel/ui/panel_header.h"
#include "chart/view/ui/native_chart_view.h"
#include "panel_fixture.h"

#include <QToolButton>

namespace morvane {
namespace {

// Counts the paints of a widget and of everything inside it.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& widget) {
        // Children created after this point are not counted. The filter ends with the counter, as
        // Qt drops a destroyed filter object.
        widget.installEventFilter(this);
        for (QWidget* child : widget.findChildren<QWidget*>())
            child->installEventFilter(this);
    }

    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        // False lets the event go on to the widget, which still has to paint.
        return false;
    }
};

// The panel inside a window of its own, as the workspace holds it: made without a parent and put
// in once the window shows.
class RepaintTest : public PanelFixture {
protected:
    RepaintTest() {
        // The base class has already shown the panel as a window of its own.
        panel.hide();
        window.resize(1100, 800);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        panel.setParent(&window);
        panel.setGeometry(0, 0, 1000, 700);
        panel.ensure_chart_body();
        // setParent() hides a widget, so it has to be shown again.
        panel.show();
        settle();
    }

    // The window is destroyed before the base class's panel and would delete it as its child,
    // although the panel is a member and not on the heap.
    ~RepaintTest() override { panel.setParent(nullptr); }

    static void settle() {
        // Handling one event can post others, such as a paint after a layout, so one round may not
        // be enough.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    QWidget window;
};

TEST_F(RepaintTest, AChangeOfHeightAloneLeavesTheHeaderAsItWas) {
    const struct {
        const char* change;
        QSize size;
        bool header_painted;
    } cases[] = {
        {"shorter", {1000, 450}, false},
        {"taller", {1000, 700}, false},
        {"narrower", {900, 700}, true},
        {"wider and shorter", {1000, 500}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        PaintCounter header(panel.header());
        PaintCounter chart(*panel.view());
        panel.resize(c.size);
        settle();
        // Proves that painting took place at all; otherwise a header count of zero would mean
        // nothing.
        EXPECT_GT(chart.count, 0);
        EXPECT_EQ(header.count > 0, c.header_painted) << header.count;
    }
}

TEST_F(RepaintTest, TheHeaderStillPaintsWhatChangesInIt) {
    PaintCounter header(panel.header());
    panel.set_reload_in_progress(true, {}, {});
    settle();
    EXPECT_GT(header.count, 0);

    header.count = 0;
    panel.apply_theme(ThemeMode::Light);
    settle();
    EXPECT_GT(header.count, 0);
}

} // namespace
} // namespace morvane
