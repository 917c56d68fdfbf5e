/*
 * Follows diagnostic records from the switches that allow them, through the masking of secrets, to
 * the line in the file. The environment is changed only within a scope, so no switch leaks into
 * the next test.
 */
#include "base/core/files.h"
#include "base/core/guarded_call.h"
#include "base/core/json.h"
#include "base/core/trace.h"
#include "support/sandbox.h"
#include "support/testing.h"

#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

namespace morvane {
namespace {

TEST(Trace, WritesOnlyWhileBothSwitchesAreOn) {
    const QTemporaryDir folder;
    const QString path = folder.filePath("new/trace.log");
    const Trace trace(path, {"MORVANE_OWN_SWITCH"});
    {
        const ScopedEnvironment own("MORVANE_OWN_SWITCH", "1");
        trace.write({{"n", 1}});
    }
    // Blanks and capitals around a switch's value do not matter.
    const ScopedEnvironment all("MORVANE_ENABLE_DIAGNOSTIC_TRACES", " Yes ");
    trace.write({{"n", 2}});
    EXPECT_FALSE(QFile::exists(path));

    const ScopedEnvironment own("MORVANE_OWN_SWITCH", "ON");
    trace.write({{"n", 3}, {"token", "abc"}});
    // Only the third record is there, since the first two each met one switch that was off.
    EXPECT_EQ(read_file(path).value_or(""), "{\"n\":3,\"token\":\"***\"}\n");
}

TEST(Trace, SecretsAreFoundAtEveryDepth) {
    const Json record = *parse_json(
        R"({" Token ":1,"rows":[{"broker_password_blob":2,"login":3}],"h":{"X-User-Token":4}})");
    // Key names are matched without regard to case or blanks, and also when the secret word is
    // only part of the name.
    EXPECT_EQ(json_text(without_secrets(record, SecretFields::Dropped)),
              R"({"rows":[{"login":3}],"h":{}})");
}

TEST(GuardedCall, TracesWhatItCatches) {
    const ScopedEnvironment all("MORVANE_ENABLE_DIAGNOSTIC_TRACES", "1");
    const auto result = guarded_call("open dialog", [] { throw std::runtime_error("no room"); });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "no room");
    EXPECT_TRUE(read_file(diagnosis_file("failures.log"))
                    .value_or("")
                    .contains(R"("event":"open dialog","error":"no room")"));
}

} // namespace
} // namespace morvane
