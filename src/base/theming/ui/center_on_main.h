// Places a dialog over the middle of the window that opens it.
#pragma once

class QWidget;

namespace morvane {

// `owner` is the main window or any widget in it.
void center_on_main(QWidget& dialog, const QWidget& owner);

} // namespace morvane
