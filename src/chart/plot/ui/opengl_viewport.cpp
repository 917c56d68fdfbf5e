/*
 * Probes for OpenGL with a throwaway context before it builds a surface, so that a failure yields
 * null instead of a broken viewport.
 */
#include "chart/plot/ui/opengl_viewport.h"

#ifdef MORVANE_HAS_OPENGL
#include <QOpenGLContext>
#include <QOpenGLWidget>
#endif

namespace morvane::plot {

std::unique_ptr<QWidget> make_opengl_viewport() {
#ifdef MORVANE_HAS_OPENGL
    if (QOpenGLContext().create()) {
        auto surface = std::make_unique<QOpenGLWidget>();
        // Keeps the earlier pixels, so a paint may cover only a part.
        surface->setUpdateBehavior(QOpenGLWidget::PartialUpdate);
        return surface;
    }
#endif
    return nullptr;
}

} // namespace morvane::plot
