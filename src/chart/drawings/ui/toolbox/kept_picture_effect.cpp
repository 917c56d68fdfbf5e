#include "chart/drawings/ui/toolbox/kept_picture_effect.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <deque>
#include <vector>

namespace morvane::drawings {
namespace {

struct SharedPicture {
    const QMetaObject* kind;
    QSize size;
    KeptPictureEffect::Look look;
    KeptPictureEffect::Look laid_out;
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

// The resized widgets, in the order they are to be painted again.
std::deque<KeptPictureEffect*> resized_effects;
// The one asked to paint its picture at its next paint, and whether a turn is to pick the next.
KeptPictureEffect* painting_next = nullptr;
bool next_picked_later = false;
// A widget asked that is not painted in this time, its window covered or shown nowhere, waits
// again at its next paint, and the next is asked.
constexpr int UNPAINTED_MS = 200;
// Not at once: a call queued at once, the paint that it asks for and the call that this queues
// would all run in one pass of the event loop, as one turn.
constexpr int NEXT_PICKED_AFTER_MS = 1;
std::uint64_t asked = 0;
std::size_t shown_of_earlier_size = 0;

} // namespace

KeptPictureEffect::KeptPictureEffect(QWidget& widget, std::function<Look()> look,
                                     std::function<Look()> laid_out)
    : QGraphicsEffect(&widget),
      _widget(widget),
      _look(std::move(look)),
      _laid_out(std::move(laid_out)) {
    widget.installEventFilter(this);
}

KeptPictureEffect::~KeptPictureEffect() {
    _show_earlier_size(false);
    _stop_waiting();
}

void KeptPictureEffect::draw(QPainter* painter) {
    const Look look = _look();
    const Look laid_out = _laid_out ? _laid_out() : Look();
    const qreal pixel_ratio = painter->device()->devicePixelRatio();
    if (look != _kept_look || _picture.isNull() || _picture.devicePixelRatio() != pixel_ratio) {
        _take_picture(pixel_ratio, look, laid_out);
    } else if (_widget.size() == _size) {
        if (laid_out != _kept_laid_out)
            _take_picture(pixel_ratio, look, laid_out);
        else
            _stop_waiting();
    } else if (painting_next == this || (_waiting && laid_out != _resized_laid_out)) {
        // Its turn, or laid out again since the resize: scrolled, say.
        _take_picture(pixel_ratio, look, laid_out);
    } else if (!_take_shared_picture(pixel_ratio, look, laid_out)) {
        _wait_for_picture(laid_out);
    }
    _show_earlier_size(_widget.size() != _size);
    if (_widget.size() == _size) {
        painter->drawPixmap(_offset, _picture);
        return;
    }
    painter->save();
    painter->setClipRect(QRect(_offset, _widget.size()), Qt::IntersectClip);
    painter->drawPixmap(_offset, _picture);
    painter->restore();
}

bool KeptPictureEffect::eventFilter(QObject*, QEvent* event) {
    // A hidden widget is not painted: it waits again when it is shown.
    if (event->type() == QEvent::Hide) {
        _show_earlier_size(false);
        _stop_waiting();
    }
    return false;
}

void KeptPictureEffect::_take_picture(qreal pixel_ratio, const Look& look, const Look& laid_out) {
    if (!_take_shared_picture(pixel_ratio, look, laid_out)) {
        _picture = sourcePixmap(Qt::LogicalCoordinates, &_offset, NoPad);
        _size = _widget.size();
        _kept_look = look;
        _kept_laid_out = laid_out;
        ++painted_pictures;
        std::vector<SharedPicture>& shared = shared_pictures();
        if (shared.size() >= MOST_SHARED)
            shared.erase(shared.begin());
        shared.push_back({_widget.metaObject(), _size, look, laid_out, _picture, _offset});
    }
    _stop_waiting();
}

bool KeptPictureEffect::_take_shared_picture(qreal pixel_ratio, const Look& look,
                                             const Look& laid_out) {
    const QMetaObject* kind = _widget.metaObject();
    const QSize size = _widget.size();
    for (const SharedPicture& picture : shared_pictures()) {
        if (picture.kind == kind && picture.size == size &&
            picture.picture.devicePixelRatio() == pixel_ratio && picture.look == look &&
            picture.laid_out == laid_out) {
            _picture = picture.picture;
            _offset = picture.offset;
            _size = size;
            _kept_look = look;
            _kept_laid_out = laid_out;
            _stop_waiting();
            return true;
        }
    }
    return false;
}

void KeptPictureEffect::_wait_for_picture(const Look& laid_out) {
    if (!_waiting) {
        _waiting = true;
        _resized_laid_out = laid_out;
        resized_effects.push_back(this);
    }
    if (painting_next == nullptr)
        _paint_next_later();
}

void KeptPictureEffect::_stop_waiting() {
    if (_waiting) {
        _waiting = false;
        resized_effects.erase(std::find(resized_effects.begin(), resized_effects.end(), this));
    }
    if (painting_next == this) {
        painting_next = nullptr;
        if (!resized_effects.empty())
            _paint_next_later();
    }
}

void KeptPictureEffect::_show_earlier_size(bool shown) {
    if (shown != _shows_earlier_size) {
        _shows_earlier_size = shown;
        if (shown)
            ++shown_of_earlier_size;
        else
            --shown_of_earlier_size;
    }
}

// In a turn after the one that painted the last picture.
void KeptPictureEffect::_paint_next_later() {
    if (next_picked_later)
        return;
    next_picked_later = true;
    QTimer::singleShot(NEXT_PICKED_AFTER_MS, &_paint_next);
}

void KeptPictureEffect::_paint_next() {
    next_picked_later = false;
    if (painting_next != nullptr)
        return;
    while (!resized_effects.empty()) {
        KeptPictureEffect* next = resized_effects.front();
        if (next->_widget.isVisible()) {
            painting_next = next;
            next->_widget.update();
            QTimer::singleShot(UNPAINTED_MS, [ask = ++asked] {
                if (painting_next != nullptr && asked == ask)
                    painting_next->_stop_waiting();
            });
            return;
        }
        next->_stop_waiting();
    }
}

std::uint64_t KeptPictureEffect::painted() {
    return painted_pictures;
}

std::size_t KeptPictureEffect::resized() {
    return shown_of_earlier_size;
}

} // namespace morvane::drawings
