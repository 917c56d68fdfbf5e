#include "support/disk_syncs.h"

#include <dlfcn.h>

namespace morvane {
namespace {

thread_local int syncs = 0;

template <class Call>
Call real(const char* name) {
    return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

} // namespace

int disk_syncs_on_this_thread() {
    return syncs;
}

} // namespace morvane

// Take the place of the C library's for Qt and SQLite too, since a test that asks for the count
// links them into the program.
extern "C" int fsync(int fd) {
    static const auto call = morvane::real<int (*)(int)>("fsync");
    ++morvane::syncs;
    return call(fd);
}

extern "C" int fdatasync(int fd) {
    static const auto call = morvane::real<int (*)(int)>("fdatasync");
    ++morvane::syncs;
    return call(fd);
}
