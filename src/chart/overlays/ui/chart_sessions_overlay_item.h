// Shades the trading sessions behind a chart's candles and marks new days, weeks and months.
#pragma once

#include "chart/overlays/session_policy.h"
#include "chart/overlays/ui/overlay_item.h"
#include "chart/plot/ui/crisp_line.h"

#include <array>
#include <optional>
#include <vector>

namespace morvane {

class ChartSessionsOverlayItem : public OverlayItem {
    Q_OBJECT

public:
    struct Box {
        // The whole session's extent, which may reach beyond the plot area; painting cuts it.
        QRectF rect;
        SessionBox session;
    };
    struct Separator {
        double x = 0.0;
        Period period = Period::Day;
    };
    struct Chip {
        QRectF rect;
        QString text;
    };
    // What is in sight, in scene pixels and in painting order.
    struct Payload {
        std::vector<Box> boxes;
        std::vector<Separator> separators;
        // May be fewer than the separators: some have no label, and covered chips are taken out.
        std::vector<Chip> chips;
    };

    explicit ChartSessionsOverlayItem(ChartCanvas& canvas);

    void set_sessions_config(const SessionsConfig& config);
    // Builds the payload if there is none. The reference holds until the next sync_geometry(),
    // which destroys what it points to.
    const Payload& payload();

    void sync_geometry() override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    std::vector<Box> _project_boxes(CandleSpan bars) const;
    // Appends to the payload's separators and chips, so calls for several periods add up.
    void _project_separators(CandleSpan bars, Period period, Payload& payload) const;
    QRectF _chip_rect(double x, const QString& text) const;
    void _paint_box(QPainter& painter, const Box& box);
    void _paint_chips(QPainter& painter, const std::vector<Chip>& chips) const;

    SessionsConfig _config;
    SessionCalendar _calendar;
    // Empty when it has to be projected again.
    std::optional<Payload> _payload;
    QFont _box_font;
    QFont _chip_font;
    std::array<plot::CrispLine, 3> _separator_lines;
    // By the session's colour, filled as boxes are painted, which is why _paint_box() is not
    // const.
    QHash<QRgb, plot::CrispLine> _middle_lines;
};

} // namespace morvane
