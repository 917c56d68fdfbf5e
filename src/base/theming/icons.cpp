#include "base/theming/icons.h"

#include "base/core/application_store.h"
#include "base/core/files.h"
#include "base/platform/assets.h"
#include "base/theming/theme_tokens.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

#include <optional>
#include <utility>

namespace morvane {
namespace {

constexpr double DISABLED_OPACITY = 0.35;

// The pixmap cache is switched off for the style's sake, so rendered icons are kept here. There
// are few icons, colours and sizes, so the cache stays small.
QHash<QString, QPixmap>& rendered_icons() {
    static ApplicationStore<QHash<QString, QPixmap>> rendered;
    return *rendered;
}

// Renders at the size that is asked for, so the strokes stay sharp on every screen.
class TintedIconEngine : public QIconEngine {
public:
    TintedIconEngine(QByteArray svg, const QColor& color) : _svg(std::move(svg)), _color(color) {}

    QIconEngine* clone() const override { return new TintedIconEngine(_svg, _color); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(
            rect, pixmap(rect.size() * painter->device()->devicePixelRatio(), mode, state));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        if (size.isEmpty())
            return {};
        QColor color = _color;
        if (mode == QIcon::Disabled)
            color.setAlpha(static_cast<int>(color.alpha() * DISABLED_OPACITY));

        const QString key = QString("icon/%1/%2/%3x%4")
                                .arg(qHash(_svg))
                                .arg(color.rgba())
                                .arg(size.width())
                                .arg(size.height());
        auto found = rendered_icons().find(key);
        if (found == rendered_icons().end())
            found = rendered_icons().insert(key, _render(size, color));
        return *found;
    }

private:
    QPixmap _render(const QSize& size, const QColor& color) const {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QSvgRenderer renderer(_svg);
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        renderer.render(&painter);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
        painter.end();
        return QPixmap::fromImage(std::move(image));
    }

    QByteArray _svg;
    QColor _color;
};

std::optional<QString> icon_file(const QString& name) {
    return resolve_icon_asset({name + ".svg", name + ".png"});
}

} // namespace

QIcon tinted_icon(const QString& name, const QColor& color) {
    const std::optional<QString> path = icon_file(name);
    if (!path)
        return {};
    if (!path->endsWith(".svg"))
        return QIcon(*path);

    Result<QByteArray> svg = read_file(*path);
    if (!svg)
        return {};
    const bool wraps_bitmap = svg->contains("data:image/");
    return wraps_bitmap ? QIcon(*path) : QIcon(new TintedIconEngine(std::move(*svg), color));
}

QIcon themed_icon(const QString& name, ThemeMode mode) {
    // Finding and reading the file waits for the disk, which under load can hold a theme switch
    // up for long: each name is looked up once a mode for the data folder in use.
    static ApplicationStore<QHash<QString, QIcon>> found;
    const QString key = data_dir() + '\n' + theme_mode_name(mode) + '\n' + name;
    if (const auto kept = (*found).constFind(key); kept != (*found).cend())
        return *kept;
    const auto from_disk = [&] {
        if (mode == ThemeMode::Dark) {
            if (const std::optional<QString> path = icon_file(name + "_gold"))
                return QIcon(*path);
        }
        return tinted_icon(name, tokens_for(mode).icon);
    };
    return *(*found).insert(key, from_disk());
}

QIcon first_themed_icon(const QStringList& names, ThemeMode mode) {
    for (const QString& name : names) {
        if (QIcon icon = themed_icon(name, mode); !icon.isNull())
            return icon;
    }
    return {};
}

} // namespace morvane
