// Qt builds the plugin's entry points only for a plugin linked in.
#define QT_STATICPLUGIN

#include "base/theming/style_images.h"

#include "base/core/application_store.h"

#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QIconEngine>
#include <QIconEnginePlugin>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include <mutex>
#include <utility>

extern const QStaticPlugin qt_static_plugin_StyleImagePlugin();

namespace morvane {
namespace {

// Far more than the sheet's images are drawn at in both modes; past it all are drawn afresh.
constexpr qsizetype MOST_KEPT = 256;

struct PictureKey {
    QString file;
    QSize size;
    QIcon::Mode mode;
    QIcon::State state;

    bool operator==(const PictureKey&) const = default;
};

size_t qHash(const PictureKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.file, key.size.width(), key.size.height(), int(key.mode),
                      int(key.state));
}

struct KeptPictures {
    QHash<PictureKey, QPixmap> pictures;
    // A disabled or selected picture is drawn from the application's palette, which a theme switch
    // changes.
    qint64 palette = 0;
    std::size_t drawn = 0;

    void clear() { pictures.clear(); }
};

KeptPictures& kept() {
    static ApplicationStore<KeptPictures> kept;
    return *kept;
}

// Hands every call to the icon that Qt makes of the SVG file, and keeps the pictures it draws.
class StyleImageEngine : public QIconEngine {
public:
    StyleImageEngine() = default;
    StyleImageEngine(QString file, QIcon drawn)
        : _file(std::move(file)), _drawn(std::move(drawn)) {}

    QIconEngine* clone() const override { return new StyleImageEngine(_file, _drawn); }

    QString key() const override { return STYLE_IMAGE_SUFFIX; }

    void addFile(const QString& file, const QSize& size, QIcon::Mode mode,
                 QIcon::State state) override {
        QString svg = file;
        svg.chop(qsizetype(qstrlen(STYLE_IMAGE_SUFFIX)));
        svg += "svg";
        if (_file.isEmpty())
            _file = svg;
        _drawn.addFile(svg, size, mode, state);
    }

    bool isNull() override { return _drawn.isNull(); }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return _drawn.availableSizes(mode, state);
    }

    // As Qt's SVG icon: the size of the picture drawn for it.
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const QPixmap picture = pixmap(size, mode, state);
        return picture.isNull() ? QSize() : picture.size();
    }

    // As Qt's SVG icon: a picture at the device's pixels, put into the rectangle.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        QSize size = rect.size();
        if (painter->device())
            size *= painter->device()->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(size, mode, state));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        KeptPictures& store = kept();
        if (const qint64 palette = QGuiApplication::palette().cacheKey();
            palette != store.palette) {
            store.pictures.clear();
            store.palette = palette;
        }
        const PictureKey key{_file, size, mode, state};
        if (const auto found = store.pictures.constFind(key); found != store.pictures.cend())
            return *found;
        if (store.pictures.size() >= MOST_KEPT)
            store.pictures.clear();
        ++store.drawn;
        // At a ratio of one Qt hands the size to the SVG engine as it stands.
        return *store.pictures.insert(key, _drawn.pixmap(size, 1.0, mode, state));
    }

private:
    QString _file;
    QIcon _drawn;
};

} // namespace

class StyleImagePlugin : public QIconEnginePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QIconEngineFactoryInterface_iid FILE "style_images.json")

public:
    QIconEngine* create(const QString& file) override {
        auto* engine = new StyleImageEngine;
        if (!file.isEmpty())
            engine->addFile(file, {}, QIcon::Normal, QIcon::Off);
        return engine;
    }
};

void register_style_images() {
    static std::once_flag registered;
    std::call_once(registered,
                   [] { qRegisterStaticPluginFunction(qt_static_plugin_StyleImagePlugin()); });
}

std::size_t kept_style_pictures() {
    return std::size_t(kept().pictures.size());
}

std::size_t drawn_style_pictures() {
    return kept().drawn;
}

} // namespace morvane

#include "style_images.moc"
