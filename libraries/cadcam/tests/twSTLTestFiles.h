#pragma once

// Builders for the STL files of the reader tests: each test writes its files into a folder of its
// own under the system's temporary folder, removed when the test ends.

#include "cadcam/twPoint.h"
#include "misc/twString.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace stltest {

using P = cadcam::twTPoint3d<float>;

// A file triangle: file normal, then the three corners.
struct Facet {
    P normal;
    P a, b, c;
};

// The unit cube: 8 corners, 12 triangles, counter-clockwise seen from outside.
inline std::vector<Facet> Cube() {
    const P v[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const int faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                              {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    std::vector<Facet> facets;
    for (const auto& f : faces) {
        const P a = v[f[0]], b = v[f[1]], c = v[f[2]];
        facets.push_back({cadcam::Cross(b - a, c - a), a, b, c});
    }
    return facets;
}

inline void PutU32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline void PutFloat(std::string& out, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    PutU32(out, bits);
}

// A binary file: the header padded with zeros to 80 bytes, the count (the number of facets unless
// given), the records.
inline std::string Binary(const std::vector<Facet>& facets, std::string header = "binary test file",
                          long long count = -1) {
    header.resize(80, '\0');
    std::string out = header;
    PutU32(out, count < 0 ? static_cast<std::uint32_t>(facets.size()) : static_cast<std::uint32_t>(count));
    for (const Facet& f : facets) {
        for (const P& p : {f.normal, f.a, f.b, f.c}) {
            PutFloat(out, p.x);
            PutFloat(out, p.y);
            PutFloat(out, p.z);
        }
        out += std::string("\x01\x02", 2); // attribute word, ignored
    }
    return out;
}

inline std::string Number(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// An ASCII file with the given line end, in lower or upper case keywords.
inline std::string Ascii(const std::vector<Facet>& facets, const std::string& eol = "\n",
                         bool upper = false) {
    auto kw = [upper](std::string word) {
        if (upper)
            for (char& c : word)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return word;
    };
    auto triple = [](const P& p) { return Number(p.x) + " " + Number(p.y) + " " + Number(p.z); };
    std::string out = kw("solid") + " test" + eol;
    for (const Facet& f : facets) {
        out += "  " + kw("facet") + " " + kw("normal") + " " + triple(f.normal) + eol;
        out += "    " + kw("outer") + " " + kw("loop") + eol;
        for (const P& p : {f.a, f.b, f.c})
            out += "      " + kw("vertex") + " " + triple(p) + eol;
        out += "    " + kw("endloop") + eol + "  " + kw("endfacet") + eol;
    }
    return out + kw("endsolid") + " test" + eol;
}

// A temporary folder per test.
class TempDir {
public:
    TempDir() {
        static int counter = 0;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "stl_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        if (info != nullptr)
            name += std::string("_") + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Writes the bytes into the folder and returns the file's path.
    misc::twstring Write(const std::string& name, const std::string& bytes) const {
        const std::filesystem::path file = path_ / name;
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return misc::FromUtf8(file.string());
    }
    misc::twstring Path(const std::string& name) const { return misc::FromUtf8((path_ / name).string()); }
    std::string Utf8Path(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

} // namespace stltest
