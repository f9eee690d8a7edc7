#pragma once

// Paths of a chosen length in bytes, for the tests of the writers at the system's path limit: as
// many folders as the length takes, made inside a scratch folder, each with a name far below the
// longest a folder takes.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>

namespace twtest {

// The longest path the system opens: PATH_MAX counts the terminating NUL.
inline constexpr std::size_t LongestPath = PATH_MAX - 1;

// A path of exactly `length` bytes that is `base`, folders, and `name`; the folders are made.
inline std::filesystem::path PathOfLength(const std::filesystem::path& base, std::size_t length,
                                          const std::string& name) {
    constexpr std::size_t LongestFolderName = 200;
    std::string path = base.native();
    const std::size_t fixed = path.size() + 1 + name.size();
    EXPECT_TRUE(length == fixed || length >= fixed + 2) << "no folder name fits in " << length;
    std::size_t left = length > fixed ? length - fixed : 0;
    while (left >= 2) {
        // Each folder is a '/' and its name; none is left with a lone '/'.
        std::size_t part = std::min(left, LongestFolderName + 1);
        if (left - part == 1)
            --part;
        path += "/" + std::string(part - 1, 'd');
        left -= part;
    }
    std::filesystem::create_directories(path);
    path += "/" + name;
    EXPECT_EQ(path.size(), length);
    return path;
}

} // namespace twtest
