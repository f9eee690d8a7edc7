/*
 * Finds the snapshot program beside the running executable and runs it as a child process under a
 * wall-clock limit, returning whether it exited cleanly, how long it took and its peak resident
 * memory. The parent polls the child instead of blocking, so it can kill it when the limit passes.
 * It also provides a temporary folder named after the process id, removed with its contents when
 * the object is destroyed.
 */
#include "twBenchSnapshot.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace vnbench {

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so changes to the system time cannot distort a measured duration.
double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

} // namespace

std::filesystem::path SnapshotProgram() {
    // Resolving the /proc/self/exe link gives the executable's real folder, even when the
    // benchmark was started through a link.
    const std::filesystem::path program =
        std::filesystem::canonical("/proc/self/exe").parent_path() / "vornal-view-snapshot";
    if (!std::filesystem::exists(program))
        throw std::runtime_error(program.string() + " is not built");
    return program;
}

std::optional<std::filesystem::path> FindSnapshotProgram(const char* benchmark) {
    try {
        return SnapshotProgram();
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "%s: %s\n", benchmark, e.what());
        return std::nullopt;
    }
}

twSnapshotRun RunSnapshot(const std::filesystem::path& program, const std::filesystem::path& file,
                          const std::filesystem::path& picture, double limit, const std::string& size) {
    twSnapshotRun run;
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    // Child side: execl returns only on failure; _Exit(127) then ends the child without running
    // the parent's exit handlers, and the parent sees a non-zero code.
    if (child == 0) {
        if (const int quiet = open("/dev/null", O_WRONLY); quiet >= 0)
            dup2(quiet, STDOUT_FILENO);
        if (size.empty())
            execl(program.c_str(), "vornal-view-snapshot", file.c_str(), picture.c_str(),
                  static_cast<char*>(nullptr));
        else
            execl(program.c_str(), "vornal-view-snapshot", file.c_str(), picture.c_str(), size.c_str(),
                  static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    // fork failed: the run comes back with written false and seconds 0.
    if (child < 0)
        return run;
    int status = 0;
    rusage usage{};
    // Polls with WNOHANG every 2 ms so the limit can be checked; with the default infinite limit
    // it never kills.
    for (;;) {
        const pid_t done = wait4(child, &status, WNOHANG, &usage);
        if (done == child)
            break;
        if (done < 0)
            return run;
        if (Seconds(start) > limit) {
            kill(child, SIGKILL);
            // Blocking reap after the kill, so the child leaves no zombie and its usage is still
            // collected.
            wait4(child, &status, 0, &usage);
            run.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run.seconds = Seconds(start);
    run.written = !run.timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // On Linux ru_maxrss is in kilobytes: 524288 gives 512 MB.
    run.peakMB = usage.ru_maxrss / 1024.0;
    return run;
}

twTemporaryFolder::twTemporaryFolder(const std::string& prefix)
    : path_(std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()))) {
    std::filesystem::create_directories(path_);
}

twTemporaryFolder::~twTemporaryFolder() {
    // The error_code overload keeps the destructor from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace vnbench
