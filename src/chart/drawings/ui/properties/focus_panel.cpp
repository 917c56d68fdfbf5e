#include "chart/drawings/ui/properties/focus_panel.h"

#include "base/theming/icons.h"
#include "base/theming/style_sheet.h"
#include "base/theming/ui/apply_theme.h"
#include "chart/drawings/ui/canvas_frame.h"
#include "chart/drawings/ui/drawings_layer.h"
#include "chart/drawings/ui/properties/drawing_styler.h"

#include <QApplication>

#include <algorithm>
#include <array>

namespace morvane::drawings {
namespace {

constexpr QSize LOCK_ICON_SIZE{14, 14};
constexpr int HANDLE_REACH_PX = 7;
constexpr char BADGE_RULES[] =
    "#drawingLockBadge { background: ${background}; border: 1px solid ${outline}; "
    "border-radius: 12px; }";

QRect rect_with_handles(const DrawingItem& item) {
    return item.scene_rect().toAlignedRect() + (QMargins() + HANDLE_REACH_PX);
}

// The handles in sight of a line that the panel is placed against by its first point alone.
QList<QRect> line_handle_rects(const DrawingShape& shape, const ChartFrame& frame, QSize viewport) {
    QList<QRect> handles;
    const auto add = [&](auto point) {
        const QPointF center = frame.pixels.to_scene(frame.plot_point(point));
        if (QRectF({}, viewport).contains(center))
            handles.append(QRect(center.toPoint(), QSize(1, 1)) + (QMargins() + HANDLE_REACH_PX));
    };
    if (shape.kind == ShapeKind::Path)
        std::ranges::for_each(shape.points(), add);
    else if (const auto* ends = std::get_if<TwoPoints>(&shape.geometry))
        std::ranges::for_each(std::array{ends->first, ends->second}, add);
    return handles;
}

} // namespace

FocusPanel::FocusPanel(ChartCanvas& canvas, const DrawingsLayer& layer, const DrawingStyler& styler,
                       QWidget& tools_panel, Scheduler& scheduler)
    : _canvas(canvas),
      _layer(layer),
      _styler(styler),
      _tools_panel(tools_panel),
      _scheduler(scheduler),
      _lock_badge(canvas.plot().viewport()) {
    _lock_badge.setObjectName("drawingLockBadge");
    _lock_badge.setAttribute(Qt::WA_NoMousePropagation);
    _lock_badge.setFixedSize(LOCK_BADGE_SIZE);
    _lock_badge.setAlignment(Qt::AlignCenter);
    _lock_badge.hide();
    keep_clear_of(tools_panel);

    connect(&layer.renderer, &DrawingRenderer::rendered, this, &FocusPanel::_refresh);
    connect(&layer.draft, &DraftGesture::active_changed, this, &FocusPanel::_refresh);
    connect(&canvas, &ChartCanvas::appearance_changed, this, &FocusPanel::_refill);
    connect(&styler, &DrawingStyler::request_handled, this, &FocusPanel::_refill);
    // The drawing's own parts follow the view in slots that may run after a slot of ours.
    connect(&canvas.plot().view_box(), &plot::ViewBox::mapping_settled, this, &FocusPanel::_place);
    for (const auto signal : {&DrawingsDocument::installed, &DrawingsDocument::edited})
        connect(&layer.document, signal, this,
                [this] { _offsets.prune(_layer.document.payload()); });
}

void FocusPanel::keep_clear_of(QWidget& cover) {
    _covers.append(&cover);
    cover.installEventFilter(this);
}

bool FocusPanel::eventFilter(QObject*, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::ShowToParent || type == QEvent::HideToParent || type == QEvent::Move ||
        type == QEvent::Resize)
        _place();
    return false;
}

DrawingPropertiesPanel& FocusPanel::_built_panel() {
    if (_panel)
        return *_panel;
    _panel = std::make_unique<DrawingPropertiesPanel>(_scheduler, _canvas.plot().viewport());
    // Under the badge, where it would lie had it been made first.
    _panel->stackUnder(&_lock_badge);
    connect(_panel.get(), &FloatingBar::position_changed, this, &FocusPanel::_on_dragged);
    Q_EMIT panel_built(*_panel);
    return *_panel;
}

// Left until the panel shows: on most charts it never does.
void FocusPanel::_apply_theme() {
    const ThemeMode theme = _canvas.theme();
    if (std::exchange(_theme, theme) == theme)
        return;
    _panel->set_theme(theme);
    _lock_badge.setPixmap(
        themed_icon("lock", theme).pixmap(LOCK_ICON_SIZE, _lock_badge.devicePixelRatio()));
    static const QString badge_sheet = filled_for_both_modes(
        BADGE_RULES, {{"background", "rgba(255,255,255,238)", "rgba(16,19,22,234)"},
                      {"outline", "rgba(0,0,0,30)", "rgba(255,255,255,28)"}});
    set_sheet_for_both_modes(_lock_badge, badge_sheet, theme);
}

void FocusPanel::_refresh() {
    const DrawingShape* shape = _layer.document.selected_shape();
    const bool has_item = shape && _layer.renderer.item(shape->id);
    if (drawing_focus_panel_visibility_plan(shape, _layer.document.focus(), has_item,
                                            _layer.draft.active()) != PanelVisibility::Visible) {
        _hide();
        return;
    }

    const PanelSignature signature = drawing_focus_panel_signature(
        *shape, _styler.templates(shape->kind), _styler.template_of(*shape));
    if (std::exchange(_shown, signature) != signature) {
        _built_panel();
        _apply_theme();
        _panel->set_state(signature);
    }
    _place();
}

void FocusPanel::_refill() {
    _shown.reset();
    _refresh();
}

// Runs at every step of a pan, so it reads nothing from the store.
void FocusPanel::_place() {
    const DrawingShape* shape = _shown ? _layer.document.selected_shape() : nullptr;
    const DrawingItem* item = shape ? _layer.renderer.item(shape->id) : nullptr;
    const auto target =
        item ? drawing_focus_target(*shape, frame_of(_canvas), item->scene_rect()) : std::nullopt;
    if (!target)
        return;

    // The tools run the height of the chart, so the panel has to fit beside them.
    const QSize viewport = _canvas.plot().viewport()->size();
    const int left = _tools_panel.isHidden() ? 0 : _viewport_rect_of(_tools_panel).right() + 1;
    _panel->set_available_width(viewport.width() - left - 2 * PANEL_MARGIN_PX);

    // Over the time axis the panel would hide the times that the drawing is read against.
    const QRectF data = _canvas.plot_data_scene_rect();
    const QSize room(viewport.width(),
                     data.isEmpty() ? viewport.height()
                                    : std::min(viewport.height(), static_cast<int>(data.bottom())));

    const QPoint offset = _offsets.saved_offset(*shape);
    const PanelPositionPlan plan =
        drawing_focus_panel_position_plan(*target, _panel->size(), room, offset);
    _placement = plan.placement;
    // Once the trader has dragged the panel, it may lie over the drawing.
    const QRect drawing = offset.isNull() ? rect_with_handles(*item) : QRect();
    QList<QRect> covered = _covered_rects();
    if (offset.isNull() && !target->bounds)
        covered.append(line_handle_rects(*shape, frame_of(_canvas), viewport));
    _panel->move(position_clear_of(covered, {plan.position, _panel->size()}, room, drawing));
    _panel->show();

    // The badge is placed only where it shows: the search costs as much as the panel's.
    if (shape->locked) {
        covered.append(_panel->geometry());
        _lock_badge.move(position_clear_of(covered, {plan.lock_badge, LOCK_BADGE_SIZE}, room));
    }
    _lock_badge.setVisible(shape->locked);
}

void FocusPanel::_hide() {
    _shown.reset();
    _lock_badge.hide();
    if (!_panel)
        return;
    // Qt would hand the keyboard to whichever widget comes next, which may be another chart.
    if (_panel->isAncestorOf(QApplication::focusWidget()))
        _canvas.focus_chart_surface();
    _panel->hide();
}

void FocusPanel::_on_dragged(QPoint position) {
    if (const DrawingShape* shape = _layer.document.selected_shape())
        _offsets.store(*shape, position, _placement);
    _place();
}

QRect FocusPanel::_viewport_rect_of(const QWidget& cover) const {
    return {_canvas.plot().viewport()->mapFromGlobal(cover.mapToGlobal(QPoint())), cover.size()};
}

QList<QRect> FocusPanel::_covered_rects() const {
    QList<QRect> rects;
    for (const QWidget* cover : _covers) {
        if (cover && !cover->isHidden())
            rects.append(_viewport_rect_of(*cover));
    }
    return rects;
}

} // namespace morvane::drawings
