#pragma once

// Shared pieces of the fuzz targets: a scratch file for readers that only take paths, and the checks
// that turn silently wrong results into crashes the fuzzer reports.

#include "misc/twString.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fuzz {

// Aborts with a message: libFuzzer keeps the input that got here.
[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void Check(bool condition, const char* what) {
    if (!condition)
        Fail(what);
}

// One file per process, rewritten for every input; removed at exit.
class ScratchFile {
public:
    explicit ScratchFile(const char* suffix)
        : path_("/tmp/vornal-fuzz-" + std::to_string(::getpid()) + suffix) {}
    ~ScratchFile() { std::remove(path_.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    misc::twstring Write(const std::uint8_t* data, std::size_t size) const {
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        Check(file != nullptr, "cannot create the scratch file");
        Check(size == 0 || std::fwrite(data, 1, size, file) == size, "cannot write the scratch file");
        Check(std::fclose(file) == 0, "cannot close the scratch file");
        return misc::FromUtf8(path_);
    }

private:
    std::string path_;
};

} // namespace fuzz
