// Stands in for a full disk: while it lives, this process writes no file beyond a size, and a write
// that would go further fails as on a full disk.
#pragma once

#include <csignal>
#include <sys/resource.h>

namespace morvane {

class FullDisk {
public:
    explicit FullDisk(rlim_t largest_file_bytes) {
        getrlimit(RLIMIT_FSIZE, &_saved);
        _saved_handler = std::signal(SIGXFSZ, SIG_IGN); // else the write would end the process
        const rlimit limit{largest_file_bytes, _saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &_saved);
        std::signal(SIGXFSZ, _saved_handler);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit _saved{};
    void (*_saved_handler)(int) = nullptr;
};

} // namespace morvane
