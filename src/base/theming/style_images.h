// The images that the style sheet names (the drop-downs' and spin boxes' arrows, the indicators,
// the dock titles' buttons) are drawn once for each size, mode and state, and kept.
#pragma once

#include <QString>

#include <cstddef>

namespace morvane {

// The sheet names its SVG images by this suffix instead of ".svg". The icons Qt makes of them then
// draw as Qt draws the SVG file beside them, and keep what they draw: with the pixmap cache off Qt
// would read and parse the file at each paint of each control.
inline constexpr const char* STYLE_IMAGE_SUFFIX = "stylesvg";

// Lets Qt make icons of the sheet's images. Done before the sheet is first handed out.
void register_style_images();

// How many pictures are kept, for every image, size, mode and state together, and how many have
// been drawn since the process started.
std::size_t kept_style_pictures();
std::size_t drawn_style_pictures();

} // namespace morvane
