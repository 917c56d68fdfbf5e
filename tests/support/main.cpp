/*
 * Runs the tests on one application inside the sandbox, which must come first because Qt reads the
 * environment when the application is constructed.
 */
#include "support/qt_warnings.h"
#include "support/sandbox.h"

#include <QApplication>
#include <gmock/gmock.h>

int main(int argc, char** argv) {
    const morvane::Sandbox sandbox;
    testing::InitGoogleMock(&argc, argv);
    const QApplication application(argc, argv);
    QApplication::setStyle("Fusion");
    QApplication::setQuitOnLastWindowClosed(false);
    morvane::fail_tests_on_qt_warnings();

    const int status = RUN_ALL_TESTS();
    // Destroys objects still waiting on deleteLater() while the application exists.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
