// What every test file includes: GoogleTest, readable failures for our types, and waiting.
#pragma once

#include "base/core/result.h"
#include "base/core/time_units.h"

#include <QByteArray>
#include <QString>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << testing::PrintToString(bytes.toStdString());
}

namespace morvane {

inline void PrintTo(const Error& error, std::ostream* out) {
    *out << error.code.toStdString() << ' ' << error.message.toStdString();
}

// `ASSERT_TRUE(succeeded(result))` shows the error of a failed result.
template <class T>
testing::AssertionResult succeeded(const Result<T>& result) {
    if (result)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << testing::PrintToString(result.error());
}

// Runs the event loop until the condition holds. The limit only keeps a broken test from hanging.
template <class Condition>
[[nodiscard]] bool wait_until(Condition condition, Millis limit = 20s) {
    return QTest::qWaitFor([&] { return static_cast<bool>(condition()); },
                           static_cast<int>(limit.count()));
}

} // namespace morvane
