/*
 * Installs a process-wide Qt message handler that turns warnings and critical messages into test
 * failures, unless they contain one of the allowed texts.
 */
#include "support/qt_warnings.h"

#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>

namespace morvane {
namespace {

// Guards the list, since Qt calls the handler on whichever thread logs the message.
std::mutex allowed_mutex;
// The offscreen platform warns about every window manager feature that it lacks.
QStringList allowed_texts = {"This plugin does not support"};

bool is_allowed(const QString& message) {
    const std::lock_guard lock(allowed_mutex);
    return std::ranges::any_of(allowed_texts,
                               [&](const QString& text) { return message.contains(text); });
}

void handle_message(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Fatal messages are just printed, because Qt ends the process once the handler returns.
    if (type == QtDebugMsg || type == QtInfoMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
    else if (!is_allowed(message))
        ADD_FAILURE() << "Unexpected Qt warning: " << message.toStdString();
}

} // namespace

void fail_tests_on_qt_warnings() {
    qInstallMessageHandler(handle_message);
}

AllowedQtWarning::AllowedQtWarning(QString text) : _text(std::move(text)) {
    const std::lock_guard lock(allowed_mutex);
    allowed_texts.append(_text);
}

AllowedQtWarning::~AllowedQtWarning() {
    const std::lock_guard lock(allowed_mutex);
    // Removes a single copy, so when two live objects allow the same text, it stays allowed until
    // both are gone.
    allowed_texts.removeOne(_text);
}

} // namespace morvane
