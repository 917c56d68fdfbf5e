// Decides how wide the price axis is and where its labels start.
#pragma once

namespace morvane {

struct RightAxisLayout {
    int width = 0;
    int label_offset = 0;

    friend bool operator==(const RightAxisLayout&, const RightAxisLayout&) = default;
};

// From the widest price text and the width that the last-price badge needs, both in pixels.
RightAxisLayout right_axis_width_plan(double text_width, double badge_width);

} // namespace morvane
