// Counts how often each widget is restyled while it lives. Under the application's sheet each
// restyle matches the widget, and what it holds, against the whole sheet again.
#pragma once

#include <QApplication>
#include <QEvent>

#include <algorithm>
#include <map>

namespace morvane::test {

class Restyles final : public QObject {
public:
    Restyles() { qApp->installEventFilter(this); }
    ~Restyles() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::StyleChange)
            ++counts[watched];
        return false;
    }

    // The most times that any one was restyled.
    int most() const {
        int most = 0;
        for (const auto& [widget, count] : counts)
            most = std::max(most, count);
        return most;
    }

    std::map<const QObject*, int> counts;
};

} // namespace morvane::test
