/*
 * Writes the same nested fields to two trace logs under a temporary home, as the environment
 * variables are switched on one after the other, and checks which files appear and how secret
 * values inside them are hidden.
 */
#include "trading/model/trade_traces.h"

#include "base/core/files.h"
#include "base/core/json.h"
#include "base/core/trace.h"
#include "support/sandbox.h"
#include "support/testing.h"

#include <QFile>

namespace morvane {
namespace {

TEST(TradeTracesTest, AreOptInAndKeepSecretsOutAtEveryDepth) {
    const QTemporaryDir home;
    const ScopedEnvironment home_variable("HOME", home.path().toUtf8());
    const QString magic = diagnosis_file("magic_command_trace.log");
    const QString partial = diagnosis_file("broker_partial_close_trace.jsonl");
    const Json fields = {{"lot", 1},
                         {"reply", {{" Session_Token", "a"}, {"broker_password_blob", "b"}}}};
    const auto write_both = [&] {
        magic_trace_log("sent", fields);
        broker_partial_trace("sent", fields);
    };

    write_both();
    EXPECT_FALSE(QFile::exists(magic));
    // This switch alone opens the magic trace; the partial-close trace still waits for its own
    // variable.
    const ScopedEnvironment traces("MORVANE_ENABLE_DIAGNOSTIC_TRACES", "yes");
    write_both();
    EXPECT_FALSE(QFile::exists(partial));
    // Here secret keys are dropped with their values, leaving reply empty, whereas the partial
    // trace below keeps the keys and masks the values.
    EXPECT_TRUE(read_file(magic)->endsWith("\"lot\":1,\"reply\":{}}\n"));

    const ScopedEnvironment partial_trace("MORVANE_BROKER_PARTIAL_TRACE", "on");
    write_both();
    EXPECT_TRUE(read_file(partial)->contains(
        R"("reply":{" Session_Token":"***","broker_password_blob":"***"},"stage":"sent")"));
}

} // namespace
} // namespace morvane
