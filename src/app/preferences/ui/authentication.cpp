/*
 * Runs the token dialog and, if the token changed, replaces this process with a new one started
 * with the same arguments.
 */
#include "app/preferences/ui/authentication.h"

#include "data/auth/ui/token_dialog.h"
#include "data/loading/loading_host.h"

#include <QCoreApplication>
#include <QProcess>

namespace morvane {

void open_authentication(StateRepository& state, Scheduler& scheduler, UserPrompts& prompts,
                         QWidget& window) {
    TokenDialog dialog(state, load_regions(), scheduler, TokenDialog::Context::Settings,
                       TokenDialog::Reveal::WithEyeToggle, &window);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Accepting the dialog without a change does not restart anything.
    if (accepted && dialog.result_value() && dialog.result_value()->changed) {
        // The first argument is the program's own path, which `startDetached` supplies itself;
        // passing it on would add a stray argument at each restart.
        restart_app(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1),
                    prompts, window);
    }
}

void restart_app(const QString& program, const QStringList& arguments, UserPrompts& prompts,
                 QWidget& window) {
    if (!QProcess::startDetached(program, arguments)) {
        prompts.warn("Restart", "Could not restart the app: startDetached() returned False");
        return;
    }
    window.close();
    QCoreApplication::quit();
}

} // namespace morvane
