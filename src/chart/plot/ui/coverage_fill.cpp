#include "chart/plot/ui/coverage_fill.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace morvane::plot {
namespace {

// Without a processor's own rounding, std::floor is a call into the library.
int floor_of(double value) {
    const int truncated = static_cast<int>(value);
    return truncated - (value < truncated ? 1 : 0);
}

int ceil_of(double value) {
    const int truncated = static_cast<int>(value);
    return truncated + (value > truncated ? 1 : 0);
}

// Each cell gathers the change that the edges crossing its pixel make to the covered share of
// the pixels from it to the right end of its row; a sum along the row then gives each pixel's
// share, its winding number where it is wholly inside.
//
// Its memory is kept from one figure to the next, for fresh memory costs the system's time for
// every page of it, and only the cells that were touched are cleared again.
class Coverage {
public:
    Coverage(int width, int height)
        : _width(width),
          _height(height),
          _cells(_kept_cells()),
          _first(_kept_first()),
          _last(_kept_last()),
          _spans(_kept_spans()) {
        const auto count = static_cast<std::size_t>((width + 2) * height);
        if (_cells.size() < count)
            _cells.resize(count, 0.0F);
        _first.assign(static_cast<std::size_t>(height), width + 2);
        _last.assign(static_cast<std::size_t>(height), -1);
    }

    ~Coverage() {
        for (int row = 0; row < _height; ++row) {
            const int first = _first[static_cast<std::size_t>(row)];
            const int last = _last[static_cast<std::size_t>(row)];
            if (first <= last)
                std::fill(&_cells[_index(row, first)], &_cells[_index(row, last)] + 1, 0.0F);
        }
    }
    Coverage(const Coverage&) = delete;
    Coverage& operator=(const Coverage&) = delete;

    // Gives the memory kept on this thread back; the next figure takes fresh memory.
    static void release() {
        std::vector<float>().swap(_kept_cells());
        std::vector<int>().swap(_kept_first());
        std::vector<int>().swap(_kept_last());
        std::vector<Span>().swap(_kept_spans());
        std::vector<Span>().swap(_kept_sorted());
        std::vector<std::size_t>().swap(_kept_ends());
    }

    // The columns of a row whose pixels an edge may have covered, cut to the coverage.
    std::pair<int, int> columns(int row) const {
        return {_first[static_cast<std::size_t>(row)],
                std::min(_last[static_cast<std::size_t>(row)], _width - 1)};
    }

    // In the coverage's pixels. An edge to the left of the coverage covers whole rows of it and
    // one to the right covers none, so x is moved onto its nearer side.
    void add_edge(QPointF from, QPointF to) {
        if (from.y() == to.y())
            return;
        // Cut where it crosses a side, so that only the part outside is moved onto it.
        const auto within = [this](double x) { return x >= 0.0 && x <= _width; };
        for (const double side : {0.0, static_cast<double>(_width)}) {
            if (within(from.x()) && within(to.x()))
                break;
            if ((from.x() - side) * (to.x() - side) < 0.0) {
                // On the side itself: a crossing that rounding left a little off it would be cut
                // again, and again, for ever.
                const QPointF crossing(side,
                                       from.y() + (to.y() - from.y()) *
                                                      ((side - from.x()) / (to.x() - from.x())));
                add_edge(from, crossing);
                add_edge(crossing, to);
                return;
            }
        }
        const float direction = from.y() < to.y() ? 1.0F : -1.0F;
        if (from.y() > to.y())
            std::swap(from, to);
        const double top = std::max(from.y(), 0.0);
        const double bottom = std::min(to.y(), static_cast<double>(_height));
        if (top >= bottom)
            return;
        const double dx_dy = (to.x() - from.x()) / (to.y() - from.y());
        const auto inside = [this](double x) { return std::clamp(x, 0.0, double(_width)); };
        double x = from.x() + (top - from.y()) * dx_dy;
        const int end_row = ceil_of(bottom);
        double row_top = top;
        for (int row = floor_of(top); row < end_row; ++row) {
            const double row_bottom = std::min(row + 1.0, bottom);
            const double next_x = x + dx_dy * (row_bottom - row_top);
            _add_span(row, inside(x), inside(next_x),
                      static_cast<float>(row_bottom - row_top) * direction);
            x = next_x;
            row_top = row_bottom;
        }
    }

    // Calls `run(row, first, count, share)` for each run of pixels with the same share of 1 to
    // 255; no other pixel is covered. Only the cells that an edge touched are read: between them
    // the share stays as it was.
    template <class Run>
    void for_each_run(Run run) {
        _sort_spans();
        std::size_t at = 0;
        while (at < _spans.size()) {
            const int row = static_cast<int>(_spans[at].key >> 32);
            const float* cell = &_cells[_index(row, 0)];
            float sum = 0.0F;
            unsigned share = 0;
            int start = 0;
            int next = 0;
            const auto reach = [&](int column) {
                // The pixels before `column` keep the share of the last one.
                if (column > next)
                    next = column;
            };
            const auto emit_to = [&](int column) {
                if (share != 0 && column > start)
                    run(row, start, column - start, share);
            };
            for (; at < _spans.size() && static_cast<int>(_spans[at].key >> 32) == row; ++at) {
                const int left = std::min(static_cast<int>(_spans[at].key & 0xffffffff), _width);
                const int right = std::min(_spans[at].right, _width - 1);
                reach(left);
                for (int column = next; column <= right; ++column) {
                    sum += cell[column];
                    const auto here =
                        static_cast<unsigned>(std::min(std::abs(sum), 1.0F) * 255.0F + 0.5F);
                    if (here != share) {
                        emit_to(column);
                        start = column;
                        share = here;
                    }
                }
                reach(right + 1);
            }
            emit_to(std::min(next, _width));
        }
        _spans.clear();
    }

private:
    std::size_t _index(int row, int column) const {
        return static_cast<std::size_t>(row * (_width + 2) + column);
    }

    // An edge that goes from `start` to `end` across one row, `height` of it, signed by its
    // direction.
    void _add_span(int row, double start, double end, float height) {
        float* cell = &_cells[_index(row, 0)];
        const double left = std::min(start, end);
        const double right = std::max(start, end);
        const int left_column = floor_of(left);
        const double left_floor = left_column;
        const int right_column = std::max(ceil_of(right), left_column + 1);
        auto& first = _first[static_cast<std::size_t>(row)];
        auto& last = _last[static_cast<std::size_t>(row)];
        first = std::min(first, left_column);
        last = std::max(last, right_column);
        _spans.push_back(
            {(static_cast<std::uint64_t>(row) << 32) | static_cast<std::uint64_t>(left_column),
             right_column});
        if (right_column == left_column + 1) {
            // Within one pixel: the share right of the edge's middle goes to the next one.
            const float middle = static_cast<float>((left + right) / 2.0 - left_floor);
            cell[left_column] += height * (1.0F - middle);
            cell[left_column + 1] += height * middle;
            return;
        }
        const double slope = 1.0 / (right - left);
        const double left_part = left - left_floor;
        const double first_share = 0.5 * slope * (1.0 - left_part) * (1.0 - left_part);
        const double right_part = right - right_column + 1.0;
        const double last_share = 0.5 * slope * right_part * right_part;
        cell[left_column] += height * static_cast<float>(first_share);
        if (right_column == left_column + 2) {
            cell[left_column + 1] += height * static_cast<float>(1.0 - first_share - last_share);
        } else {
            const double second = slope * (1.5 - left_part);
            cell[left_column + 1] += height * static_cast<float>(second - first_share);
            for (int column = left_column + 2; column < right_column - 1; ++column)
                cell[column] += height * static_cast<float>(slope);
            const double before_last = second + (right_column - left_column - 3) * slope;
            cell[right_column - 1] += height * static_cast<float>(1.0 - before_last - last_share);
        }
        cell[right_column] += height * static_cast<float>(last_share);
    }

    static std::vector<float>& _kept_cells() {
        thread_local std::vector<float> cells;
        return cells;
    }
    // The cells from `left` to `right` of a row were touched; the key orders spans by row and
    // then by `left`.
    struct Span {
        std::uint64_t key;
        int right;
    };

    // By row, counted out, and then by the left end within each row, which holds a few spans
    // where the whole list holds thousands. Spans of one key may go in either order.
    void _sort_spans() {
        constexpr std::size_t FEW = 24;
        std::vector<std::size_t>& ends = _kept_ends();
        ends.assign(static_cast<std::size_t>(_height) + 1, 0);
        for (const Span& span : _spans)
            ++ends[static_cast<std::size_t>(span.key >> 32) + 1];
        for (std::size_t row = 1; row < ends.size(); ++row)
            ends[row] += ends[row - 1];
        std::vector<Span>& sorted = _kept_sorted();
        sorted.resize(_spans.size());
        for (const Span& span : _spans)
            sorted[ends[static_cast<std::size_t>(span.key >> 32)]++] = span;
        const auto by_key = [](const Span& a, const Span& b) { return a.key < b.key; };
        std::size_t begin = 0;
        for (std::size_t row = 0; row < static_cast<std::size_t>(_height); ++row) {
            const std::size_t end = ends[row];
            if (end - begin > FEW) {
                std::sort(sorted.begin() + static_cast<std::ptrdiff_t>(begin),
                          sorted.begin() + static_cast<std::ptrdiff_t>(end), by_key);
            } else {
                for (std::size_t i = begin + 1; i < end; ++i) {
                    const Span span = sorted[i];
                    std::size_t at = i;
                    for (; at > begin && span.key < sorted[at - 1].key; --at)
                        sorted[at] = sorted[at - 1];
                    sorted[at] = span;
                }
            }
            begin = end;
        }
        _spans.swap(sorted);
    }

    static std::vector<Span>& _kept_spans() {
        thread_local std::vector<Span> spans;
        return spans;
    }
    static std::vector<Span>& _kept_sorted() {
        thread_local std::vector<Span> sorted;
        return sorted;
    }
    static std::vector<std::size_t>& _kept_ends() {
        thread_local std::vector<std::size_t> ends;
        return ends;
    }
    static std::vector<int>& _kept_first() {
        thread_local std::vector<int> first;
        return first;
    }
    static std::vector<int>& _kept_last() {
        thread_local std::vector<int> last;
        return last;
    }

    int _width;
    int _height;
    std::vector<float>& _cells;
    // The first and last cell that an edge touched in each row.
    std::vector<int>& _first;
    std::vector<int>& _last;
    std::vector<Span>& _spans;
};

QImage& layer_memory() {
    thread_local QImage layer;
    return layer;
}

// Transparent between uses, like the coverage's cells.
QImage& kept_layer(QSize size) {
    QImage& layer = layer_memory();
    if (layer.width() < size.width() || layer.height() < size.height()) {
        layer = QImage(size.expandedTo(layer.size()), QImage::Format_ARGB32_Premultiplied);
        layer.fill(0U);
    }
    return layer;
}

// The colour scaled by a share of 255, rounded as the painter rounds it.
QRgb scaled(QRgb color, unsigned share) {
    const auto part = [share](QRgb channels) {
        const unsigned times = (channels & 0xff00ffU) * share;
        return ((times + ((times >> 8) & 0xff00ffU) + 0x800080U) >> 8) & 0xff00ffU;
    };
    return part(color) | (part(color >> 8) << 8);
}

} // namespace

namespace {
int qt_fills_only = 0;
} // namespace

QtFillsOnly::QtFillsOnly() {
    ++qt_fills_only;
}

QtFillsOnly::~QtFillsOnly() {
    --qt_fills_only;
}

void release_fill_memory() {
    Coverage::release();
    layer_memory() = QImage();
}

bool can_fill_covered(const QPainter& painter) {
    if (qt_fills_only > 0)
        return false;
    const QPaintDevice* device = painter.device();
    return painter.testRenderHint(QPainter::Antialiasing) && device &&
           device->devicePixelRatio() == 1.0 &&
           painter.deviceTransform().type() <= QTransform::TxTranslate &&
           painter.compositionMode() == QPainter::CompositionMode_SourceOver;
}

namespace {

// Far enough past any screen, and near enough that a rectangle of whole numbers holds it.
constexpr double FARTHEST = 1 << 30;

void fill_by_qt(QPainter& painter, const QList<QPolygonF>& figures, const QColor& color) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const QPolygonF& figure : figures)
        path.addPolygon(figure);
    painter.fillPath(path, color);
}

} // namespace

void fill_covered(QPainter& painter, const QList<QPolygonF>& figures, const QColor& color) {
    if (!can_fill_covered(painter) || color.alpha() == 0) {
        fill_by_qt(painter, figures, color);
        return;
    }
    const QTransform to_device = painter.deviceTransform();
    QList<QPolygonF> placed;
    placed.reserve(figures.size());
    QRectF bounds;
    for (const QPolygonF& figure : figures) {
        QPolygonF& device = placed.emplace_back(to_device.map(figure));
        // A point that is no number is left out, as Qt's paths leave it out.
        device.removeIf(
            [](QPointF point) { return !std::isfinite(point.x()) || !std::isfinite(point.y()); });
        const QRectF reach = device.boundingRect();
        // Qt cuts a figure that reaches further to its device first.
        if (std::max({-reach.left(), reach.right(), -reach.top(), reach.bottom()}) > FARTHEST) {
            fill_by_qt(painter, figures, color);
            return;
        }
        bounds |= reach;
    }
    QRect shown =
        bounds.toAlignedRect() & QRect(0, 0, painter.device()->width(), painter.device()->height());
    if (painter.hasClipping())
        shown &= to_device.mapRect(painter.clipBoundingRect()).toAlignedRect();
    if (shown.isEmpty())
        return;

    Coverage coverage(shown.width(), shown.height());
    const QPointF origin = shown.topLeft();
    for (const QPolygonF& figure : placed) {
        for (qsizetype i = 0; i < figure.size(); ++i)
            coverage.add_edge(figure[i] - origin, figure[(i + 1) % figure.size()] - origin);
    }

    QImage& layer = kept_layer(shown.size());
    const QRgb premultiplied = qPremultiply(color.rgba());
    uchar* bits = layer.bits();
    const qsizetype row_bytes = layer.bytesPerLine();
    const auto row_of = [&](int row) { return reinterpret_cast<QRgb*>(bits + row * row_bytes); };
    coverage.for_each_run([&](int row, int first, int count, unsigned share) {
        std::fill_n(row_of(row) + first, count,
                    share == 255 ? premultiplied : scaled(premultiplied, share));
    });
    painter.save();
    painter.resetTransform();
    // A widget painted within its window's image is offset by the painter itself.
    const QTransform offset = painter.deviceTransform();
    painter.drawImage(QPointF(shown.topLeft()) - QPointF(offset.dx(), offset.dy()), layer,
                      QRectF(QPointF(0, 0), shown.size()));
    painter.restore();
    for (int row = 0; row < shown.height(); ++row) {
        const auto [first, last] = coverage.columns(row);
        if (first <= last)
            std::fill(row_of(row) + first, row_of(row) + last + 1, 0U);
    }
}

} // namespace morvane::plot
