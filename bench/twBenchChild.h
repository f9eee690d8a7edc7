#pragma once

// A part of a benchmark run in a process of its own, so that its peak memory is its own: the child
// runs it and hands back the figures it returns, a plain value copied through a pipe.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <type_traits>

namespace vnbench {

// What run returns, run in a child process; Figures{} when the child could not hand it back. What
// run throws is written to standard error.
template <class Figures, class Run>
Figures InChildProcess(Run&& run) {
    static_assert(std::is_trivially_copyable_v<Figures>);
    int pipe[2];
    if (::pipe(pipe) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        ::close(pipe[0]);
        Figures f{};
        try {
            f = run();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
        const ssize_t written = ::write(pipe[1], &f, sizeof f);
        _exit(written == sizeof f ? 0 : 1);
    }
    ::close(pipe[1]);
    Figures f{};
    if (child < 0 || ::read(pipe[0], &f, sizeof f) != sizeof f)
        f = {};
    ::close(pipe[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return f;
}

} // namespace vnbench
