/*
 * Checks the functions that turn a manifest's bytes and address into a decision about an update.
 * Versions are compared as three numbers, the manifest is read into an UpdateInfo with its
 * addresses resolved, and two gates settle which manifest addresses and version names are
 * accepted. The cases call the functions directly and share no state.
 */
#include "app/update/update_info.h"

#include "support/testing.h"

namespace morvane {
namespace {

TEST(VersionOrder, reads_three_digit_runs) {
    struct Row {
        const char* candidate;
        const char* current;
        bool newer;
    };
    for (const Row& row : std::initializer_list<Row>{
             {"0.3.10", "0.3.9", true},
             {"ver2.1", "2.0.9", true},
             {"1.2.3-beta", "1.2.3", false},
             {"1.2.3.9", "1.2.3", false},
             {"1.x.5", "1.0.4", true},
             {"", "0.0.0", false},
             {"99999999999999999999999.0", "18446744073709551614", true},
         }) {
        EXPECT_EQ(is_newer_version(row.candidate, row.current), row.newer)
            << row.candidate << " against " << row.current;
    }
    // The x keeps its place as a zero; skipping it would give 1, 5, 0.
    EXPECT_EQ(version_triple("1.x.5"), (VersionTriple{1, 0, 5}));
}

TEST(UpdateManifest, reads_values_leniently_and_resolves_urls) {
    const QUrl manifest("https://site.test/updates/latest.json");
    // A value of the wrong type does not fail the read: the number in notes becomes empty text and
    // 4.7 is cut to 4.
    const auto info = read_update_manifest(
        R"({"version": " 9.1.0 ", "url": "package.EXE", "sha256": "ABC", "notes": 0,
            "debug_count": 4.7, "history_url": "/h.json", "update_time": null})",
        manifest, "1.0.0");
    ASSERT_TRUE(succeeded(info));
    EXPECT_TRUE(info->available);
    EXPECT_EQ(info->latest_version, "9.1.0");
    EXPECT_EQ(info->package_url, "https://site.test/updates/package.EXE");
    EXPECT_EQ(info->kind, "exe");
    EXPECT_EQ(info->sha256, "abc");
    EXPECT_EQ(info->notes, "");
    EXPECT_EQ(info->debug_count, 4);
    EXPECT_EQ(info->history_url, "https://site.test/h.json");

    // Without an address there is nothing to download, so even a newer version is not offered.
    const auto no_url =
        read_update_manifest(R"({"version": "9.0.0", "url": false})", manifest, "1");
    EXPECT_FALSE(no_url->available);
    const auto no_version = read_update_manifest(R"({"url": "p.zip"})", manifest, "1.0.0");
    EXPECT_EQ(no_version->latest_version, "1.0.0");
    EXPECT_FALSE(no_version->available);
    // Bytes that are not UTF-8 are left out, rather than becoming part of the version's file names.
    const auto mangled = read_update_manifest("{\"version\": \"9.\xff"
                                              "2.0\"}",
                                              manifest, "1");
    EXPECT_EQ(mangled->latest_version, "9.2.0");
    // Valid JSON, but not an object.
    EXPECT_EQ(read_update_manifest("[1]", manifest, "1").error().message, "Invalid manifest");
    EXPECT_FALSE(read_update_manifest("{", manifest, "1"));
}

TEST(UpdateManifest, is_trusted_only_over_https_or_loopback) {
    EXPECT_TRUE(is_trusted_manifest_url(QUrl("https://site.test/u.json")));
    EXPECT_TRUE(is_trusted_manifest_url(QUrl("http://127.0.0.1:9/u.json")));
    EXPECT_TRUE(is_trusted_manifest_url(QUrl("http://localhost/u.json")));
    EXPECT_FALSE(is_trusted_manifest_url(QUrl("http://site.test/u.json")));
    EXPECT_FALSE(is_trusted_manifest_url(QUrl("file:///u.json")));
}

TEST(UpdateVersion, must_be_a_plain_file_name) {
    // The version becomes a folder name below updates/stage, so separators and dot names are
    // refused.
    for (const char* bad : {"", ".", "..", "9.9.9/../../..", "a\\b", "1\n2"})
        EXPECT_FALSE(is_plain_version_name(bad)) << bad;
    EXPECT_TRUE(is_plain_version_name("1.2.3-beta"));
}

} // namespace
} // namespace morvane
