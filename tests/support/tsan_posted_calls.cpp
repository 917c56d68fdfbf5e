// Tells the thread sanitizer what it cannot see inside Qt: all that a thread did before a queued
// QMetaObject::invokeMethod comes before the call on the receiver's thread, and all that a call
// did comes before the return of a blocking invokeMethod that waited for it. The linker sends those
// calls through here; see CMakeLists.txt.

#include <QEvent>
#include <QObject>
#include <sanitizer/tsan_interface.h>

extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();

using InvokeMethod = bool(QObject*, void*, Qt::ConnectionType, void*);
InvokeMethod real_invoke_method asm("__real_" MORVANE_INVOKE_METHOD_SYMBOL);
InvokeMethod wrapped_invoke_method asm("__wrap_" MORVANE_INVOKE_METHOD_SYMBOL);

namespace {

// A blocking call waits on a semaphore of Qt's, and the caller then frees the call and reads what
// it answered. This one runs the call it is given and then releases the receiver, which the caller
// acquires before either.
class ReleasingCall : public QtPrivate::QSlotObjectBase {
public:
    ReleasingCall(QtPrivate::QSlotObjectBase* call, QObject* receiver)
        : QSlotObjectBase(&impl), _call(call), _receiver(receiver) {}

private:
    static void impl(int which, QSlotObjectBase* self, QObject* receiver, void** arguments,
                     bool* answer) {
        auto* call = static_cast<ReleasingCall*>(self);
        switch (which) {
        case Destroy:
            __tsan_acquire(call->_receiver);
            call->_call->destroyIfLastRef();
            delete call;
            break;
        case Call:
            call->_call->call(receiver, arguments);
            __tsan_release(call->_receiver);
            break;
        case Compare:
            *answer = call->_call->compare(arguments);
            break;
        default:
            break;
        }
    }

    QtPrivate::QSlotObjectBase* _call;
    QObject* _receiver;
};

} // namespace

bool wrapped_invoke_method(QObject* receiver, void* call, Qt::ConnectionType type, void* result) {
    if (type == Qt::BlockingQueuedConnection) {
        auto* releasing =
            new ReleasingCall(static_cast<QtPrivate::QSlotObjectBase*>(call), receiver);
        __tsan_release(receiver);
        const bool is_called = real_invoke_method(receiver, releasing, type, result);
        __tsan_acquire(receiver);
        return is_called;
    }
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
