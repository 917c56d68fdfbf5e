#include "chart/drawings/ui/toolbox/kept_picture_effect.h"

#include <QCoreApplication>
#include <QPainter>
#include <QWidget>

#include <vector>

namespace morvane::drawings {
namespace {

struct SharedPicture {
    const QMetaObject* kind;
    QSize size;
    KeptPictureEffect::Look look;
    QPixmap picture;
    QPoint offset;
};

// The looks that charts show at once, and a few more; the oldest go first.
constexpr std::size_t MOST_SHARED = 16;

std::uint64_t painted_pictures = 0;

// Let go of with the application, which pictures must not outlive.
std::vector<SharedPicture>& shared_pictures() {
    static std::vector<SharedPicture>* shared = nullptr;
    if (shared == nullptr) {
        shared = new std::vector<SharedPicture>;
        qAddPostRoutine([] {
            delete shared;
            shared = nullptr;
        });
    }
    return *shared;
}

} // namespace

KeptPictureEffect::KeptPictureEffect(QWidget& widget, std::function<Look()> look)
    : QGraphicsEffect(&widget), _widget(widget), _look(std::move(look)) {}

void KeptPictureEffect::draw(QPainter* painter) {
    const Look look = _look();
    const qreal pixel_ratio = painter->device()->devicePixelRatio();
    if (look != _kept_look || _picture.devicePixelRatio() != pixel_ratio) {
        _kept_look = look;
        _take_picture(pixel_ratio);
    }
    painter->drawPixmap(_offset, _picture);
}

void KeptPictureEffect::_take_picture(qreal pixel_ratio) {
    std::vector<SharedPicture>& shared = shared_pictures();
    const QMetaObject* kind = _widget.metaObject();
    const QSize size = _widget.size();
    for (const SharedPicture& picture : shared) {
        if (picture.kind == kind && picture.size == size &&
            picture.picture.devicePixelRatio() == pixel_ratio && picture.look == _kept_look) {
            _picture = picture.picture;
            _offset = picture.offset;
            return;
        }
    }
    _picture = sourcePixmap(Qt::LogicalCoordinates, &_offset, NoPad);
    ++painted_pictures;
    if (shared.size() >= MOST_SHARED)
        shared.erase(shared.begin());
    shared.push_back({kind, size, _kept_look, _picture, _offset});
}

std::uint64_t KeptPictureEffect::painted() {
    return painted_pictures;
}

} // namespace morvane::drawings
