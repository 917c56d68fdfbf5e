/*
 * Opens the real server settings from their command and carries an accepted choice through: the
 * settings are saved to the state, then the quote lines are brought into step. Dialog and
 * follow-up run inside one guarded call, so a failure ends in a warning box. Cancelling returns
 * before anything is saved.
 */
#include "app/preferences/ui/settings/real_server_settings_dialog.h"
#include "app/shell/ui/message_boxes.h"
#include "app/shell/ui/services.h"
#include "app/shell/ui/wiring/wiring.h"
#include "base/core/guarded_call.h"

namespace morvane {

// Nothing applies a quote yet: that waits for the live trades of a broker account.
void wire_quote_lines(Services& s) {
    s.window.commands().bind(Command::RealServerSettings, [&s] {
        const Result<> opened = guarded_call("open the real server settings", [&s] {
            RealServerSettingsDialog dialog(load_real_server_settings(s.store->state()), &s.window);
            if (dialog.exec() != QDialog::Accepted)
                return;
            const RealServerSettings chosen = dialog.settings();
            if (!save_real_server_settings(s.store->state(), chosen))
                s.status.show_error("Failed to save settings.");
            // Reached after a failed save as well: the choice made in the dialog, not the stored
            // one, decides on the clear.
            if (!chosen.show_bid_line_instead_of_price_line)
                s.quote_lines.clear(false, false, true);
            s.quote_lines.refresh_from_cache();
        });
        if (!opened)
            MessageBoxes(s.window).warn("Real Server Settings",
                                        "Failed to open real server settings: " +
                                            opened.error().message);
    });
}

} // namespace morvane
