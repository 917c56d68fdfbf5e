// Makes a Qt warning fail the running test, unless the test expects it.
#pragma once

#include <QString>

namespace morvane {

void fail_tests_on_qt_warnings();

// While it lives, warnings that contain the text are let through.
class AllowedQtWarning {
public:
    explicit AllowedQtWarning(QString text);
    AllowedQtWarning(const AllowedQtWarning&) = delete;
    AllowedQtWarning& operator=(const AllowedQtWarning&) = delete;
    ~AllowedQtWarning();

private:
    QString _text;
};

} // namespace morvane
