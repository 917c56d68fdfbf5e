// Tells the user when a setting could not be stored, lest they take it for saved.
#pragma once

#include "base/core/result.h"
#include "base/core/status_messages.h"
#include "base/core/trace.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <utility>

namespace morvane {

inline void report_settings_save(StatusMessages& status, const Result<>& saved) {
    if (!succeeded_or_traced("save settings", saved))
        status.show_error("Failed to save settings.");
}

// For a save that a thread of the store's writes, which is told there how it went: hands that to
// `told` on the GUI thread, unless `context` has gone by then.
inline std::function<void(const Result<>&)>
told_on_gui_thread(QObject& context, std::function<void(const Result<>&)> told) {
    return [context = QPointer(&context), told = std::move(told)](const Result<>& saved) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [context, told, saved] {
                if (context)
                    told(saved);
            },
            Qt::QueuedConnection);
    };
}

} // namespace morvane
