#include "chart/view/ui/zoom_box.h"

#include "chart/canvas/ui/chart_canvas.h"
#include "chart/canvas/ui/chart_navigator.h"

namespace morvane {
namespace {

constexpr int MIN_BOX_SIDE_PX = 12;

bool holds_both_modifiers(const PointerEvent& event) {
    return event.modifiers.testFlags(Qt::ControlModifier | Qt::ShiftModifier);
}

QString band_style_sheet(ThemeMode theme) {
    const ChartPalette& palette = chart_palette(theme);
    return QString("QFrame#nativeZoomBox { border: 1px solid %1; background: rgba(0,0,0,0);}")
        .arg((theme == ThemeMode::Light ? palette.neutral : palette.accent).name());
}

} // namespace

ZoomBox::ZoomBox(ChartCanvas& canvas, ChartNavigator& navigator)
    : _canvas(canvas), _navigator(navigator), _band(canvas.plot().viewport()) {
    _band.setObjectName("nativeZoomBox");
    _band.setAttribute(Qt::WA_TransparentForMouseEvents);
    _band.hide();
}

bool ZoomBox::press(const PointerEvent& event) {
    if (!event.is_left() || !holds_both_modifiers(event) ||
        _canvas.is_in_price_scale_area(event.scene_pos) ||
        _canvas.interaction().is_active(Activity::Draft))
        return false;
    _canvas.interaction().set_active(Activity::ZoomBox, true);
    _origin = event.scene_pos.toPoint();
    _band.setStyleSheet(band_style_sheet(_canvas.theme()));
    _band.setGeometry({_origin, QSize(0, 0)});
    _band.show();
    return true;
}

bool ZoomBox::move(const PointerEvent& event) {
    if (!_running())
        return false;
    if (holds_both_modifiers(event))
        _band.setGeometry(_box_to(event.scene_pos));
    else
        interrupt();
    return true;
}

bool ZoomBox::release(const PointerEvent& event) {
    if (!_running())
        return false;
    interrupt();
    const QRect box = _box_to(event.scene_pos);
    if (holds_both_modifiers(event) && box.width() >= MIN_BOX_SIDE_PX &&
        box.height() >= MIN_BOX_SIDE_PX)
        _navigator.zoom_to_box(box.topLeft(), box.bottomRight());
    return true;
}

void ZoomBox::interrupt() {
    _canvas.interaction().set_active(Activity::ZoomBox, false);
    _band.hide();
}

bool ZoomBox::_running() const {
    return _canvas.interaction().is_active(Activity::ZoomBox);
}

QRect ZoomBox::_box_to(QPointF scene_pos) const {
    return QRect::span(_origin, scene_pos.toPoint());
}

} // namespace morvane
