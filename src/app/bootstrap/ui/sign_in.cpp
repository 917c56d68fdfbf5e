#include "app/bootstrap/ui/sign_in.h"

#include "app/bootstrap/ui/splash.h"
#include "app/bootstrap/ui/start_failure.h"
#include "base/core/trace.h"
#include "base/core/workers.h"
#include "data/auth/credentials.h"
#include "data/auth/site_probe.h"
#include "data/auth/token_verification.h"
#include "data/auth/ui/token_dialog.h"

#include <QEventLoop>

namespace morvane {
namespace {

// Waits as a modal dialog does, so that the splash stays painted.
template <class Work>
auto await_worker(Work work) {
    std::invoke_result_t<Work, std::stop_token> answer = fail("The start was interrupted.");
    QEventLoop loop;
    Workers workers;
    workers.run(&loop, std::move(work), [&](auto result) {
        answer = std::move(result);
        loop.quit();
    });
    loop.exec();
    return answer;
}

VerifyResult verify_saved_token(StateRepository& state, const Site& site) {
    const auto token = read_desktop_token(state);
    if (!token)
        return fail("The saved token could not be read: " + token.error().message);
    return await_worker([site, token = *token](const std::stop_token& stop) {
        return verify_desktop_token(site, token, stop);
    });
}

std::expected<Site, StartExit> ask_for_token(StateRepository& state, const Regions& regions,
                                             Scheduler& scheduler, const Error& problem) {
    TokenDialog dialog(state, regions, scheduler, TokenDialog::Context::Startup,
                       TokenDialog::Reveal::Never);
    if (problem.code != TOKEN_MISSING)
        dialog.show_problem(problem.message);
    dialog.exec();
    if (!dialog.result_value())
        return std::unexpected(StartExit::Cancelled);
    return dialog.result_value()->site;
}

} // namespace

std::expected<Site, StartExit> sign_in(StateRepository& state, const Regions& regions,
                                       Scheduler& scheduler) {
    Splash splash;
    splash.show_status("Connecting...");
    const QStringList candidates = region_or_default(regions, get_region(state)).candidates;
    const auto site = await_worker(
        [candidates](const std::stop_token& stop) { return probe_candidates(candidates, stop); });
    if (!succeeded_or_traced("find the site", site)) {
        splash.hide();
        show_start_failure(
            "Connection Error",
            "Unable to connect to any server.\n\n"
            "Please check your internet connection or server settings and try again.");
        return std::unexpected(StartExit::NoServer);
    }

    splash.show_status("Signing in...");
    const VerifyResult verified = verify_saved_token(state, *site);
    splash.hide();
    if (verified)
        return *site;
    return ask_for_token(state, regions, scheduler, verified.error());
}

} // namespace morvane
