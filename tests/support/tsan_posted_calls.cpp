// Tells the thread sanitizer what it cannot see inside Qt: all that a thread did before a queued
// QMetaObject::invokeMethod comes before the call on the receiver's thread. The linker sends those
// calls through here; see CMakeLists.txt.

#include <QEvent>
#include <QObject>
#include <sanitizer/tsan_interface.h>

using InvokeMethod = bool(QObject*, void*, Qt::ConnectionType, void*);
InvokeMethod real_invoke_method asm("__real_" MORVANE_INVOKE_METHOD_SYMBOL);
InvokeMethod wrapped_invoke_method asm("__wrap_" MORVANE_INVOKE_METHOD_SYMBOL);

bool wrapped_invoke_method(QObject* receiver, void* call, Qt::ConnectionType type, void* result) {
    __tsan_release(receiver);
    return real_invoke_method(receiver, call, type, result);
}

namespace {

// Qt passes the receiver, then the event.
bool before_event(void** arguments) {
    if (static_cast<QEvent*>(arguments[1])->type() == QEvent::MetaCall)
        __tsan_acquire(arguments[0]);
    return false;
}

[[maybe_unused]] const bool is_registered =
    QInternal::registerCallback(QInternal::EventNotifyCallback, before_event);

} // namespace
