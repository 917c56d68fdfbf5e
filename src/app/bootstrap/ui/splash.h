// The small frameless window that shows what the start is waiting for.
#pragma once

#include <QWidget>

class QLabel;

namespace morvane {

class Splash : public QWidget {
    Q_OBJECT

public:
    Splash();

    void show_status(const QString& status);

private:
    QLabel* _status;
};

} // namespace morvane
