/*
 * Builds small binary grammar tables in memory, byte by byte, so that reader and automaton tests
 * can feed exact and deliberately broken input. Every multi-byte number is written little-endian
 * by PutU16 and PutU32. CompactTable holds a table in the compact layout and serialises it with
 * Bytes, where optional overrides let a test write counts or lengths that disagree with the data
 * that follows. SampleTable fills that struct with one small machine, SampleIndexedTable writes
 * the same machine in the indexed layout with IndexedFaults corrupting single fields, and
 * NamesFile writes a names file. TempFile puts such bytes on disk for readers that take a path,
 * and UnsizedStream serves them through a stream that cannot seek.
 */
#pragma once

// Small grammar tables written byte by byte, for the reader and automaton tests.

#include "misc/twString.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <istream>
#include <optional>
#include <span>
#include <streambuf>
#include <string>
#include <unistd.h>
#include <vector>

namespace parsertest {

// Writes the low byte first and keeps only the low 16 bits of value, so 258 becomes the bytes 2,
// 1.
inline void PutU16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// Same little-endian order over four bytes: 0x01020304 becomes 04 03 02 01.
inline void PutU32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Views the string's bytes as unsigned without copying, so the span is valid only while the string
// lives and is not changed.
inline std::span<const unsigned char> AsSpan(const std::string& bytes) {
    return {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}

// A table in the compact layout, with hooks to break it.
struct CompactTable {
    // One edge: from state, on input class cls, to next. Class numbers above 255 (the sample uses
    // 256) are written unchanged as 16 bits.
    struct Transition {
        std::uint16_t state, cls, next;
    };
    // The symbol indices that fire on state and cls; Bytes writes their count as a single byte.
    struct Output {
        std::uint16_t state, cls;
        std::vector<unsigned char> symbols;
    };
    // The defaults give four states, with start 0, error 2 and reserved 3, which is the shape
    // SampleTable's comment describes.
    std::uint32_t stateCount = 4;
    std::uint16_t start = 0;
    std::uint16_t reserved = 3;
    std::uint16_t error = 2;
    std::vector<std::string> classes;
    std::vector<Transition> transitions;
    std::vector<Output> outputs;
    std::vector<std::string> names;
    // When set, each override replaces the count Bytes would take from its vector, while the real
    // entries are still written. classLengthOverride replaces only the first class's length, so a
    // reader can be told about more or fewer entries or bytes than follow.
    std::optional<std::uint32_t> classCountOverride, classLengthOverride, transitionCountOverride,
        outputCountOverride, nameCountOverride;
    // Drops the NUL after the final name, so a reader reaches the end of the data in the middle of
    // a name.
    bool unterminatedLastName = false;

    // Layout: u32 state count; u16 start, reserved and error; u32 class count, then each class as
    // u32 length and its bytes; u32 transition count, then three u16 each; u32 output count, then
    // u16 state, u16 class, one count byte and the symbol bytes; u32 name count and NUL-terminated
    // names. For SampleTable this is 10 + 11 + 22 + 22 + 18 = 83 bytes.
    std::string Bytes() const {
        std::string out;
        PutU32(out, stateCount);
        PutU16(out, start);
        PutU16(out, reserved);
        PutU16(out, error);
        PutU32(out, classCountOverride.value_or(static_cast<std::uint32_t>(classes.size())));
        for (std::size_t i = 0; i < classes.size(); ++i) {
            // The override changes only the written length; the class's real bytes follow
            // regardless.
            PutU32(out, i == 0 && classLengthOverride ? *classLengthOverride
                                                      : static_cast<std::uint32_t>(classes[i].size()));
            out += classes[i];
        }
        PutU32(out, transitionCountOverride.value_or(static_cast<std::uint32_t>(transitions.size())));
        for (const auto& t : transitions) {
            PutU16(out, t.state);
            PutU16(out, t.cls);
            PutU16(out, t.next);
        }
        PutU32(out, outputCountOverride.value_or(static_cast<std::uint32_t>(outputs.size())));
        for (const auto& o : outputs) {
            PutU16(out, o.state);
            PutU16(out, o.cls);
            out += static_cast<char>(o.symbols.size());
            out.append(o.symbols.begin(), o.symbols.end());
        }
        PutU32(out, nameCountOverride.value_or(static_cast<std::uint32_t>(names.size())));
        for (std::size_t i = 0; i < names.size(); ++i) {
            out += names[i];
            // Every name gets a NUL except the last one when unterminatedLastName is set.
            if (!(unterminatedLastName && i + 1 == names.size()))
                out += '\0';
        }
        return out;
    }
};

// Start 0; "a" leads to 1, "b" back to 0 firing {Push} {Done}; x, y and z stay in 0 firing {Push};
// "q" has an empty output entry and no transition. State 2 is the error state, 3 the reserved one.
inline CompactTable SampleTable() {
    CompactTable t;
    t.classes = {"xyz"};
    // Following the comment above, class 256 is the first entry of classes, "xyz".
    t.transitions = {{0, 'a', 1}, {1, 'b', 0}, {0, 256, 0}};
    // Symbols 0 and 1 index names, giving {Push} {Done}. The "q" entry has an empty symbol list
    // and no matching transition.
    t.outputs = {{1, 'b', {0, 1}}, {0, 256, {0}}, {0, 'q', {}}};
    t.names = {"{Push}", "{Done}"};
    return t;
}

// Each set field replaces one value written by SampleIndexedTable, and only in its first entry,
// output, name or count.
struct IndexedFaults {
    std::optional<std::uint32_t> nextCell = {};
    std::optional<std::uint32_t> nextState = {};
    std::optional<std::uint32_t> outputCell = {};
    std::optional<std::uint32_t> stateNameLength = {};
    std::optional<std::uint32_t> outputSymbol = {};
    std::optional<std::uint32_t> entryCount = {};
};

// The sample machine in the indexed layout (without the empty "q" entry), with state names and
// names for "a" and "b".
inline std::string SampleIndexedTable(const IndexedFaults& faults = {}) {
    std::string out;
    // Same header as the compact layout: 4 states, start 0, reserved 3, error 2.
    PutU32(out, 4);
    PutU16(out, 0);
    PutU16(out, 3);
    PutU16(out, 2);
    // A cell is state × 256 + byte, which turns the compact sample's edges into cells: 'a' from
    // state 0 is 97, and 'b' from state 1 is 256 + 98 = 354. The class "xyz" is spread into one
    // cell per byte.
    const std::vector<std::pair<std::uint32_t, std::uint16_t>> entries = {
        {'a', 1}, {256 + 'b', 0}, {'x', 0}, {'y', 0}, {'z', 0}};
    // An overridden count can claim more or fewer than the five entries actually written.
    PutU32(out, faults.entryCount.value_or(static_cast<std::uint32_t>(entries.size())));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        PutU32(out, i == 0 ? faults.nextCell.value_or(entries[i].first) : entries[i].first);
        PutU16(out, i == 0 ? faults.nextState.value_or(entries[i].second) : entries[i].second);
    }
    // Four state names, each a u32 length and its bytes with no NUL; stateNameLength falsifies
    // only the first length.
    const char* stateNames[] = {"start", "after a", "error", "reserved"};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string name = stateNames[i];
        PutU32(out, i == 0 ? faults.stateNameLength.value_or(static_cast<std::uint32_t>(name.size()))
                           : static_cast<std::uint32_t>(name.size()));
        out += name;
    }
    // Then a name for each of the 256 bytes, empty except for 'a' and 'b'.
    for (unsigned b = 0; b < 256; ++b) {
        const std::string name = b == 'a' ? "a" : b == 'b' ? "b" : "";
        PutU32(out, static_cast<std::uint32_t>(name.size()));
        out += name;
    }
    // Outputs use the same cell numbers; the compact sample's empty "q" entry has no counterpart
    // here.
    const std::vector<std::pair<std::uint32_t, std::vector<unsigned char>>> outputs = {
        {256 + 'b', {0, 1}}, {'x', {0}}, {'y', {0}}, {'z', {0}}};
    PutU32(out, static_cast<std::uint32_t>(outputs.size()));
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        PutU32(out, i == 0 ? faults.outputCell.value_or(outputs[i].first) : outputs[i].first);
        out += static_cast<char>(outputs[i].second.size());
        for (std::size_t j = 0; j < outputs[i].second.size(); ++j)
            out += static_cast<char>(i == 0 && j == 0 ? faults.outputSymbol.value_or(outputs[i].second[j])
                                                      : outputs[i].second[j]);
    }
    // Symbol names are length-prefixed in this layout, unlike the NUL-terminated names of the
    // compact one.
    PutU32(out, 2);
    for (const std::string name : {"{Push}", "{Done}"}) {
        PutU32(out, static_cast<std::uint32_t>(name.size()));
        out += name;
    }
    return out;
}

// A names file: "byte N" for every byte, then the given state names.
inline std::string NamesFile(const std::vector<std::string>& stateNames) {
    // The 256 byte names come with no count and each ends in NUL, e.g. "byte 10" and then NUL; a
    // u32 count and NUL-terminated state names follow.
    std::string out;
    for (unsigned b = 0; b < 256; ++b)
        out += "byte " + std::to_string(b) + '\0';
    PutU32(out, static_cast<std::uint32_t>(stateNames.size()));
    for (const auto& n : stateNames)
        out += n + '\0';
    return out;
}

// A file in the temporary directory, removed when the object goes.
class TempFile {
public:
    // The process id in the name keeps test processes running side by side from sharing a file.
    // The stream is closed when the constructor ends, so the contents are on disk before Path is
    // used.
    TempFile(const std::string& name, const std::string& contents)
        : path_((std::filesystem::temp_directory_path() / ("vornal-" + std::to_string(getpid()) + "-" + name))
                    .string()) {
        std::ofstream file(path_, std::ios::binary | std::ios::trunc);
        file << contents;
    }
    // The error_code overload keeps the destructor from throwing, for instance when a test already
    // removed the file.
    ~TempFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    // Copying is deleted so that exactly one object removes the file.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& Path() const { return path_; }
    misc::twstring WidePath() const { return misc::FromUtf8(path_); }

private:
    std::string path_;
};

// A stream that cannot tell its size (no seeking), as a pipe would be.
class UnsizedStream : public std::istream {
public:
    // The base is built with a null buffer because buffer_ is constructed only after it. rdbuf
    // then attaches the buffer and, as std::ios::rdbuf does, clears the badbit that the null
    // buffer set.
    explicit UnsizedStream(std::string bytes) : std::istream(nullptr), buffer_(std::move(bytes)) {
        rdbuf(&buffer_);
    }

private:
    // Only the get area is set up; seekoff and seekpos keep the std::streambuf versions, which
    // report failure, so seekg and tellg fail as they would on a pipe.
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(std::string bytes) : bytes_(std::move(bytes)) {
            setg(bytes_.data(), bytes_.data(), bytes_.data() + bytes_.size());
        }

    private:
        std::string bytes_;
    };
    Buffer buffer_;
};

} // namespace parsertest
