// The start sequence of Morvane.
#include "app/bootstrap/foundation.h"
#include "app/bootstrap/ui/sign_in.h"
#include "app/bootstrap/ui/start_failure.h"
#include "app/shell/ui/main_window.h"
#include "app/shell/ui/workstation.h"
#include "app/update/update_runner.h"
#include "base/core/trace.h"
#include "base/platform/app_info.h"
#include "base/platform/desktop_keyring.h"
#include "base/platform/installed_version.h"
#include "base/theming/icons.h"
#include "base/theming/theme_tokens.h"
#include "base/theming/ui/apply_theme.h"
#include "data/settings/settings_file.h"
#include "data/storage/candle_store.h"

#include <QApplication>

namespace morvane {
namespace {

void set_up(QApplication& application) {
    QApplication::setApplicationName(APP_NAME);
    QApplication::setApplicationVersion(get_current_version());
    QApplication::setWindowIcon(tinted_icon("morvane", tokens_for(ThemeMode::Dark).accent));
    apply_theme(application, stored_theme_mode());
}

int run(Foundation& foundation) {
    DesktopKeyring keyring;
    foundation.unlock_secrets(keyring);

    CandleStore& store = *foundation.store();
    succeeded_or_traced("seed the default symbols", store.symbols().seed_default_symbols());

    const auto site = sign_in(store.state(), load_regions(), foundation.scheduler());
    if (!site)
        return std::to_underlying(site.error());

    Workstation workstation({.clock = foundation.clock(),
                             .scheduler = foundation.scheduler(),
                             .store = foundation.store(),
                             .site = *site,
                             .profile = foundation.runtime_profile()});
    workstation.window().showMaximized();
    foundation.boot_guard().clear_when_settled();
    return QApplication::exec();
}

} // namespace
} // namespace morvane

int main(int argc, char** argv) {
    using namespace morvane;

    // The swap after an update runs before anything else, and without a display.
    if (argc > 1 && std::string_view(argv[1]) == "--apply-update") {
        QStringList arguments;
        for (int i = 1; i < argc; ++i)
            arguments.append(QString::fromLocal8Bit(argv[i]));
        return run_from_cli(arguments);
    }

    const auto foundation = Foundation::open();
    QApplication application(argc, argv);
    set_up(application);
    if (!foundation) {
        show_start_failure("Storage Error",
                           "Morvane cannot open its data. Nothing has been deleted.\n\n" +
                               foundation.error().message);
        return std::to_underlying(StartExit::NoStorage);
    }
    return run(**foundation);
}
