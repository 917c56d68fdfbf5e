// Runs each harness on its seeds and on every input that once found a fault.

#include "harnesses.h"
#include "scratch_chart.h"
#include "support/testing.h"

#include <QDir>

namespace morvane::fuzz {
namespace {

class KeptInputs : public testing::TestWithParam<Harness> {};

TEST_P(KeptInputs, BreakNothing) {
    const QDir folder(QDir(MORVANE_FUZZ_INPUTS_DIR).filePath(GetParam().name));
    const QStringList names = folder.entryList(QDir::Files);
    ASSERT_FALSE(names.isEmpty());

    ScratchChart chart;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_NO_THROW(GetParam().run(file.readAll(), chart));
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, KeptInputs,
                         testing::ValuesIn(harnesses().begin(), harnesses().end()),
                         [](const auto& harness) { return harness.param.name; });

} // namespace
} // namespace morvane::fuzz
