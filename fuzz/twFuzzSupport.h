#pragma once

// Shared pieces of the fuzz targets: scratch files for readers that only take paths, and the checks
// that turn silently wrong results into crashes the fuzzer reports. Scratch files live in memory
// (/dev/shm) where the system has it: every input is written once, and a disk's journal would cost
// more than most inputs do.

#include "misc/twString.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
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

// A directory of this process, removed at exit.
class ScratchDirectory {
public:
    explicit ScratchDirectory(const char* name) {
        std::error_code error;
        const std::filesystem::path shm = "/dev/shm";
        const std::filesystem::path base =
            std::filesystem::is_directory(shm, error) ? shm : std::filesystem::temp_directory_path();
        path_ = base / ("vornal-fuzz-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(path_, error);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Writes the bytes to the named file, replacing what it held, and returns its path.
    misc::twstring Write(const std::string& name, const void* data, std::size_t size) const {
        const std::string path = (path_ / name).string();
        std::FILE* file = std::fopen(path.c_str(), "wb");
        Check(file != nullptr, "cannot create a scratch file");
        Check(size == 0 || std::fwrite(data, 1, size, file) == size, "cannot write a scratch file");
        Check(std::fclose(file) == 0, "cannot close a scratch file");
        return misc::FromUtf8(path);
    }
    misc::twstring Write(const std::string& name, const std::string& bytes) const {
        return Write(name, bytes.data(), bytes.size());
    }

private:
    std::filesystem::path path_;
};

// One file per process, rewritten for every input.
class ScratchFile {
public:
    explicit ScratchFile(const char* suffix) : directory_(suffix), name_(std::string("input") + suffix) {}

    misc::twstring Write(const std::uint8_t* data, std::size_t size) const {
        return directory_.Write(name_, data, size);
    }

private:
    ScratchDirectory directory_;
    std::string name_;
};

} // namespace fuzz
