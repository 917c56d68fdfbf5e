// The window's plain-text message boxes.
#pragma once

#include "data/loading/loading_host.h"

class QWidget;

namespace morvane {

class MessageBoxes final : public UserPrompts {
public:
    explicit MessageBoxes(QWidget& window) : _window(window) {}

    bool confirm(const QString& title, const QString& text) override;
    void warn(const QString& title, const QString& text) override;
    void inform(const QString& title, const QString& text) override;

    // For a failure that stops what the trader asked for.
    void critical(const QString& title, const QString& text);
    void show_about();

private:
    QWidget& _window;
};

} // namespace morvane
