// Tells the thread sanitizer what it cannot see inside Qt: all that a thread did before a queued
// QMetaObject::invokeMethod comes before the call on the receiver's thread. The linker sends those
// calls through here; see CMakeLists.txt.

#include <QEvent>
#include <QObject>
#include <sanitizer/tsan_interface.h>

extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();

using InvokeMethod = bool(QObject*, void*, Qt::ConnectionType, void*);
InvokeMethod real_invoke_method asm("__real_" MORVANE_INVOKE_METHOD_SYMBOL);
InvokeMethod wrapped_invoke_method asm("__wrap_" MORVANE_INVOKE_METHOD_SYMBOL);

bool wrapped_invoke_method(QObject* receiver, void* call, Qt::ConnectionType type, void* result) {
    __tsan_release(receiver);
    if (type != Qt::QueuedConnection)
        return real_invoke_method(receiver, call, type, result);

    // When the receiver is quick, Qt frees the call here, under a count that cannot be seen either.
    __tsan_ignore_thread_begin();
    const bool is_posted = real_invoke_method(receiver, call, type, result);
    __tsan_ignore_thread_end();
    return is_posted;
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
