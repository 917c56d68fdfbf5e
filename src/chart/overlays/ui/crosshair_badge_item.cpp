#include "chart/overlays/ui/crosshair_badge_item.h"

#include "base/core/application_store.h"
#include "base/core/text.h"
#include "chart/plot/geometry.h"

#include <QCache>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace morvane {
namespace {

constexpr double ABOVE_EVERYTHING = 1000.0;
constexpr int FONT_PIXELS = 10;
constexpr QSize PADDING_AND_BORDER{14, 6};
constexpr double CORNER_RADIUS = 4.0;

struct BadgeColors {
    QColor background;
    QColor border;
};
constexpr BadgeColors DARK{{16, 19, 22, 232}, {255, 255, 255, 28}};
constexpr BadgeColors LIGHT{{255, 255, 255, 238}, {17, 24, 39, 32}};

// The pixmap cache is switched off for the style's sake, so the grounds are kept here; their size
// follows the text, so only the latest few are kept.
constexpr int KEPT_GROUNDS = 64;
// A sweep of the pointer across a chart of a few hundred pixels, for each badge.
constexpr qsizetype KEPT_LAYOUTS = 512;
QCache<QString, QPixmap>& kept_grounds() {
    static ApplicationStore<QCache<QString, QPixmap>> kept(KEPT_GROUNDS);
    return *kept;
}

// As the painter lays out one line of text that it is to centre: no wrapping, trailing spaces
// counted, the line at the top.
std::shared_ptr<const QTextLayout> laid_out(const QString& text, const QFont& font) {
    auto layout = std::make_shared<QTextLayout>(text, font);
    QTextOption option;
    option.setAlignment(Qt::AlignLeft);
    option.setTextDirection(Qt::LeftToRight);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(0x01000000);
        line.setPosition({});
    }
    layout->endLayout();
    return layout;
}

} // namespace

CrosshairBadgeItem::CrosshairBadgeItem(ChartCanvas& canvas, const QString& object_name)
    : OverlayItem(canvas, ABOVE_EVERYTHING) {
    setObjectName(object_name);
    _font.setPixelSize(FONT_PIXELS);
    _font.setWeight(QFont::DemiBold);
    _text_height = QFontMetrics(_font).height();
}

CrosshairBadgeItem::~CrosshairBadgeItem() = default;

void CrosshairBadgeItem::set_text(const QString& text) {
    if (text == _text && (_layout || text.isEmpty()))
        return;
    _text = text;
    _layout.reset();
    if (text.isEmpty())
        return;
    if (const auto kept = _kept_layouts.constFind(text); kept != _kept_layouts.cend()) {
        _layout = *kept;
        return;
    }
    if (_kept_layouts.size() >= KEPT_LAYOUTS)
        _kept_layouts.clear();
    _layout = laid_out(text, _font);
    _kept_layouts.insert(text, _layout);
}

QSizeF CrosshairBadgeItem::natural_size() const {
    const int width = _layout ? qRound(_layout->lineAt(0).naturalTextWidth()) : 0;
    return QSize(width, _text_height) + PADDING_AND_BORDER;
}

// A move keeps the badge's size more often than not: its text keeps its length.
QPixmap CrosshairBadgeItem::_ground(double ratio) {
    const QSizeF size = boundingRect().size();
    const bool light = canvas().theme() == ThemeMode::Light;
    const Ground wanted{size, ratio, light};
    if (_last_ground && _last_ground->first == wanted)
        return _last_ground->second;
    const QPixmap pixmap = _drawn_ground(wanted);
    _last_ground.emplace(wanted, pixmap);
    return pixmap;
}

// Rounding the corners would otherwise be the dearest part of a crosshair's move.
QPixmap CrosshairBadgeItem::_drawn_ground(const Ground& ground) {
    const auto [size, ratio, light] = ground;
    const QString key =
        format_text("crosshair-badge {} {} {} {}", size.width(), size.height(), ratio, light);
    if (const QPixmap* kept = kept_grounds().object(key))
        return *kept;

    QPixmap pixmap((size * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    {
        const BadgeColors& colors = light ? LIGHT : DARK;
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(colors.border);
        painter.setBrush(colors.background);
        painter.drawRoundedRect(plot::grown({QPointF(), size}, -0.5), CORNER_RADIUS, CORNER_RADIUS);
    }
    kept_grounds().insert(key, new QPixmap(pixmap));
    return pixmap;
}

void CrosshairBadgeItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setClipRect(boundingRect().toAlignedRect());
    painter->drawPixmap(boundingRect().topLeft(), _ground(painter->device()->devicePixelRatio()));
    if (!_layout)
        return;
    painter->setFont(_font);
    painter->setPen(canvas().appearance().price_text_color());
    const QRectF within = boundingRect();
    const QTextLine line = _layout->lineAt(0);
    painter->setClipRect(within, Qt::IntersectClip);
    // Its height unrounded, which the line's own height is not.
    const double height = line.ascent() + line.descent();
    line.draw(painter, within.topLeft() + QPointF((within.width() - line.horizontalAdvance()) / 2,
                                                  (within.height() - height) / 2));
}

} // namespace morvane
