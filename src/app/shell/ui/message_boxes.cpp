#include "app/shell/ui/message_boxes.h"

#include "app/shell/ui/main_window.h"
#include "base/core/trace.h"
#include "base/platform/app_info.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace morvane {
namespace {

constexpr char ABOUT_NOTICE[] =
    "Built with Qt, SQLite, SQLiteCpp, JSON for Modern C++, {fmt}, libsodium, QtKeychain and zlib, "
    "each under its own open-source licence. Morvane is developed independently of their "
    "authors.\n\n"
    "All market data shown comes from your configured data sources and server.";

int run_box(MainWindow& window, QMessageBox::Icon icon, const QString& title, const QString& text,
            QMessageBox::StandardButtons buttons = QMessageBox::Ok) {
    if (window.is_closing()) {
        // Nobody sees the window any more; a failure is kept where the program keeps failures.
        if (icon == QMessageBox::Warning || icon == QMessageBox::Critical)
            trace_failure(title, {text});
        return QMessageBox::NoButton;
    }
    // A dialog's question belongs over that dialog. On the heap and held by a guard: that dialog
    // may close and be deleted while the box's own loop runs, and take the box with it.
    QWidget* dialog = QApplication::activeModalWidget();
    QPointer<QMessageBox> box =
        new QMessageBox(icon, title, text, buttons, dialog ? dialog : &window);
    box->setTextFormat(Qt::PlainText);
    if (buttons.testFlag(QMessageBox::No))
        box->setDefaultButton(QMessageBox::No);
    const int answer = box->exec();
    if (!box)
        return QMessageBox::NoButton;
    delete box;
    return answer;
}

} // namespace

bool MessageBoxes::confirm(const QString& title, const QString& text) {
    const auto buttons = QMessageBox::Yes | QMessageBox::No;
    return run_box(_window, QMessageBox::Question, title, text, buttons) == QMessageBox::Yes;
}

void MessageBoxes::warn(const QString& title, const QString& text) {
    run_box(_window, QMessageBox::Warning, title, text);
}

void MessageBoxes::critical(const QString& title, const QString& text) {
    run_box(_window, QMessageBox::Critical, title, text);
}

void MessageBoxes::inform(const QString& title, const QString& text) {
    run_box(_window, QMessageBox::Information, title, text);
}

void MessageBoxes::show_about() {
    inform("About", APP_NAME + "\n\n" + ABOUT_NOTICE);
}

} // namespace morvane
