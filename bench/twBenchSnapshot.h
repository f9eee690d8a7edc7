#pragma once

// vornal-view-snapshot, the program that opens, plays and draws a document as the application does,
// run by a benchmark as a child process; and a folder of its own for the files it is given.

#include <filesystem>
#include <limits>
#include <optional>
#include <string>

namespace vnbench {

// vornal-view-snapshot beside the running benchmark; throws std::runtime_error when it is not
// built.
std::filesystem::path SnapshotProgram();
// The same, or nothing when it is not built, which is then said on standard error after the name of
// the benchmark.
std::optional<std::filesystem::path> FindSnapshotProgram(const char* benchmark);

struct twSnapshotRun {
    // It ended with exit code 0: the picture was written.
    bool written = false;
    // It was still running at the time limit and was ended.
    bool timedOut = false;
    double seconds = 0;
    double peakMB = 0;
};

// Runs the snapshot program on the file into the picture, ending it after `limit` seconds, drawn at
// the size given ("WIDTHxHEIGHT") or at its own. Its line about the picture written says nothing a
// benchmark's figures do not: its standard output is dropped, its messages go to this process's
// standard error.
twSnapshotRun RunSnapshot(const std::filesystem::path& program, const std::filesystem::path& file,
                          const std::filesystem::path& picture,
                          double limit = std::numeric_limits<double>::infinity(),
                          const std::string& size = {});

// A folder of its own in the temporary directory ("<prefix><process id>"), removed with everything
// in it when it goes.
class twTemporaryFolder {
public:
    explicit twTemporaryFolder(const std::string& prefix);
    ~twTemporaryFolder();
    twTemporaryFolder(const twTemporaryFolder&) = delete;
    twTemporaryFolder& operator=(const twTemporaryFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace vnbench
