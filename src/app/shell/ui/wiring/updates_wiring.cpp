/*
 * Gives updates and support their place in the window: a badge on the Help menu, the update and
 * bug report dialogs, and the notice of a failed update. One signal of UpdateChecks drives the
 * badge and the action's text, another the check for public messages, whose banner ends in the
 * window's message bar. Both dialogs are built anew for each command and run inside a guarded
 * call, so a failure becomes a warning box.
 */
#include "app/shell/ui/message_boxes.h"
#include "app/shell/ui/public_message_bar.h"
#include "app/shell/ui/services.h"
#include "app/shell/ui/wiring/wiring.h"
#include "app/support/ui/bug_report_dialog.h"
#include "app/update/ui/update_dialog.h"
#include "app/update/update_failure_notice.h"
#include "base/core/files.h"
#include "base/core/guarded_call.h"
#include "data/auth/credentials.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

namespace morvane {
namespace {

// The dot sits on the corner of the "Help" title: the menu bar would show an icon in its place.
class MenuBadge : public QObject {
public:
    // Badge and dot are both children of the menu bar and are destroyed with it, which keeps the
    // references to the bar valid.
    MenuBadge(QMenuBar& bar, QMenu& menu, const QIcon& dot)
        : QObject(&bar), _bar(bar), _menu(menu), _dot(new QLabel(&bar)) {
        _dot->setPixmap(dot.pixmap(10, 10));
        _dot->setFixedSize(10, 10);
        // Clicks on the dot fall through to the menu title beneath it.
        _dot->setAttribute(Qt::WA_TransparentForMouseEvents);
        _dot->hide();
        bar.installEventFilter(this);
    }

    void set_visible(bool on) {
        _on = on;
        _place();
    }

protected:
    // These events can move or resize the title, so the dot is placed again. Returning false
    // leaves the event to the bar: the filter only watches.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &_bar &&
            (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest ||
             event->type() == QEvent::Show || event->type() == QEvent::FontChange))
            _place();
        return false;
    }

private:
    void _place() {
        const QRect item = _bar.actionGeometry(_menu.menuAction());
        // A title without a valid rectangle has no corner to sit on, so the dot hides even while
        // the badge is on. The wish stays in _on and counts again at the next placing.
        _dot->setVisible(_on && item.isValid());
        // With the title's right edge at 100 and a dot 10 wide, x is 93: the dot covers 93 to 102
        // and juts two pixels past the title.
        if (item.isValid())
            _dot->move(item.right() - _dot->width() + 3, item.top() + 1);
        _dot->raise();
    }

    QMenuBar& _bar;
    QMenu& _menu;
    QLabel* _dot;
    bool _on = false;
};

void open_update_dialog(Services& s) {
    MessageBoxes prompts(s.window);
    // Lives outside the guarded call, because it is read after the dialog is gone.
    bool swapping = false;
    const auto opened = guarded_call("open the update dialog", [&] {
        UpdateDialog dialog({.site_base = s.site.get_auth_base_url(),
                             .token = get_desktop_token(s.store->state()),
                             .data_folder = data_dir()},
                            prompts, s.workers, &s.window);
        QObject::connect(&dialog, &UpdateDialog::swap_started, &dialog, [&] {
            swapping = true;
            dialog.accept();
        });
        dialog.exec();
    });
    // A failure returns here, so the window stays open even if the swap had been announced.
    if (!opened) {
        prompts.warn("Update", "Unable to open update dialog:\n" + opened.error().message);
        return;
    }
    if (swapping) {
        // The swap waits for this process to end; the window closes in its usual order first.
        s.window.close();
        QApplication::quit();
    }
}

void show_update_failure_if_any(Services& s) {
    if (const auto notice = take_update_failure_notice(data_dir()))
        MessageBoxes(s.window).warn("Update", *notice);
}

void open_bug_report(Services& s) {
    MessageBoxes prompts(s.window);
    const auto opened = guarded_call("open the bug report", [&] {
        BugReportDialog dialog(s.site.get_auth_base_url(), get_desktop_token(s.store->state()),
                               prompts, s.workers, &s.window);
        dialog.exec();
    });
    if (!opened)
        prompts.warn("Bug Report", opened.error().message);
}

} // namespace

void wire_updates(Services& s) {
    QMenuBar* bar = s.window.menuBar();
    QAction* update = s.window.commands().action(Command::Update);
    auto* badge = new MenuBadge(*bar, *s.window.menus().help, s.update_checks.badge_icon());
    QObject::connect(&s.update_checks, &UpdateChecks::badge_changed, badge,
                     [badge, update](bool on) {
                         badge->set_visible(on);
                         update->setText(on ? "Update (NEW)" : "Update");
                     });
    QObject::connect(&s.update_checks, &UpdateChecks::public_messages_due, &s.public_messages,
                     &PublicMessagesCheck::check_public_messages);
    s.window.commands().bind(Command::Update, [&s] { open_update_dialog(s); });

    // Single shot: showing the window again does not look for the notice a second time.
    QObject::connect(
        &s.window, &MainWindow::shown, &s.window,
        [&s] {
            // Once the window is on screen, so that the notice has it behind.
            s.scheduler.after(500ms, &s.window, [&s] { show_update_failure_if_any(s); });
        },
        Qt::SingleShotConnection);
    // Both callbacks call stop, first without waiting and then with the time left, so stop has to
    // bear repeated calls.
    s.shutdown.add(ShutdownStage::Updates,
                   WaitingStep{.is_done = [&s] { return s.update_checks.stop(0ms); },
                               .end = [&s](Millis left) { s.update_checks.stop(left); },
                               .limit = UpdateChecks::SHUTDOWN_WAIT});
}

void wire_support(Services& s) {
    QObject::connect(&s.public_messages, &PublicMessagesCheck::banner_changed,
                     &s.window.public_message_bar(), &PublicMessageBar::show_message);
    s.window.commands().bind(Command::BugReport, [&s] { open_bug_report(s); });
}

} // namespace morvane
