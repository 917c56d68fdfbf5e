// Paints horizontal and vertical lines on whole device pixels, dashed ones from a cached strip.
#pragma once

#include <QImage>
#include <QPen>

#include <vector>

namespace morvane::plot {

class DeviceGrid;
class DevicePixels;
class WindowPixels;

// Stroking a long dashed line takes a few hundred microseconds; copying a strip takes a few.
class CrispLine {
public:
    enum class Edges {
        Hard, // the width is rounded to whole pixels
        Soft, // a fractional width or dash shows as a fainter pixel
    };

    explicit CrispLine(Edges edges = Edges::Hard) : _edges(edges) {}

    const QPen& pen() const { return _pen; }
    // The width counts scene pixels, whether or not the pen is cosmetic.
    void set_pen(const QPen& pen);

    // The device pixels that a line paints, empty where it paints none.
    QRect device_rect(const DeviceGrid& grid, Qt::Orientation orientation, double across,
                      double from, double to) const;

    void paint_horizontal(QPainter& painter, double y, double left, double right);
    void paint_vertical(QPainter& painter, double x, double top, double bottom);
    // For many lines in one scope of device pixels.
    void paint_horizontal(QPainter& painter, const DevicePixels& device, double y, double left,
                          double right);
    void paint_vertical(QPainter& painter, const DevicePixels& device, double x, double top,
                        double bottom);

private:
    struct Strip {
        QImage image;
        // The pixels along it that hold ink, in order.
        std::vector<int> inked;
    };

    void _paint(QPainter& painter, const DevicePixels& device, Qt::Orientation orientation,
                double across, double from, double to);
    // The colours of the pixel laid before, and how many pairs may be learnt before Qt blends.
    struct Blend {
        QRgb top = 0; // never laid
        QRgb under = 0;
        QRgb blended = 0;
        int most_learnt = 0;
    };

    bool _lay_on_window(QPainter& painter, const DevicePixels& device, Qt::Orientation orientation,
                        const QRect& target, const Strip& strip) const;
    static void _lay_part(QPainter& painter, const WindowPixels& window,
                          Qt::Orientation orientation, const QRect& target, const Strip& strip,
                          const QRect& part, Blend& blend);
    bool _lay_over_plain(QPainter& painter, const DevicePixels& device, const QRect& target,
                         const Strip& strip);
    int _thickness(const DeviceGrid& grid) const;
    const Strip& _strip(Qt::Orientation orientation, int length, const DeviceGrid& grid);

    Edges _edges;
    QPen _pen;
    double _strip_ratio = 0.0;
    Strip _horizontal_strip;
    Strip _vertical_strip;
    // The strips of the pen before, for a line that goes back and forth between two colours.
    struct Kept {
        QPen pen;
        double ratio = 0.0;
        Strip horizontal;
        Strip vertical;
    };
    Kept _before;
    // The horizontal strip laid over one plain colour, in the window's format: a grid line under
    // the bars lies over the background alone.
    struct OverPlain {
        qint64 strip = 0;
        QRgb under = 0;
        QImage::Format format = QImage::Format_Invalid;
        QImage pixels;
        std::vector<QRgb> plain; // A row of the colour under it.
    };
    OverPlain _over_plain;
};

} // namespace morvane::plot
