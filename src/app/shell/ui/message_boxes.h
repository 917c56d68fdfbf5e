// The window's plain-text message boxes.
#pragma once

#include "data/loading/loading_host.h"

namespace morvane {

class MainWindow;

// Once the window has begun to close, they ask nothing: work that answers later, while the objects
// behind the hidden window stop, would put its question over no window, in an event loop of its own
// inside the shutdown's turns. A question then counts as answered No.
class MessageBoxes final : public UserPrompts {
public:
    explicit MessageBoxes(MainWindow& window) : _window(window) {}

    bool confirm(const QString& title, const QString& text) override;
    void warn(const QString& title, const QString& text) override;
    void inform(const QString& title, const QString& text) override;

    // For a failure that stops what the trader asked for.
    void critical(const QString& title, const QString& text);
    void show_about();

private:
    MainWindow& _window;
};

} // namespace morvane
