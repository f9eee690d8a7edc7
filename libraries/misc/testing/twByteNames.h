#pragma once

// File names that are not valid UTF-8, for the tests of every reader and writer of named files, and
// a scratch folder that tells exactly which files a step touched. Each name has a decoy beside it:
// the file that the name turned into text with U+FFFD would name. A step that reads or writes the
// decoy, or any file but the one named, shows in the folder's listing and contents.

#include "misc/twString.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace twtest {

struct twByteName {
    const char* label;
    std::string bytes; // a name of one folder entry, without extension
};

// Each kind of ill-formed UTF-8, and a name with none to show the table holds for plain names too.
inline const std::vector<twByteName>& UndecodableNames() {
    static const std::vector<twByteName> names = {
        {"byte 0xFF", "bad\xFF"},
        {"Latin-1 letter", "\xE4rger"},
        {"lone continuation byte", "\x80start"},
        {"sequence cut off at the end", "cut\xC3"},
        {"sequence cut off by a letter", "cut\xE2\x82x"},
        {"over-long slash", "over\xC0\xAFlong"},
        {"encoded surrogate", "sur\xED\xA0\x80rogate"},
        {"beyond U+10FFFF", "big\xF4\x90\x80\x80"},
        {"well-formed", "D\xC3\xBCsseldorf \xE2\x82\xAC"},
    };
    return names;
}

inline std::string ToString(const twByteName& name) {
    return name.label;
}

// The bytes the name becomes when it goes to text and back with U+FFFD for each bad byte.
inline std::string DecoyOf(const std::string& bytes) {
    return misc::ToUtf8(misc::FromUtf8(bytes));
}

class twByteFolder {
public:
    twByteFolder() {
        static std::atomic<int> serial{0};
        folder_ = std::filesystem::temp_directory_path() /
                  ("vornal-bytes-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    ~twByteFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    twByteFolder(const twByteFolder&) = delete;
    twByteFolder& operator=(const twByteFolder&) = delete;

    // The full path of an entry, as bytes and as the libraries carry it.
    std::string Bytes(const std::string& name) const { return (folder_ / name).string(); }
    misc::twstring Path(const std::string& name) const { return misc::PathFromBytes(Bytes(name)); }

    void Put(const std::string& name, const std::string& content) const {
        std::ofstream(folder_ / name, std::ios::binary) << content;
    }
    void Copy(const std::filesystem::path& from, const std::string& name) const {
        std::filesystem::copy_file(from, folder_ / name);
    }
    void MakeFolder(const std::string& name) const { std::filesystem::create_directories(folder_ / name); }

    // Every entry's bytes by name; a folder's name ends with '/'.
    std::map<std::string, std::string> Contents() const {
        std::map<std::string, std::string> contents;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            if (entry.is_directory()) {
                contents[entry.path().filename().string() + "/"] = "";
                continue;
            }
            std::ifstream in(entry.path(), std::ios::binary);
            contents[entry.path().filename().string()] =
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return contents;
    }
    // The same with a long content as its size only, for messages of a readable length.
    std::map<std::string, std::string> Listing() const {
        std::map<std::string, std::string> listing = Contents();
        for (auto& [name, content] : listing)
            if (content.size() > 64)
                content = "(" + std::to_string(content.size()) + " bytes)";
        return listing;
    }

private:
    std::filesystem::path folder_;
};

} // namespace twtest
