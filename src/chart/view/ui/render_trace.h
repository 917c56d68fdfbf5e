// Records in the reload trace which bars a chart was given and where its window went.
#pragma once

#include <cstddef>

namespace morvane {

class ChartCanvas;

void trace_new_series(const ChartCanvas& canvas, std::size_t input_count);

// Writes the window at the start and at the end of a scope.
class [[nodiscard]] RenderTrace {
public:
    enum class View { Reset, Kept };

    RenderTrace(const ChartCanvas& canvas, View view);
    RenderTrace(const RenderTrace&) = delete;
    RenderTrace& operator=(const RenderTrace&) = delete;
    ~RenderTrace();

private:
    void _write(const char* event, const char* window_key) const;

    const ChartCanvas& _canvas;
    View _view;
};

} // namespace morvane
