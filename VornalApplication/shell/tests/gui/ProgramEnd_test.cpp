// The program as the user starts it, in a process of its own whose files may not grow past a limit,
// as on a full disk: its settings cannot be written, and still it ends when it is told to, without a
// box that waits for someone.

#include "ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The program beside the tests, with its standard output and error read by the test.
class ProgramRun {
public:
    ProgramRun(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               rlim_t fileSizeLimit) {
        int out[2];
        int err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            return;
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only what may run between fork and exec.
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(err[1], STDERR_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        m_out = out[0];
        m_err = err[0];
    }
    ~ProgramRun() {
        if (m_pid > 0 && !m_status) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        for (const int fd : {m_out, m_err})
            if (fd >= 0)
                ::close(fd);
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    pid_t Pid() const { return m_pid; }
    // Reads until standard output holds the text; false when the time is up or the program has
    // ended without it.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (output.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end || (Ended() && !Read(0ms)))
                return false;
            Read(50ms);
        }
        return true;
    }
    // The exit status, once the process has ended within the time; nothing while it still runs.
    std::optional<int> WaitForEnd(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!Ended() && std::chrono::steady_clock::now() < end)
            Read(50ms);
        while (m_status && Read(0ms)) {
        }
        return m_status;
    }

    std::string output;
    std::string errors;

private:
    bool Ended() {
        int status = 0;
        if (!m_status && ::waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_status = status;
        return m_status.has_value();
    }
    // Whether anything came within the wait.
    bool Read(std::chrono::milliseconds wait) {
        pollfd fds[] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
        if (::poll(fds, 2, static_cast<int>(wait.count())) <= 0)
            return false;
        bool more = false;
        std::string* texts[] = {&output, &errors};
        for (int i = 0; i < 2; ++i) {
            if ((fds[i].revents & (POLLIN | POLLHUP)) == 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(got));
                more = true;
            }
        }
        return more;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    std::optional<int> m_status;
};

std::filesystem::path ProgramBesideTheTests() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "VornalApplication";
}

TEST(ProgramEndTest, SettingsThatCannotBeWrittenAreTracedAndTheProgramEndsOnRequest) {
    TemporaryFolder folder;
    const std::filesystem::path settings = folder.Path() / "config/VornalApplication/VornalApplication.conf";
    std::filesystem::create_directories(settings.parent_path());
    // More than the limit lets the program write back: every flush of the settings fails.
    std::ofstream(settings) << "[Padding]\nText=" << std::string(4000, 'x') << "\n";
    const ScopedEnvironment configHome("XDG_CONFIG_HOME", (folder.Path() / "config").string());
    const ScopedEnvironment dataHome("XDG_DATA_HOME", (folder.Path() / "data").string());
    const ScopedEnvironment trace("VORNAL_TRACE", "1");
    const std::filesystem::path example =
        (std::filesystem::absolute("../../../examples") / "milling_cube.nc").lexically_normal();

    ProgramRun run(ProgramBesideTheTests(), {"--play", example.string()}, 1000);
    ASSERT_GT(run.Pid(), 0);
    ASSERT_TRUE(run.WaitForOutput("Played to time", 120s)) << run.output << run.errors;
    ASSERT_EQ(::kill(run.Pid(), SIGTERM), 0);
    const std::optional<int> status = run.WaitForEnd(30s);

    ASSERT_TRUE(status) << "the program still runs; it wrote:\n" << run.errors;
    EXPECT_TRUE(WIFEXITED(*status)) << (WIFSIGNALED(*status) ? ::strsignal(WTERMSIG(*status)) : "");
    EXPECT_NE(run.errors.find("the settings could not be written to " + settings.string()), std::string::npos)
        << run.errors;
}

// A file named on the command line is the file of those bytes, also when they are not UTF-8: the
// toolkit would drop such an argument, and as text it would name the decoy beside it, which is no
// program.
TEST(CommandLineTest, AFileWhoseNameIsNotUtf8IsOpenedAndPlayed) {
    TemporaryFolder folder;
    const ScopedEnvironment configHome("XDG_CONFIG_HOME", (folder.Path() / "config").string());
    const ScopedEnvironment dataHome("XDG_DATA_HOME", (folder.Path() / "data").string());
    const std::filesystem::path examples = std::filesystem::absolute("../../../examples").lexically_normal();
    const std::filesystem::path program = folder.Path() / "bad\xFF.nc";
    std::filesystem::copy_file(examples / "milling_cube.nc", program);
    std::filesystem::copy_file(examples / "milling_target.stl", folder.Path() / "milling_target.stl");
    std::ofstream(folder.Path() / "bad\xEF\xBF\xBD.nc") << "a decoy, no program\n";

    ProgramRun run(ProgramBesideTheTests(), {"--play", program.string()}, RLIM_INFINITY);
    ASSERT_GT(run.Pid(), 0);
    ASSERT_TRUE(run.WaitForOutput("Played to time", 120s)) << run.output << run.errors;
    EXPECT_EQ(run.output.find("Played to time 0."), std::string::npos) << run.output;
    ASSERT_EQ(::kill(run.Pid(), SIGTERM), 0);
    EXPECT_TRUE(run.WaitForEnd(30s));
}

} // namespace
