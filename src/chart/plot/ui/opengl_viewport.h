// Makes the OpenGL surface that a plot can paint on in place of its raster viewport.
#pragma once

#include <QWidget>
#include <memory>

namespace morvane::plot {

// Null where the build or the machine has no OpenGL.
std::unique_ptr<QWidget> make_opengl_viewport();

} // namespace morvane::plot
