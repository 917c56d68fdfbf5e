// The label of a drawing: centred lines of plain text that keep their size on screen, turned about
// an anchor and optionally on a rounded patch.
#pragma once

#include "chart/drawings/layout/label_layout.h"
#include "chart/plot/ui/plot_item.h"

#include <QColor>
#include <QFont>
#include <QStaticText>
#include <vector>

namespace morvane::drawings {

struct LabelLook {
    QString text; // An empty one shows nothing.
    QFont font;
    QColor text_color;
    QColor fill_color; // Shown while the label cuts its line.
};

// The text is laid out once for each look, so that panning only moves it.
class AnnotationLabelItem : public plot::PlotItem {
    Q_OBJECT

public:
    using PlotItem::PlotItem;

    const QString& text() const { return _look.text; }
    void set_look(const LabelLook& look);
    void set_place(const LabelPlace& place);
    // The text's box, empty without a text.
    QRectF scene_box() const;

    void sync_geometry() override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    struct Line {
        QStaticText text;
        QPointF top_left; // From the middle of the box's upper edge.
    };

    QTransform _box_to_scene() const;

    LabelLook _look;
    LabelPlace _place;
    std::vector<Line> _lines;
    QRectF _box;
};

} // namespace morvane::drawings
