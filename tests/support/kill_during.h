// Kills a real process in the middle of its work, to show what a crash leaves behind.
#pragma once

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

namespace morvane {

using Announce = std::function<void()>;

// Runs `work` in a child process and kills that once it has announced itself `announcements` times.
inline void kill_during(int announcements, const std::function<void(const Announce&)>& work) {
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    char signal_byte = 0;
    if (child == 0) {
        try {
            work([&] { std::ignore = write(channel[1], &signal_byte, 1); });
        } catch (...) {
            // Whatever went wrong, the child must not go on to run the other tests.
        }
        _exit(1);
    }

    close(channel[1]);
    while (announcements > 0 && read(channel[0], &signal_byte, 1) == 1)
        --announcements;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(channel[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended by itself";
}

} // namespace morvane
