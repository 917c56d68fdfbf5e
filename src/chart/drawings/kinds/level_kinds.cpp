// The drawings that hang a band of price levels on a guide line.
#include "chart/drawings/kinds/kind_records.h"
#include "chart/drawings/layout/hit_distances.h"
#include "chart/drawings/layout/level_layout.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/style/line_styles.h"

namespace morvane::drawings::kinds {
namespace {

// Builds the records of the two kinds that draw price levels along a guide line. Both start from
// the guide style below and add their own levels, colours and text size. Their hit test and panel
// position are templates over the function that measures the levels, so the two kinds differ only
// in that argument.
ShapeStyle guide_style(const DrawingColors& colors) {
    ShapeStyle style;
    style.set(keys::STROKE_COLOR, colors.stroke).set(keys::LINE_WIDTH, 1);
    set_dash(style, {});
    return style;
}

ShapeStyle fib_style(const DrawingColors& colors) {
    ShapeStyle style = guide_style(colors);
    style.set(keys::FIB_GUIDE_VISIBLE, true)
        .set(keys::FIB_SHOW_TEXT, true)
        .set(keys::FIB_TEXT_SIZE, MIN_LEVEL_TEXT_SIZE);
    // The levels take the guide's stroke colour as their starting colour.
    set_fib_levels(style, default_fib_level_specs(colors.stroke));
    return style;
}

ShapeStyle risk_reward_style(const DrawingColors& colors) {
    ShapeStyle style = guide_style(colors);
    style.set(keys::RR_GUIDE_VISIBLE, true)
        .set(keys::ENTRY_COLOR, colors.accent)
        .set(keys::SL_COLOR, colors.bear)
        .set(keys::TP_COLOR, colors.bull)
        .set(keys::RR_TEXT_SIZE, MIN_LEVEL_TEXT_SIZE);
    set_rr_tp_levels(style, default_rr_tp_level_specs());
    // The count is stored beside the level list, under a key of its own.
    return style.set(keys::TP_LEVELS, DEFAULT_TP_LEVEL_COUNT);
}

// The extent function is a template argument because `hit_distance` is a plain function pointer
// and could not carry it as captured state.
template <auto extent_of>
std::optional<double> band_distance(const DrawingShape& shape, const ChartFrame& frame,
                                    QPointF point) {
    const QRectF band = level_band_scene_rect(extent_of(shape, frame), frame.pixels);
    // An empty band is not measured at all, which leaves the guide line as the only target.
    const auto distance = band.isEmpty() ? std::nullopt : rect_hit_distance(point, band);
    // This tests whether there is a distance, not whether it is zero: 0.0 on the band is a hit.
    // Outside the band the guide can still be hit, where it sticks out past the levels.
    return distance ? distance : segment_distance(shape, frame, point);
}

template <auto extent_of>
VerticalBounds band_bounds(const DrawingShape& shape, const ChartFrame& frame) {
    const plot::Range prices = extent_of(shape, frame).prices;
    // The panel is centred on the guide, not on the band: with ends at x 10 and 30 it sits at 20,
    // while its height follows the highest and lowest price.
    const double x = frame.plot_line(shape.ends()).center().x();
    return {frame.pixels.to_scene({x, prices.high}), frame.pixels.to_scene({x, prices.low})};
}

} // namespace

KindSpec fib() {
    return {.name = "fib",
            .title = "Fibonacci",
            .form = GeometryForm::TwoPoints,
            .default_style = fib_style,
            .guide_visible_key = keys::FIB_GUIDE_VISIBLE,
            .quick = with_dialog(line_capabilities()),
            .hit_distance = band_distance<fib_level_extent>,
            .panel_bounds = band_bounds<fib_level_extent>};
}

// Entry, stop and target have separate colours, so there is no single `color_key` for the panel to
// change. That leaves opacity and the dialog.
KindSpec risk_reward() {
    return {.name = "rr",
            .title = "Risk / Reward",
            .form = GeometryForm::TwoPoints,
            .default_style = risk_reward_style,
            .guide_visible_key = keys::RR_GUIDE_VISIBLE,
            .quick = {.opacity = true, .properties = true},
            .hit_distance = band_distance<rr_level_extent>,
            .panel_bounds = band_bounds<rr_level_extent>};
}

} // namespace morvane::drawings::kinds
