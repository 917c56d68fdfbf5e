// Finds a control inside the widget under test. A missing one ends the test.
#pragma once

#include <QWidget>
#include <stdexcept>

namespace morvane {

template <class Widget>
Widget& child(const QWidget& parent, const QString& object_name = {}) {
    if (auto* widget = parent.findChild<Widget*>(object_name))
        return *widget;
    throw std::runtime_error("no widget named " + object_name.toStdString());
}

} // namespace morvane
