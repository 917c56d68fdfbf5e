// The updater end to end: the real manager against the stand-in, and the real swap in a process of
// its own, over a temporary home and install folder.
#include "update_fixture.h"

#include "app/update/update_failure_notice.h"
#include "app/update/update_runner.h"
#include "support/full_disk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>

namespace morvane {
namespace {

// None of the packages names keep.txt, so it must outlast every swap. lib/old.txt shows whether a
// folder is merged or replaced.
const Tree OLD_INSTALL{
    {"app.txt", "old app"}, {"lib/", {}}, {"lib/old.txt", "old lib"}, {"keep.txt", "kept"}};

// Picks the checks a row goes through. NotDownloaded ends after the download, while the other
// three go on to a swap in a process of its own.
enum class Outcome {
    Installed,     // The new tree is in place and the program was started again from it.
    NotDownloaded, // The download failed: nothing staged, nothing swapped.
    SwapFailed,    // Staged, but the swap failed and put everything back.
    NeverExited,   // Staged, but the old program never exited: nothing touched, nothing started.
};

// One row of the table. arrange runs once the install and data folders are written, but before
// requests are recorded and the folders are read for comparison.
struct SwapCase {
    const char* name;
    std::function<void(UpdateScene&)> arrange;
    Outcome outcome;
    // Left empty where the text is not pinned; the row then only requires that the download fails.
    QString failure = {};
    // What the install folder and the data folder hold afterwards, besides what was there.
    Tree installed = {};
    // Laid over the data folder as it was, so a row lists only the files it adds or changes.
    Tree data_files = {};
};

// Publishes the members as a zip on the scene's own site. A package already set in update is
// overwritten, while its other fields, such as sha256 or announce_length, are passed on as the row
// gave them.
void publish_zip(UpdateScene& scene, const std::vector<ZipMember>& members,
                 standin::PublishedUpdate update = {}) {
    update.version = update.version.isEmpty() ? "9.0.0" : update.version;
    update.package = make_zip(members);
    scene.site().updates().publish(update);
}

// Brings a lib folder without old.txt, and one member with its execute bits set, so that both the
// replacing of folders and the file modes can be seen after the swap.
const std::vector<ZipMember> NEW_TREE{
    {"app.txt", "new app"}, {"lib/new.txt", "new lib"}, {"bin/tool", "#!/bin/sh\n", 0100755}};

// A folder at the top of the package replaces the installed folder of that name whole: once a
// package brings lib/, lib/old.txt is gone. Files and folders the package does not name stay. The
// data folder is merged file by file instead.
std::vector<SwapCase> swap_cases() {
    return {
        {"plain_tree",
         [](UpdateScene& s) { publish_zip(s, NEW_TREE); },
         Outcome::Installed,
         {},
         {{"app.txt", "new app"},
          {"lib/", {}},
          {"lib/new.txt", "new lib"},
          {"bin/", {}},
          {"bin/tool", "#!/bin/sh\n"},
          {"keep.txt", "kept"},
          {"morvane", {}}}},
        {"lone_top_folder_without_length",
         [](UpdateScene& s) {
             // The single folder around everything is stripped, so top/app.txt is installed as
             // app.txt.
             publish_zip(s, {{"top/app.txt", "new app"}, {"top/lib/new.txt", "new lib"}},
                         {.announce_length = false});
         },
         Outcome::Installed,
         {},
         {{"app.txt", "new app"},
          {"lib/", {}},
          {"lib/new.txt", "new lib"},
          {"keep.txt", "kept"},
          {"morvane", {}}}},
        {"exe_and_data_folders",
         [](UpdateScene& s) {
             // Once the lone pkg folder is looked through, exe_folder goes to the install folder
             // and data_folder to the data folder. What lies beside those two, here readme.txt, is
             // copied nowhere.
             publish_zip(s, {{"pkg/exe_folder/app.txt", "new app"},
                             {"pkg/data_folder/sounds/ding.wav", "ding"},
                             {"pkg/readme.txt", "not copied"}});
         },
         Outcome::Installed,
         {},
         {{"app.txt", "new app"},
          {"lib/", {}},
          {"lib/old.txt", "old lib"},
          {"keep.txt", "kept"},
          {"morvane", {}}},
         {{"sounds/ding.wav", "ding"}}},
        {"data_folder_alone",
         [](UpdateScene& s) {
             // With no exe_folder the install folder keeps its old files, yet the update still
             // counts as installed and the program is started again. old.wav is overwritten, which
             // shows that the package wins over a file already there.
             publish_zip(s, {{"data_folder/sounds/ding.wav", "ding"},
                             {"data_folder/sounds/old.wav", "new sound"}});
         },
         Outcome::Installed,
         {},
         {{"app.txt", "old app"},
          {"lib/", {}},
          {"lib/old.txt", "old lib"},
          {"keep.txt", "kept"},
          {"morvane", {}}},
         {{"sounds/ding.wav", "ding"}, {"sounds/old.wav", "new sound"}}},
        {"members_that_climb_or_link",
         [](UpdateScene& s) {
             // Paths are cut down to what lies below the stage: ../../outside.txt becomes
             // outside.txt and /abs.txt becomes abs.txt. The member marked as a symbolic link by
             // mode 0120777 must come out as a plain file that holds the text /tmp.
             publish_zip(s, {{"../../outside.txt", "climbed"},
                             {"/abs.txt", "rooted"},
                             {"link", "/tmp", 0120777},
                             {"lib/setuid", "x", 0104755}});
         },
         Outcome::Installed,
         {},
         {{"app.txt", "old app"},
          {"lib/", {}},
          {"lib/setuid", "x"},
          {"keep.txt", "kept"},
          {"outside.txt", "climbed"},
          {"abs.txt", "rooted"},
          {"link", "/tmp"},
          {"morvane", {}}}},
        {"package_on_another_origin",
         [](UpdateScene& s) {
             // Made once and given to both sites, so that the manifest on one describes the very
             // bytes the other serves. Asking for elsewhere() here also starts it, which switches
             // on the token checks at the end of the test.
             const QByteArray package = make_zip(NEW_TREE);
             s.elsewhere().updates().publish({.version = "9.0.0", .package = package});
             s.site().updates().publish(
                 {.version = "9.0.0",
                  .package = package,
                  .url = s.elsewhere().base_url() + standin::UpdateSite::PACKAGE_PATH});
         },
         Outcome::Installed,
         {},
         {{"app.txt", "new app"},
          {"lib/", {}},
          {"lib/new.txt", "new lib"},
          {"bin/", {}},
          {"bin/tool", "#!/bin/sh\n"},
          {"keep.txt", "kept"},
          {"morvane", {}}}},
        {"wrong_digest",
         [](UpdateScene& s) { publish_zip(s, NEW_TREE, {.sha256 = QString(64, 'a')}); },
         Outcome::NotDownloaded, "SHA256 mismatch"},
        {"digest_not_hex",
         [](UpdateScene& s) { publish_zip(s, NEW_TREE, {.sha256 = "not-a-digest"}); },
         Outcome::NotDownloaded, "SHA256 mismatch"},
        {"no_digest", [](UpdateScene& s) { publish_zip(s, NEW_TREE, {.sha256 = ""}); },
         Outcome::NotDownloaded, "The update manifest names no SHA-256 digest."},
        {"version_that_climbs",
         [](UpdateScene& s) { publish_zip(s, NEW_TREE, {.version = "9.9.9/../../.."}); },
         Outcome::NotDownloaded, "Invalid update version"},
        {"cut_body",
         [](UpdateScene& s) {
             publish_zip(s, NEW_TREE);
             // The fault sits on the package's path alone, so the manifest still arrives and the
             // check succeeds before the download fails.
             s.site().faults().add(standin::UpdateSite::PACKAGE_PATH, standin::fault::CutBody{});
         },
         Outcome::NotDownloaded},
        {"stalled_package",
         [](UpdateScene& s) {
             publish_zip(s, NEW_TREE);
             // Ends through the short time-outs the test sets before it calls arrange.
             s.site().faults().add(standin::UpdateSite::PACKAGE_PATH, standin::fault::Stall{});
         },
         Outcome::NotDownloaded},
        {"package_missing",
         [](UpdateScene& s) {
             publish_zip(s, NEW_TREE);
             s.site().faults().add(standin::UpdateSite::PACKAGE_PATH, standin::fault::status(500));
         },
         Outcome::NotDownloaded, "HTTP 500 Internal Server Error"},
        {"no_zip",
         [](UpdateScene& s) {
             // Published directly, since publish_zip would wrap the bytes in a real archive.
             s.site().updates().publish({.version = "9.0.0", .package = "plain bytes"});
         },
         Outcome::NotDownloaded},
        {"copy_fails_midway",
         [](UpdateScene& s) {
             // The test adds a dangling link named m_broken to this stage. By name it falls
             // between lib and z.txt, so a copy in name order has already replaced files when it
             // fails, and there is something to put back.
             publish_zip(s, {{"app.txt", "new app"}, {"lib/new.txt", "new lib"}, {"z.txt", "z"}});
         },
         Outcome::SwapFailed},
        {"program_never_exits", [](UpdateScene& s) { publish_zip(s, NEW_TREE); },
         Outcome::NeverExited},
    };
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SwapCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const SwapCase& row, std::ostream* out) {
    *out << row.name;
}

class SwapTest : public testing::TestWithParam<SwapCase> {};

// Finds each expected path in the actual tree and then compares the sizes. As paths are unique in
// both maps, equal sizes leave no room for an extra file, so expected has to list the whole tree,
// folders included.
bool same_files(const Tree& actual, const Tree& expected) {
    for (const auto& [path, content] : expected) {
        const auto found = actual.find(path);
        // The file morvane is the program the target names; its presence counts, its content does
        // not.
        if (found == actual.end() || (path != "morvane" && found->second != content))
            return false;
    }
    return actual.size() == expected.size();
}

// The check itself writes the running version down.
Tree without_updates(Tree tree) {
    // The prefix takes out the updates folder together with everything below it. The tree is a
    // copy, so the caller's own stays whole.
    std::erase_if(tree, [](const auto& entry) {
        return entry.first.startsWith("updates") || entry.first == "installed_version.txt";
    });
    return tree;
}

// Takes one row through the check, the download and, where something was staged, the swap. The
// trees are read before the check, because the check already writes to the data folder, and they
// are compared again once the swap has ended.
TEST_P(SwapTest, installs_only_what_was_proved_and_whole) {
    const SwapCase& row = GetParam();
    UpdateScene scene;
    write_tree(scene.install(), OLD_INSTALL);
    // A neighbour of the install folder and the home that no update may touch; it is compared at
    // the end whatever the outcome.
    write_tree(scene.root() + "/outside", {{"precious.txt", "mine"}});
    write_tree(scene.data(), {{"settings.json", "{}"}, {"sounds/", {}}, {"sounds/old.wav", "old"}});
    scene.manager().set_timeouts(2s, 1s);
    row.arrange(scene);

    // Entries read path=token, so one that ends in the equals sign stands for a request that
    // carried no token.
    QStringList seen_tokens;
    QObject::connect(&scene.site().server(), &standin::Server::request_received,
                     [&](const standin::Request& request) {
                         seen_tokens.append(request.path + '=' + request.header("X-User-Token"));
                     });

    QByteArrayList tokens_elsewhere;
    // Asking for elsewhere() here would start a second site for every row, so only one that
    // arrange has already started is listened to.
    if (standin::StandIn* other = scene.elsewhere_if_started())
        QObject::connect(&other->server(), &standin::Server::request_received,
                         [&](const standin::Request& request) {
                             tokens_elsewhere.append(request.header("X-User-Token"));
                         });

    const Tree install_before = read_tree(scene.install());
    const Tree data_before = read_tree(scene.data());
    const Tree outside_before = read_tree(scene.root() + "/outside");

    const auto info = scene.check();
    ASSERT_TRUE(info);
    ASSERT_TRUE(info->available);
    const auto stage = scene.download(*info);
    const QString version = info->latest_version;

    if (row.outcome == Outcome::NotDownloaded) {
        ASSERT_FALSE(stage);
        // Some failures, such as a cut body, carry a text this table does not fix.
        if (!row.failure.isEmpty())
            EXPECT_EQ(stage.error().message, row.failure);
        // For version_that_climbs this path resolves only if a folder 9.9.9 exists to climb out
        // of, so it also shows that none was made.
        EXPECT_FALSE(QFileInfo::exists(scene.data() + "/updates/stage/" + version));
        EXPECT_EQ(read_tree(scene.install()), install_before);
        EXPECT_EQ(without_updates(read_tree(scene.data())), data_before);
    } else {
        ASSERT_TRUE(succeeded(stage));
        if (row.outcome == Outcome::SwapFailed) // An entry that cannot be read stops the copy.
            QFile::link("/nonexistent/target", *stage + "/m_broken");

        // Plays the running program whose exit the swap has to wait for. If an ASSERT leaves the
        // test early, QProcess's destructor kills it.
        QProcess old_program;
        // The swap's process inherits these variables, so they must be set before the update is
        // applied and stay set while it starts.
        ScopedEnvironment starts("MORVANE_TEST_STARTS", scene.starts_file().toUtf8());
        ScopedEnvironment attempts("MORVANE_TEST_ATTEMPTS", "2");
        ScopedEnvironment pause("MORVANE_TEST_PAUSE_MS", "10");
        // The short limit is for the program that never exits. The others get 20 seconds, far more
        // than the 0.3 their old program lives.
        ScopedEnvironment limit("MORVANE_TEST_WAIT_LIMIT_MS",
                                row.outcome == Outcome::NeverExited ? "500" : "20000");
        // At 0.3 seconds the old program is still likely to be alive when the swap begins, so the
        // waiting is exercised too; 30 seconds outlasts the 500 ms limit many times over.
        old_program.start("sleep", {row.outcome == Outcome::NeverExited ? "30" : "0.3"});
        ASSERT_TRUE(old_program.waitForStarted());
        // Set only after waitForStarted(), because processId() is 0 until the process runs.
        scene.manager().set_target(
            {scene.install(), scene.install() + "/morvane", old_program.processId()});
        const auto started = scene.manager().apply_update_and_restart(*stage, *info);
        ASSERT_TRUE(succeeded(started));
        EXPECT_TRUE(*started);

        // The swap runs in another process, so its log tells when it is over. The word restarting
        // covers both a finished and an undone swap; the other phrase is for a program that
        // outlived the limit.
        const auto ended = [&] {
            const QString log = scene.log_of(version);
            return log.contains("restarting") || log.contains("did not exit");
        };
        ASSERT_TRUE(wait_until(ended));
        // An undone swap starts the program again as well, from the old files, so NeverExited is
        // the one outcome without a start.
        const bool restarts = row.outcome != Outcome::NeverExited;
        if (restarts)
            ASSERT_TRUE(wait_until([&] { return !scene.starts().isEmpty(); }));
        // Not before the swap has ended: killing the old program earlier would count as its exit
        // and let the NeverExited row go ahead with the swap.
        old_program.kill();
        old_program.waitForFinished();
        EXPECT_EQ(scene.starts().size(), restarts ? 1 : 0);
        // value(0) is an empty string when nothing was started, so this also holds for
        // NeverExited.
        EXPECT_FALSE(scene.starts().value(0).contains("beside the old program"));

        const bool installed = row.outcome == Outcome::Installed;
        // The marker that take_update_failure_notice() reads. Both outcomes without an installed
        // update leave it, and both keep the stage, which a successful swap removes.
        const QString marker = scene.data() + "/updates/last_update_failed.txt";
        EXPECT_EQ(QFileInfo::exists(marker), !installed);
        EXPECT_EQ(QFileInfo::exists(*stage), !installed);
        QFile version_file(scene.data() + "/installed_version.txt");
        // The check has already written the running version to this file, so its being there
        // proves nothing; the content must be the new version.
        const bool recorded = version_file.open(QIODevice::ReadOnly) &&
                              version_file.readAll().trimmed() == version.toUtf8();
        EXPECT_EQ(recorded, installed);
        if (installed) {
            EXPECT_TRUE(same_files(read_tree(scene.install()), row.installed))
                << testing::PrintToString(read_tree(scene.install()).size());
            // The second half lets rows without the tool pass.
            EXPECT_TRUE(QFileInfo(scene.install() + "/bin/tool").isExecutable() ||
                        !row.installed.contains("bin/tool"));
            if (row.installed.contains("lib/setuid"))
                EXPECT_FALSE(QFileInfo(scene.install() + "/lib/setuid").permissions() & 04000);
            EXPECT_FALSE(QFileInfo(scene.install() + "/link").isSymLink());
            // The first word of the recorded line is the folder of the program that started, so
            // this shows it came from the install folder.
            EXPECT_EQ(scene.starts().value(0).section(' ', 0, 0), scene.install());
        } else {
            EXPECT_EQ(read_tree(scene.install()), install_before);
        }
        // ding.wav joins old.wav rather than replacing its folder. The entry for sounds/ is there
        // from before, so rows need not list it.
        Tree data_expected = data_before;
        if (installed)
            for (const auto& [path, content] : row.data_files)
                data_expected[path] = content;
        EXPECT_EQ(without_updates(read_tree(scene.data())), without_updates(data_expected));
    }
    EXPECT_EQ(read_tree(scene.root() + "/outside"), outside_before);
    const Tree root = read_tree(scene.root());
    // Looks over the whole root for strays: a file abs.txt or a folder lib/ written beside the
    // install folder would fail the row.
    EXPECT_TRUE(std::ranges::all_of(root, [](const auto& entry) {
        const QString& path = entry.first;
        return path.startsWith("home/") || path == "home/" || path.startsWith("install") ||
               path.startsWith("outside") || path == "starts.txt";
    }));
    // Also true of an empty list, which is why the next check requires that the second site was
    // asked at all.
    EXPECT_TRUE(std::ranges::all_of(tokens_elsewhere, &QByteArray::isEmpty));
    if (scene.elsewhere_if_started())
        EXPECT_FALSE(tokens_elsewhere.isEmpty()); // The package did come from there.
    for (const QString& seen : seen_tokens) {
        // The site serves both, so the token may go to both; it never goes elsewhere.
        EXPECT_TRUE(seen.endsWith('=' + scene.site().token()) || seen.endsWith('='));
    }
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, SwapTest, testing::ValuesIn(swap_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Lets the manifest on one site point to a package on another and compares the tokens each site
// received as exact lists.
TEST(UpdateOrigin, token_goes_only_to_the_manifest_origin) {
    UpdateScene scene;
    standin::StandIn elsewhere;
    ASSERT_TRUE(elsewhere.start());
    // One package for both: a ZIP holds the time it was made, so two makings can differ.
    const QByteArray package = make_zip(NEW_TREE);
    elsewhere.updates().publish({.version = "9.0.0", .package = package});
    QByteArrayList tokens_elsewhere;
    QObject::connect(&elsewhere.server(), &standin::Server::request_received,
                     [&](const standin::Request& request) {
                         tokens_elsewhere.append(request.header("X-User-Token"));
                     });
    QByteArrayList tokens_at_site;
    QObject::connect(&scene.site().server(), &standin::Server::request_received,
                     [&](const standin::Request& request) {
                         tokens_at_site.append(request.header("X-User-Token"));
                     });
    scene.site().updates().publish(
        {.version = "9.0.0",
         .package = package,
         .url = elsewhere.base_url() + standin::UpdateSite::PACKAGE_PATH});

    const auto info = scene.check();
    ASSERT_TRUE(info);
    EXPECT_TRUE(succeeded(scene.download(*info)));
    // Exact lists fix the number of requests too: one for the manifest with the token, and one for
    // the package whose header is empty.
    EXPECT_EQ(tokens_at_site, QByteArrayList{scene.site().token().toUtf8()});
    EXPECT_EQ(tokens_elsewhere, QByteArrayList{QByteArray()});
}

TEST(UpdateManifest, over_plain_http_is_refused_before_anything_is_asked) {
    UpdateScene scene;
    QStringList asked;
    QObject::connect(&scene.site().server(), &standin::Server::request_received,
                     [&](const standin::Request& request) { asked.append(request.path); });
    // Names under .invalid never resolve, so a refusal that came only after a connection was tried
    // would show a different error.
    scene.manager().set_manifest_url("http://updates.invalid/updates/latest.json");
    QSignalSpy failed(&scene.manager(), &UpdateManager::failed);
    scene.manager().check();
    ASSERT_TRUE(wait_until([&] { return !failed.isEmpty(); }));
    EXPECT_EQ(failed.first().first().toString(), "Update manifest is not served over HTTPS");

    // The package itself may come over plain http; its digest is what the manifest vouches for.
    const UpdateInfo info{.available = true,
                          .latest_version = "9.0.0",
                          .package_url =
                              scene.site().base_url() + standin::UpdateSite::PACKAGE_PATH,
                          .sha256 = QString(64, 'a')};
    EXPECT_EQ(scene.download(info).error().message, "Update manifest is not served over HTTPS");
    EXPECT_TRUE(asked.isEmpty());
    // Neither refusal got as far as creating the folder for downloads.
    EXPECT_FALSE(QFileInfo::exists(scene.data() + "/updates"));
}

TEST(UpdateManager, runs_one_worker_at_a_time_and_keeps_one_that_outlives_its_shutdown) {
    UpdateScene scene;
    scene.manager().shutdown(); // Nothing to wait for.
    // Holds the first check open, so that the calls below meet a busy manager.
    scene.site().faults().add("/updates/latest.json", standin::fault::Stall{});
    scene.manager().set_timeouts(800ms, 1s);
    QSignalSpy status(&scene.manager(), &UpdateManager::status);
    QSignalSpy failed(&scene.manager(), &UpdateManager::failed);
    scene.manager().check();
    scene.manager().check();
    scene.manager().download_and_stage({.latest_version = "9.0.0", .package_url = "http://x/p"});
    // Interrupted, but not waited for: it is kept, and reports as it ends.
    scene.manager().shutdown(0ms);
    EXPECT_TRUE(scene.manager().is_busy());
    scene.manager().check();

    ASSERT_TRUE(wait_until([&] { return !failed.isEmpty(); }));
    // Four calls asked for work, but one status and one failure came back: the other three were
    // dropped, neither queued nor reported as errors.
    EXPECT_EQ(status.size(), 1);
    EXPECT_EQ(failed.size(), 1);
    EXPECT_FALSE(scene.manager().is_busy());
    scene.site().faults().clear();
    EXPECT_TRUE(scene.check()); // Idle again, so the next check runs.
}

// Closing the dialog while the site holds the request must not keep the window waiting for the
// request's time-out.
TEST(UpdateManager, a_shutdown_interrupts_the_request_under_way_and_hears_no_more_of_it) {
    // Runs once with the manifest held back and once with the package.
    for (const char* path : {"/updates/latest.json", standin::UpdateSite::PACKAGE_PATH}) {
        UpdateScene scene;
        publish_zip(scene, {{"app.txt", "new"}});
        scene.site().faults().add(path, standin::fault::Stall{});
        // Far longer than the limit checked below, so a quick shutdown cannot be due to a request
        // that timed out.
        scene.manager().set_timeouts(30s, 30s);
        QSignalSpy failed(&scene.manager(), &UpdateManager::failed);
        QSignalSpy status(&scene.manager(), &UpdateManager::status);
        if (QString(path).endsWith(".json")) {
            scene.manager().check();
        } else {
            const std::optional<UpdateInfo> info = scene.check();
            ASSERT_TRUE(info && info->available);
            // Drops what the check reported, so the wait below sees only the download's own
            // status.
            status.clear();
            scene.manager().download_and_stage(*info);
            // Waits for the download to be under way; a shutdown before that would not test the
            // interruption of a package request.
            ASSERT_TRUE(wait_until([&] {
                return !status.isEmpty() && status.back().front() == "Downloading update...";
            }));
        }
        QElapsedTimer waited;
        waited.start();
        scene.manager().shutdown(6500ms);
        // Well under the 6500 ms the shutdown was allowed, so the worker was interrupted and not
        // just waited for until the limit ran out.
        EXPECT_LT(waited.elapsed(), 3000) << path;
        EXPECT_FALSE(scene.manager().is_busy()) << path;
        // A failure still queued from the worker would be delivered now, so events are given time
        // to run before the spy is read.
        QCoreApplication::processEvents();
        QTest::qWait(50);
        EXPECT_TRUE(failed.isEmpty()) << path;
    }
}

TEST(UpdateDownload, reports_progress_per_chunk_with_or_without_a_size) {
    for (const bool announce_length : {true, false}) {
        UpdateScene scene;
        QByteArray noise(700 * 1024, Qt::Uninitialized); // Random, so that it does not shrink.
        // The fixed seed gives the same bytes on each run. fillRange counts 32-bit words, hence
        // the division by 4.
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        publish_zip(scene, {{"noise.bin", noise}}, {.announce_length = announce_length});
        const auto info = scene.check();
        ASSERT_TRUE(info);
        QSignalSpy progress(&scene.manager(), &UpdateManager::progress);
        ASSERT_TRUE(succeeded(scene.download(*info)));
        const qint64 size = QFileInfo(scene.data() + "/updates/package-9.0.0.zip").size();
        // The noise alone is 716800 bytes: two full chunks of 262144 and a rest, so at least three
        // reports.
        ASSERT_GE(progress.size(), 3);
        for (qsizetype i = 0; i < progress.size(); ++i) {
            const qint64 received = progress[i][0].toLongLong();
            // Reports carry the running total: 262144, then 524288, and the last one is capped at
            // the size of the package file.
            EXPECT_EQ(received, std::min<qint64>((i + 1) * 256 * 1024, size));
            // A total of 0 stands for a length the server did not announce.
            EXPECT_EQ(progress[i][1].toLongLong(), announce_length ? size : 0);
        }
    }
}

// Both packages are published as 9.0.0 and so share one stage folder; gone.txt would survive there
// if the second were merely unpacked over the first.
TEST(UpdateDownload, staging_a_version_again_replaces_its_earlier_stage_whole) {
    UpdateScene scene;
    publish_zip(scene, {{"app.txt", "first"}, {"gone.txt", "only in the first"}});
    auto info = scene.check();
    ASSERT_TRUE(info);
    ASSERT_TRUE(succeeded(scene.download(*info)));
    publish_zip(scene, {{"app.txt", "second"}});
    info = scene.check();
    ASSERT_TRUE(info);
    const auto stage = scene.download(*info);
    ASSERT_TRUE(succeeded(stage));
    EXPECT_EQ(read_tree(*stage), (Tree{{"app.txt", "second"}}));
}

TEST(UpdateDownload, a_full_disk_stages_nothing) {
    UpdateScene scene;
    std::vector<ZipMember> large{{"big.bin", QByteArray(3 * 1024 * 1024, 'x')}};
    QByteArray random(2 * 1024 * 1024, Qt::Uninitialized);
    // Computed from the index, so each run packs the same content.
    for (qsizetype i = 0; i < random.size(); ++i)
        random[i] = static_cast<char>((i * 7919) ^ (i >> 3));
    large.push_back({"noise.bin", random});
    publish_zip(scene, large);
    const auto info = scene.check();
    ASSERT_TRUE(info);
    // Declared outside the block because it is read after the disk limit is lifted; the failure is
    // only a starting value.
    Result<QString> stage = fail("not run");
    {
        // Set up after the check, so only the download meets the limit. Either member, at 3 and 2
        // MiB, is larger than the 512 KiB allowed once unpacked.
        const FullDisk full(512 * 1024);
        stage = scene.download(*info);
    }
    EXPECT_FALSE(stage);
    EXPECT_FALSE(QFileInfo::exists(scene.data() + "/updates/stage/9.0.0"));
}

TEST(UpdateApply, refuses_what_cannot_be_applied_here) {
    UpdateScene scene;
    // kind is not set here, so the type has to come from the address, in capitals too.
    UpdateInfo exe{.latest_version = "9.0.0", .package_url = "https://x/p.EXE"};
    EXPECT_EQ(scene.manager().apply_update_and_restart(scene.data(), exe).error().message,
              "EXE update is only supported on Windows");
    // The folder does not exist, so the attempt must end with this message and not with a swap
    // under way.
    scene.manager().set_target({scene.root() + "/missing", scene.root() + "/missing/m", 0});
    UpdateInfo zip{.latest_version = "9.0.0", .package_url = "https://x/p.zip"};
    EXPECT_EQ(scene.manager().apply_update_and_restart(scene.data(), zip).error().message,
              "Cannot write to install folder: " + scene.root() +
                  "/missing. Run the app as Administrator or reinstall to a per-user folder.");
}

TEST(UpdateRunner, needs_a_stage_and_an_install_folder) {
    UpdateScene scene;
    // The install folder is missing from the arguments, so the runner returns 2 before it leaves a
    // log or a marker.
    EXPECT_EQ(run_from_cli({"--apply-update", scene.data()}, {.data_folder = scene.data()}), 2);
    EXPECT_FALSE(QFileInfo::exists(scene.data() + "/updates"));
}

TEST(UpdateFailureNotice, shows_once_with_the_log_when_there_is_one) {
    UpdateScene scene;
    EXPECT_FALSE(take_update_failure_notice(scene.data()));
    // The space and line break after the path must be trimmed, or they would end up in the notice.
    write_tree(scene.data(), {{"updates/last_update_failed.txt", "/x/apply_update_1.log \n"}});
    EXPECT_EQ(take_update_failure_notice(scene.data()),
              "Update failed to apply (most likely permissions).\nLog: /x/apply_update_1.log\n"
              "Tip: If the app is installed under Program Files, run as Administrator or "
              "reinstall to a per-user folder.");
    // Taking the notice uses it up, so a second call finds none.
    EXPECT_FALSE(take_update_failure_notice(scene.data()));
    write_tree(scene.data(), {{"updates/last_update_failed.txt", ""}});
    // An empty marker still gives a notice, only without the log line.
    EXPECT_FALSE(take_update_failure_notice(scene.data())->contains("Log:"));
}

} // namespace
} // namespace morvane
