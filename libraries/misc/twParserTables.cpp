/*
 * Loads finite-state grammar tables from a file, a C++ stream or bytes in memory, in two binary
 * layouts: compact, which names sets of bytes as classes, and indexed, which names cells one by
 * one. It also turns a loaded table into a blocked form for lookup. Every load goes through one
 * Reader over a FileSource, StreamSource or SpanSource. The Reader reads little-endian fields,
 * keeps the byte offset for messages and, when the source knows its size, checks each count
 * against the bytes left before that count sizes anything. Each read builds its tables in locals
 * and assigns the members only after the last check, so a malformed table throws twException and
 * leaves the table read before. Optimize takes a finished twOutputFSMSpecification and splits each
 * state's cells into rows of BlockSize, storing a block only for a row whose cells differ.
 */
#include "misc/twParserTables.h"

#include "misc/twException.h"
#include "misc/twFileName.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <istream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace misc {

namespace {

// Marks a source whose size cannot be told; every check and reservation that depends on the bytes
// left is then skipped.
constexpr std::uint64_t UnknownSize = std::numeric_limits<std::uint64_t>::max();
// State numbers are 16-bit, so a table has at most this many states.
constexpr std::uint64_t MaxStates = 65536;
// One cell per byte value: each state's row in the loaded tables has this many cells, and a names
// file holds this many byte names.
constexpr std::size_t Inputs = 256;

// Reads from a C stream; a null stream reads as empty, with nothing remaining.
class FileSource {
public:
    explicit FileSource(std::FILE* file) : file_(file) {}
    std::size_t Get(unsigned char* destination, std::size_t count) {
        if (file_ == nullptr)
            return 0;
        // Names are read a byte at a time: straight from the stream's buffer, not a call per byte.
        if (count == 1) {
            // End of file and a read error both come back as zero bytes got, which Reader reports
            // as data that ends too soon.
            const int c = getc_unlocked(file_);
            if (c == EOF)
                return 0;
            *destination = static_cast<unsigned char>(c);
            return 1;
        }
        // May return fewer than count at the end; Reader compares the result with what it asked
        // for.
        return std::fread(destination, 1, count, file_);
    }
    // Known only for a regular file whose position ftell can tell: the size from fstat less that
    // position. E.g. a 1000-byte file read from byte 10 has 990 left. A position past the end
    // gives 0, and a pipe gives UnknownSize.
    std::uint64_t Remaining() const {
        if (file_ == nullptr)
            return 0;
        struct stat info {};
        const long position = std::ftell(file_);
        if (position < 0 || fstat(fileno(file_), &info) != 0 || !S_ISREG(info.st_mode))
            return UnknownSize;
        const auto size = static_cast<std::uint64_t>(info.st_size);
        return size >= static_cast<std::uint64_t>(position) ? size - static_cast<std::uint64_t>(position) : 0;
    }

private:
    std::FILE* file_;
};

// Reads from a C++ stream; Get returns what gcount reports, so a short read at the end shows up as
// fewer bytes.
class StreamSource {
public:
    explicit StreamSource(std::istream& stream) : stream_(stream) {}
    std::size_t Get(unsigned char* destination, std::size_t count) {
        stream_.read(reinterpret_cast<char*>(destination), static_cast<std::streamsize>(count));
        return static_cast<std::size_t>(stream_.gcount());
    }
    // Measures by seeking to the end and back. The clear() after the seek to the end drops any
    // state that seek set, so the seek back can succeed. A stream whose position cannot be told
    // gives UnknownSize, with its state cleared.
    std::uint64_t Remaining() const {
        // A stream that has already failed or reached its end is not measured; its first read then
        // gets nothing and fails there instead.
        if (!stream_.good())
            return UnknownSize;
        const auto position = stream_.tellg();
        if (position < 0) {
            stream_.clear();
            return UnknownSize;
        }
        stream_.seekg(0, std::ios::end);
        const auto end = stream_.tellg();
        stream_.clear();
        stream_.seekg(position);
        // An end before the position, or a failed seek back, leaves the size unknown rather than
        // giving a wrong count.
        if (end < position || !stream_.good()) {
            stream_.clear();
            return UnknownSize;
        }
        return static_cast<std::uint64_t>(end - position);
    }

private:
    std::istream& stream_;
};

// Reads bytes already in memory; position_ never passes the span's size, since Get takes at most
// what is left.
class SpanSource {
public:
    explicit SpanSource(std::span<const unsigned char> bytes) : bytes_(bytes) {}
    std::size_t Get(unsigned char* destination, std::size_t count) {
        const std::size_t n = std::min(count, bytes_.size() - position_);
        if (n > 0)
            std::memcpy(destination, bytes_.data() + position_, n);
        position_ += n;
        return n;
    }
    std::uint64_t Remaining() const { return bytes_.size() - position_; }

private:
    std::span<const unsigned char> bytes_;
    std::size_t position_ = 0;
};

// Reads little-endian fields and reports every fault with the source name and byte offset. Counts
// are checked against the bytes left (when the source knows its size) before they size anything;
// otherwise containers grow only with bytes actually read.
template <class Source>
class Reader {
public:
    // remaining_ is taken once, here, so the offsets and the bytes left both count from where the
    // source stood when the Reader was made.
    Reader(Source& source, twstring name, const wchar_t* kind)
        : source_(source), name_(std::move(name)), kind_(kind), remaining_(source.Remaining()) {}

    // Every fault ends in FailAt, whose message names kind_, the source and an offset. FailAt lets
    // a fault point back at the start of a record or field that was read earlier.
    [[noreturn]] void Fail(const std::string& what) const { FailAt(offset_, what); }
    [[noreturn]] void FailAt(std::uint64_t offset, const std::string& what) const {
        twstring message = twstring(L"Malformed ") + kind_ + L" '" + name_ + L"' at byte " +
                           ToString(offset) + L": " + twstring(what);
        throw twException(0, message);
    }

    std::uint64_t Offset() const { return offset_; }

    // When the size is known, a count beyond the bytes left fails at the current offset before
    // anything is read. Otherwise a short read fails at the offset where the data stopped: e.g. 2
    // of 6 bytes got at offset 40 reports byte 42.
    void Read(unsigned char* destination, std::size_t count, const char* what) {
        if (remaining_ != UnknownSize && count > remaining_)
            Fail(std::string("the data ends inside ") + what);
        const std::size_t got = source_.Get(destination, count);
        if (got != count)
            FailAt(offset_ + got, std::string("the data ends inside ") + what);
        offset_ += count;
        if (remaining_ != UnknownSize)
            remaining_ -= count;
    }
    std::uint8_t U8(const char* what) {
        unsigned char b = 0;
        Read(&b, 1, what);
        return b;
    }
    std::uint16_t U16(const char* what) {
        unsigned char b[2];
        Read(b, 2, what);
        // Little-endian: the bytes 0x34 0x12 give 0x1234.
        return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    }
    std::uint32_t U32(const char* what) {
        unsigned char b[4];
        Read(b, 4, what);
        return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
               (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    }
    // count records of at least minimumSize bytes each must fit in what is left.
    void CheckCount(std::uint64_t count, std::uint64_t minimumSize, const char* what) const {
        // Divides instead of multiplying count by minimumSize, which could overflow. With 100
        // bytes left and 6-byte records at most 16 fit, so a count of 17 fails. A zero
        // minimumSize, or an unknown size, checks nothing.
        if (remaining_ != UnknownSize && minimumSize > 0 && count > remaining_ / minimumSize)
            Fail(std::string(what) + " " + std::to_string(count) + " does not fit in the remaining " +
                 std::to_string(remaining_) + " bytes");
    }
    // A reservation that a count may drive: never beyond what the source can still hold.
    std::size_t SafeReserve(std::uint64_t count, std::uint64_t recordSize) const {
        // With the size unknown nothing is reserved, and the container grows as records arrive.
        // Otherwise, e.g. a count of 1,000,000 with 600 bytes left and 6-byte records reserves
        // 100.
        if (remaining_ == UnknownSize)
            return 0;
        return static_cast<std::size_t>(
            std::min<std::uint64_t>(count, remaining_ / std::max<std::uint64_t>(1, recordSize)));
    }
    std::string Bytes(std::uint32_t length, const char* what) {
        // With a known size, a length beyond the bytes left fails here before any read. With an
        // unknown size, the chunks stop at the first short read.
        CheckCount(length, 1, (std::string(what) + " length").c_str());
        std::string text;
        // Chunked, so that a length the source cannot back is found before it sizes the string.
        unsigned char chunk[4096];
        std::uint64_t left = length;
        while (left > 0) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof chunk));
            Read(chunk, n, what);
            text.append(reinterpret_cast<const char*>(chunk), n);
            left -= n;
        }
        return text;
    }
    // Reads a byte at a time up to and including the NUL, which is not kept, so it stops exactly
    // after the NUL. With the size known, the remaining_ == 0 test stops it at the end without
    // asking the source.
    std::string CString(const char* what) {
        std::string text;
        for (;;) {
            unsigned char b = 0;
            if (remaining_ == 0 || source_.Get(&b, 1) != 1)
                Fail(std::string("the data ends before the NUL that ends ") + what);
            ++offset_;
            if (remaining_ != UnknownSize)
                --remaining_;
            if (b == 0)
                return text;
            text.push_back(static_cast<char>(b));
        }
    }
    // With an unknown size this reads a byte to find out, and a byte it finds is consumed; so it
    // serves only as a final check.
    bool AtEnd() {
        if (remaining_ != UnknownSize)
            return remaining_ == 0;
        unsigned char b = 0;
        return source_.Get(&b, 1) == 0;
    }

private:
    Source& source_;
    twstring name_;
    const wchar_t* kind_;
    std::uint64_t offset_ = 0;
    std::uint64_t remaining_;
};

// The first 10 bytes of both layouts: a u32 state count at byte 0, then the start, reserved and
// error states as u16 at bytes 4, 6 and 8.
struct Header {
    std::uint32_t stateCount;
    std::uint16_t start;
    std::uint16_t reserved;
    std::uint16_t error;
};

// Reads and checks the header, which must come first in the Reader, at its byte 0.
template <class Source>
Header ReadHeader(Reader<Source>& reader) {
    Header h{};
    h.stateCount = reader.U32("the header");
    // Zero states is refused, and 65536 is the most, since state numbers are 16-bit.
    if (h.stateCount == 0 || h.stateCount > MaxStates)
        reader.FailAt(0, "state count " + std::to_string(h.stateCount) + " is not between 1 and 65536");
    h.start = reader.U16("the header");
    h.reserved = reader.U16("the header");
    h.error = reader.U16("the header");
    // The offsets are fixed because the header starts at the Reader's byte 0; they let each fault
    // point at its own field.
    const struct {
        std::uint16_t value;
        const char* name;
        std::uint64_t offset;
    } fields[] = {
        {h.start, "start state", 4}, {h.reserved, "reserved state", 6}, {h.error, "error state", 8}};
    for (const auto& field : fields)
        if (field.value >= h.stateCount)
            reader.FailAt(field.offset, std::string(field.name) + " " + std::to_string(field.value) +
                                            " is outside the " + std::to_string(h.stateCount) + " states");
    return h;
}

// Interns output sequences so that equal ones share an index; index 0 is the empty sequence.
template <class OutputT>
class SequencePool {
public:
    // Index 0 is made here, so Intern never hands 0 to a non-empty sequence.
    SequencePool() { sequences_.emplace_back(); }
    std::uint32_t Intern(const std::vector<OutputT>& sequence) {
        if (sequence.empty())
            return 0;
        // Keyed by the bytes as a string: ordered maps over byte vectors trip a false
        // out-of-bounds warning of the optimiser.
        std::string key(sequence.size(), '\0');
        for (std::size_t i = 0; i < sequence.size(); ++i)
            key[i] = static_cast<char>(sequence[i]);
        // try_emplace inserts only a new key; for a duplicate it returns the earlier index and
        // sequences_ does not grow. E.g. interning {1,2}, {}, {1,2} returns 1, 0, 1.
        auto [it, inserted] =
            index_.try_emplace(std::move(key), static_cast<std::uint32_t>(sequences_.size()));
        if (inserted)
            sequences_.push_back(sequence);
        return it->second;
    }
    // Returned by reference so that a loader can move the sequences out, as its last use of the
    // pool.
    std::vector<std::vector<OutputT>>& Sequences() { return sequences_; }

private:
    std::vector<std::vector<OutputT>> sequences_;
    std::map<std::string, std::uint32_t> index_;
};

// Sequences of the run-time form get 8-bit ids; count the distinct sequences actually left in cells.
template <class Reader>
void CheckSequenceCount(Reader& reader, const std::vector<std::uint32_t>& cellOutputs, std::size_t poolSize) {
    // Counts only the indices still held by some cell, so a sequence interned for an entry that a
    // later entry overwrote takes no id. Index 0 always counts: e.g. cells holding only 0, 5 and 9
    // make 3.
    std::vector<bool> used(poolSize, false);
    used[0] = true;
    std::size_t distinct = 1;
    for (std::uint32_t index : cellOutputs)
        if (!used[index]) {
            used[index] = true;
            ++distinct;
        }
    // No single entry is at fault, so the offset reported is where reading stands after the last
    // output entry.
    if (distinct > 256)
        reader.Fail("the table needs " + std::to_string(distinct) +
                    " distinct output sequences; at most 256 can be numbered");
}

} // namespace

// ---- twFSMSpecification ----------------------------------------------------------------------

template <class InputT, class StateT>
StateT twFSMSpecification<InputT, StateT>::GetNextState(StateT state, InputT input) const {
    // One row of InputCount cells per state. A state past the last row throws rather than reading
    // past nextStates_, and so does every state when no table is loaded.
    const std::size_t cell = static_cast<std::size_t>(state) * InputCount + static_cast<unsigned char>(input);
    if (cell >= nextStates_.size())
        throw twException(0, L"Grammar table: no next state for state " + ToString(unsigned{state}));
    return nextStates_[cell];
}

template <class InputT, class StateT>
const std::string& twFSMSpecification<InputT, StateT>::GetStateName(std::size_t state) const {
    // Numbers out of range, which is every number when no names were loaded, give this empty
    // string rather than throwing.
    static const std::string none;
    return state < stateNames_.size() ? stateNames_[state] : none;
}

template <class InputT, class StateT>
const std::string& twFSMSpecification<InputT, StateT>::GetInputName(std::size_t input) const {
    static const std::string none;
    return input < inputNames_.size() ? inputNames_[input] : none;
}

// Leaves no table: with nextStates_ empty, GetNextState throws for every state.
template <class InputT, class StateT>
void twFSMSpecification<InputT, StateT>::ResetSpecification() {
    stateCount_ = 0;
    startState_ = reservedState_ = errorState_ = 0;
    cellCount_ = 0;
    nextStates_.clear();
    stateNames_.clear();
    inputNames_.clear();
}

template <class InputT, class StateT>
void twFSMSpecification<InputT, StateT>::LoadNames(const twstring& path) {
    // When OpenFile gives no file, the names are left as they were, whereas LoadByPath clears the
    // table in that case.
    CheckRegularFile(path);
    std::unique_ptr<std::FILE, FileCloser> file(OpenFile(path, "rb"));
    if (!file)
        return;
    FileSource source(file.get());
    Reader<FileSource> reader(source, path, L"names file");
    // Layout: 256 NUL-ended byte names, a u32 state count, then that many NUL-ended state names;
    // bytes after them are not checked. Both lists fill locals and replace the members only after
    // the last name, so a malformed file leaves the earlier names.
    std::vector<std::string> inputNames;
    inputNames.reserve(Inputs);
    for (std::size_t i = 0; i < Inputs; ++i)
        inputNames.push_back(reader.CString("a byte name"));
    const std::uint64_t countOffset = reader.Offset();
    const std::uint32_t count = reader.U32("the state count");
    if (count > MaxStates)
        reader.FailAt(countOffset, "state count " + std::to_string(count) + " exceeds 65536");
    // Each name is at least its NUL, so one byte per name is the least the count can need.
    reader.CheckCount(count, 1, "state count");
    std::vector<std::string> stateNames;
    stateNames.reserve(reader.SafeReserve(count, 1));
    for (std::uint32_t i = 0; i < count; ++i)
        stateNames.push_back(reader.CString("a state name"));
    inputNames_ = std::move(inputNames);
    stateNames_ = std::move(stateNames);
}

// ---- twOutputFSMSpecification ----------------------------------------------------------------

template <class InputT, class OutputT, class StateT>
std::span<const OutputT> twOutputFSMSpecification<InputT, OutputT, StateT>::GetOutput(StateT state,
                                                                                      InputT input) const {
    // outputSequences_[0] is the empty sequence, so a cell that no entry named gives an empty
    // span. The span views the stored sequence and holds only until the table is loaded again or
    // reset.
    const std::size_t cell = static_cast<std::size_t>(state) * Inputs + static_cast<unsigned char>(input);
    if (cell >= cellOutputs_.size())
        throw twException(0, L"Grammar table: no output for state " + ToString(unsigned{state}));
    return outputSequences_[cellOutputs_[cell]];
}

// Gives the pool index, not the sequence: equal sequences give equal indices, which Optimize
// relies on to number them.
template <class InputT, class OutputT, class StateT>
std::uint32_t twOutputFSMSpecification<InputT, OutputT, StateT>::GetOutputSequenceIndex(StateT state,
                                                                                        InputT input) const {
    const std::size_t cell = static_cast<std::size_t>(state) * Inputs + static_cast<unsigned char>(input);
    if (cell >= cellOutputs_.size())
        throw twException(0, L"Grammar table: no output for state " + ToString(unsigned{state}));
    return cellOutputs_[cell];
}

// Also resets the base tables, so after this no lookup finds a cell.
template <class InputT, class OutputT, class StateT>
void twOutputFSMSpecification<InputT, OutputT, StateT>::ResetOutputSpecification() {
    this->ResetSpecification();
    outputCellCount_ = 0;
    cellOutputs_.clear();
    outputSequences_.clear();
    outputNames_.clear();
}

template <class InputT, class OutputT, class StateT>
template <class Source>
std::uint64_t twOutputFSMSpecification<InputT, OutputT, StateT>::ReadCompactFrom(Source& source) {
    // The parameter is already a Reader, made by ReadCompact or LoadByPath; every offset below
    // counts from where that Reader began. Layout after the header: classes, transitions, output
    // entries, output names.
    auto& reader = source;
    const auto header = ReadHeader(reader);
    // ReadHeader bounds stateCount to 65536, so there are at most 16,777,216 cells.
    const std::size_t cells = static_cast<std::size_t>(header.stateCount) * Inputs;

    // Byte classes: 0..255 the single bytes, then the listed ones.
    const std::uint64_t classCountOffset = reader.Offset();
    const std::uint32_t classCount = reader.U32("the class count");
    // Each class is at least its 4-byte length.
    reader.CheckCount(classCount, 4, "class count");
    // Listed classes are numbered from 256, so 65280 of them bring the total to 65536, the most a
    // u16 class field can name; one more fails.
    if (classCount > 0xFFFFu - Inputs + 1)
        reader.FailAt(classCountOffset,
                      "class count " + std::to_string(classCount) + " exceeds 16-bit class numbers");
    // Each class as the list of its distinct bytes, so that applying a record touches only those.
    std::vector<std::vector<unsigned char>> classes(Inputs);
    for (std::size_t b = 0; b < Inputs; ++b)
        classes[b].push_back(static_cast<unsigned char>(b));
    // Reserves only as much as the bytes left can back, counting at least 4 bytes per class.
    classes.reserve(Inputs + reader.SafeReserve(classCount, 4));
    for (std::uint32_t c = 0; c < classCount; ++c) {
        const std::uint32_t length = reader.U32("a class length");
        const std::string members = reader.Bytes(length, "a class");
        std::bitset<Inputs> set;
        // Repeated bytes are dropped and first appearances keep their order: the members "aba"
        // give {a, b}.
        std::vector<unsigned char> bytes;
        for (char m : members)
            if (!set.test(static_cast<unsigned char>(m))) {
                set.set(static_cast<unsigned char>(m));
                bytes.push_back(static_cast<unsigned char>(m));
            }
        classes.push_back(std::move(bytes));
    }
    // Both record kinds begin with a u16 state and a u16 class, so a bad class is reported 2 bytes
    // after the start of its record.
    const auto checkRecord = [&](std::uint64_t offset, std::uint32_t state, std::uint32_t cls) {
        if (state >= header.stateCount)
            reader.FailAt(offset, "state " + std::to_string(state) + " is outside the " +
                                      std::to_string(header.stateCount) + " states");
        if (cls >= classes.size())
            reader.FailAt(offset + 2, "class " + std::to_string(cls) + " is outside the " +
                                          std::to_string(classes.size()) + " classes");
    };

    // Transitions.
    const std::uint32_t transitionCount = reader.U32("the transition count");
    reader.CheckCount(transitionCount, 6, "transition count");
    // Every cell that no transition names goes to the error state.
    std::vector<StateT> nextStates(cells, header.error);
    std::uint64_t cellCount = 0;
    for (std::uint32_t t = 0; t < transitionCount; ++t) {
        const std::uint64_t offset = reader.Offset();
        const std::uint16_t state = reader.U16("a transition");
        const std::uint16_t cls = reader.U16("a transition");
        const std::uint16_t next = reader.U16("a transition");
        checkRecord(offset, state, cls);
        if (next >= header.stateCount)
            reader.FailAt(offset + 4, "next state " + std::to_string(next) + " is outside the " +
                                          std::to_string(header.stateCount) + " states");
        // Records apply in file order, so a later record for the same state and byte overwrites an
        // earlier one. E.g. state 3 with a class {a, b} sets cells 3 * 256 + 97 and 3 * 256 + 98
        // to next.
        for (unsigned char b : classes[cls])
            nextStates[static_cast<std::size_t>(state) * Inputs + b] = next;
        // cellCount sums the class sizes of the records whose next state is not the error state.
        if (next != header.error)
            cellCount += classes[cls].size();
    }

    // Output entries; symbol indices are checked once the names are known.
    const std::uint32_t entryCount = reader.U32("the output entry count");
    // A u16 state, a u16 class and a u8 length make 5 bytes even when there are no symbols.
    reader.CheckCount(entryCount, 5, "output entry count");
    SequencePool<OutputT> pool;
    // 0 is the pool's empty sequence, so a cell that no entry names outputs nothing.
    std::vector<std::uint32_t> cellOutputs(cells, 0);
    std::uint64_t outputCellCount = 0;
    unsigned highestSymbol = 0;
    std::uint64_t highestSymbolOffset = 0;
    bool anySymbol = false;
    for (std::uint32_t e = 0; e < entryCount; ++e) {
        const std::uint64_t offset = reader.Offset();
        const std::uint16_t state = reader.U16("an output entry");
        const std::uint16_t cls = reader.U16("an output entry");
        checkRecord(offset, state, cls);
        // The length is a u8, so one entry carries at most 255 symbols.
        const std::uint8_t length = reader.U8("an output entry");
        const std::uint64_t symbolsOffset = reader.Offset();
        const std::string symbols = reader.Bytes(length, "an output entry");
        std::vector<OutputT> sequence(symbols.begin(), symbols.end());
        // Only a strictly greater symbol replaces the highest, so the offset kept is that of its
        // first appearance. E.g. symbols 3, 7 read from byte 40 and then 7 from byte 60 keep 7 at
        // byte 41.
        for (std::size_t i = 0; i < sequence.size(); ++i)
            if (!anySymbol || static_cast<unsigned>(sequence[i]) > highestSymbol) {
                anySymbol = true;
                highestSymbol = static_cast<unsigned>(sequence[i]);
                highestSymbolOffset = symbolsOffset + i;
            }
        // A sequence that appears in several entries is stored once.
        const std::uint32_t index = pool.Intern(sequence);
        for (unsigned char b : classes[cls])
            cellOutputs[static_cast<std::size_t>(state) * Inputs + b] = index;
        outputCellCount += classes[cls].size();
    }
    // Runs after all entries, so only the sequences that some cell still holds are counted.
    CheckSequenceCount(reader, cellOutputs, pool.Sequences().size());

    // Output names.
    const std::uint32_t nameCount = reader.U32("the output-name count");
    // Each name is at least its NUL byte.
    reader.CheckCount(nameCount, 1, "output-name count");
    std::vector<std::string> names;
    names.reserve(reader.SafeReserve(nameCount, 1));
    for (std::uint32_t q = 0; q < nameCount; ++q)
        names.push_back(reader.CString("an output name"));
    // Symbols index the output names; a symbol out of range is reported at the byte that held it.
    if (anySymbol && highestSymbol >= nameCount)
        reader.FailAt(highestSymbolOffset, "output symbol " + std::to_string(highestSymbol) +
                                               " is outside the " + std::to_string(nameCount) +
                                               " output names");

    // All reads and checks are done, and only from here on is member state replaced, so any fault
    // above leaves the previous table.
    ResetOutputSpecification();
    this->stateCount_ = header.stateCount;
    this->startState_ = header.start;
    this->reservedState_ = header.reserved;
    this->errorState_ = header.error;
    // Clamped, so a sum beyond 32 bits stays at the maximum instead of wrapping.
    this->cellCount_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(cellCount, 0xFFFFFFFFu));
    this->nextStates_ = std::move(nextStates);
    outputCellCount_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(outputCellCount, 0xFFFFFFFFu));
    cellOutputs_ = std::move(cellOutputs);
    outputSequences_ = std::move(pool.Sequences());
    outputNames_ = std::move(names);
    // The bytes consumed since the Reader began; whatever follows the table is left unread.
    return reader.Offset();
}

template <class InputT, class OutputT, class StateT>
template <class Source>
std::uint64_t twOutputFSMSpecification<InputT, OutputT, StateT>::ReadIndexedFrom(Source& source) {
    // Same Reader parameter as ReadCompactFrom, but with no classes: each entry names its cell by
    // index, state * 256 + byte.
    auto& reader = source;
    const auto header = ReadHeader(reader);
    const std::size_t cells = static_cast<std::size_t>(header.stateCount) * Inputs;
    // E.g. with 2 states there are 512 cells, so cell 512 fails at the first byte of its entry.
    const auto checkCell = [&](std::uint64_t offset, std::uint32_t cell) {
        if (cell >= cells)
            reader.FailAt(offset, "cell " + std::to_string(cell) + " is outside the " +
                                      std::to_string(cells) + " cells of the table");
    };

    const std::uint32_t entryCount = reader.U32("the entry count");
    // Each entry is a u32 cell and a u16 next state.
    reader.CheckCount(entryCount, 6, "entry count");
    std::vector<StateT> nextStates(cells, header.error);
    for (std::uint32_t e = 0; e < entryCount; ++e) {
        const std::uint64_t offset = reader.Offset();
        const std::uint32_t cell = reader.U32("a next-state entry");
        const std::uint16_t next = reader.U16("a next-state entry");
        checkCell(offset, cell);
        if (next >= header.stateCount)
            reader.FailAt(offset + 4, "next state " + std::to_string(next) + " is outside the " +
                                          std::to_string(header.stateCount) + " states");
        // A cell named twice keeps the next state of the last entry.
        nextStates[cell] = next;
    }

    // Each state name is at least its 4-byte length.
    reader.CheckCount(header.stateCount, 4, "state count");
    std::vector<std::string> stateNames;
    // Reserved without SafeReserve: ReadHeader has bounded the count to 65536, so the reservation
    // stays bounded even when the size is unknown.
    stateNames.reserve(header.stateCount);
    for (std::uint32_t s = 0; s < header.stateCount; ++s)
        stateNames.push_back(reader.Bytes(reader.U32("a state name length"), "a state name"));
    std::vector<std::string> inputNames;
    inputNames.reserve(Inputs);
    for (std::size_t b = 0; b < Inputs; ++b)
        inputNames.push_back(reader.Bytes(reader.U32("a byte name length"), "a byte name"));

    const std::uint32_t outputCount = reader.U32("the output entry count");
    // Each entry is at least a u32 cell and a u8 length.
    reader.CheckCount(outputCount, 5, "output entry count");
    SequencePool<OutputT> pool;
    std::vector<std::uint32_t> cellOutputs(cells, 0);
    unsigned highestSymbol = 0;
    std::uint64_t highestSymbolOffset = 0;
    bool anySymbol = false;
    for (std::uint32_t e = 0; e < outputCount; ++e) {
        const std::uint64_t offset = reader.Offset();
        const std::uint32_t cell = reader.U32("an output entry");
        checkCell(offset, cell);
        const std::uint8_t length = reader.U8("an output entry");
        const std::uint64_t symbolsOffset = reader.Offset();
        const std::string symbols = reader.Bytes(length, "an output entry");
        std::vector<OutputT> sequence(symbols.begin(), symbols.end());
        for (std::size_t i = 0; i < sequence.size(); ++i)
            if (!anySymbol || static_cast<unsigned>(sequence[i]) > highestSymbol) {
                anySymbol = true;
                highestSymbol = static_cast<unsigned>(sequence[i]);
                highestSymbolOffset = symbolsOffset + i;
            }
        cellOutputs[cell] = pool.Intern(sequence);
    }
    CheckSequenceCount(reader, cellOutputs, pool.Sequences().size());

    const std::uint32_t nameCount = reader.U32("the output-name count");
    // In this layout names carry a u32 length instead of a NUL, so each takes at least 4 bytes.
    reader.CheckCount(nameCount, 4, "output-name count");
    std::vector<std::string> names;
    names.reserve(reader.SafeReserve(nameCount, 4));
    for (std::uint32_t q = 0; q < nameCount; ++q)
        names.push_back(reader.Bytes(reader.U32("an output name length"), "an output name"));
    if (anySymbol && highestSymbol >= nameCount)
        reader.FailAt(highestSymbolOffset, "output symbol " + std::to_string(highestSymbol) +
                                               " is outside the " + std::to_string(nameCount) +
                                               " output names");

    ResetOutputSpecification();
    this->stateCount_ = header.stateCount;
    this->startState_ = header.start;
    this->reservedState_ = header.reserved;
    this->errorState_ = header.error;
    // The number of next-state entries read, whereas the compact layout sums class sizes.
    this->cellCount_ = entryCount;
    this->nextStates_ = std::move(nextStates);
    this->stateNames_ = std::move(stateNames);
    this->inputNames_ = std::move(inputNames);
    outputCellCount_ = outputCount;
    cellOutputs_ = std::move(cellOutputs);
    outputSequences_ = std::move(pool.Sequences());
    outputNames_ = std::move(names);
    return reader.Offset();
}

// Reads from the file's current position and stops after the table, leaving any following bytes to
// the caller; the result is the table's length in bytes.
template <class InputT, class OutputT, class StateT>
std::uint64_t twOutputFSMSpecification<InputT, OutputT, StateT>::ReadCompact(std::FILE* file,
                                                                             const twstring& sourceName) {
    FileSource source(file);
    Reader<FileSource> reader(source, sourceName, L"grammar table");
    return ReadCompactFrom(reader);
}

template <class InputT, class OutputT, class StateT>
std::uint64_t twOutputFSMSpecification<InputT, OutputT, StateT>::ReadCompact(std::istream& stream,
                                                                             const twstring& sourceName) {
    // For a stream that cannot seek, no count is checked ahead, and containers grow only with the
    // bytes read.
    StreamSource source(stream);
    Reader<StreamSource> reader(source, sourceName, L"grammar table");
    return ReadCompactFrom(reader);
}

template <class InputT, class OutputT, class StateT>
std::uint64_t
twOutputFSMSpecification<InputT, OutputT, StateT>::ReadCompact(std::span<const unsigned char> bytes,
                                                               const twstring& sourceName) {
    // The bytes need to stay valid only during the call: everything kept is copied into strings
    // and vectors as it is read.
    SpanSource source(bytes);
    Reader<SpanSource> reader(source, sourceName, L"grammar table");
    return ReadCompactFrom(reader);
}

template <class InputT, class OutputT, class StateT>
std::uint64_t twOutputFSMSpecification<InputT, OutputT, StateT>::ReadIndexed(std::FILE* file,
                                                                             const twstring& sourceName) {
    FileSource source(file);
    Reader<FileSource> reader(source, sourceName, L"grammar table");
    return ReadIndexedFrom(reader);
}

template <class InputT, class OutputT, class StateT>
std::uint64_t twOutputFSMSpecification<InputT, OutputT, StateT>::ReadIndexed(std::istream& stream,
                                                                             const twstring& sourceName) {
    StreamSource source(stream);
    Reader<StreamSource> reader(source, sourceName, L"grammar table");
    return ReadIndexedFrom(reader);
}

template <class InputT, class OutputT, class StateT>
std::uint64_t
twOutputFSMSpecification<InputT, OutputT, StateT>::ReadIndexed(std::span<const unsigned char> bytes,
                                                               const twstring& sourceName) {
    SpanSource source(bytes);
    Reader<SpanSource> reader(source, sourceName, L"grammar table");
    return ReadIndexedFrom(reader);
}

template <class InputT, class OutputT, class StateT>
template <class ReadFn>
int twOutputFSMSpecification<InputT, OutputT, StateT>::LoadByPath(const twstring& path, ReadFn read) {
    // A path that OpenFile does not open is no error here: the table is cleared and 0 returned.
    CheckRegularFile(path);
    std::unique_ptr<std::FILE, FileCloser> file(OpenFile(path, "rb"));
    if (!file) {
        ResetOutputSpecification();
        return 0;
    }
    FileSource source(file.get());
    // The Reader is handed to read, a pointer to ReadCompactFrom or ReadIndexedFrom, called on the
    // table made aside below.
    Reader<FileSource> reader(source, path, L"grammar table");
    // Read aside: bytes after the table refuse the file, and a refused file must leave the table
    // read before in place.
    twOutputFSMSpecification table;
    (table.*read)(reader);
    // When the file's size is known this tests remaining_ without reading; otherwise it reads one
    // byte to see whether any is left.
    if (!reader.AtEnd())
        reader.Fail("unexpected bytes after the end of the table");
    *this = std::move(table);
    // release hands the file to fclose so that the unique_ptr does not close it again, and the
    // result is fclose's, 0 when the close succeeds. If any step above throws, the unique_ptr
    // closes the file.
    return std::fclose(file.release());
}

template <class InputT, class OutputT, class StateT>
int twOutputFSMSpecification<InputT, OutputT, StateT>::LoadCompact(const twstring& path) {
    // The member template is named for Reader<FileSource>, the reader that LoadByPath makes.
    return LoadByPath(path, &twOutputFSMSpecification::template ReadCompactFrom<Reader<FileSource>>);
}

template <class InputT, class OutputT, class StateT>
int twOutputFSMSpecification<InputT, OutputT, StateT>::LoadIndexed(const twstring& path) {
    return LoadByPath(path, &twOutputFSMSpecification::template ReadIndexedFrom<Reader<FileSource>>);
}

// ---- twOptimizedOutputFSMSpecification -------------------------------------------------------

template <class InputT, class OutputT, class StateT, class OutputIdT, unsigned BlockSize>
void twOptimizedOutputFSMSpecification<InputT, OutputT, StateT, OutputIdT, BlockSize>::Optimize(
    const twOutputFSMSpecification<InputT, OutputT, StateT>& loaded) {
    const std::uint32_t stateCount = loaded.GetStateCount();
    std::vector<Row> rows;
    std::vector<Cell> blocks;
    // sequences[0] is the empty sequence, taking id 0 for pool entry 0.
    std::vector<std::vector<OutputT>> sequences(1);
    // Ids in order of first appearance; the loaded table has already made equal sequences share
    // one pool entry, so the pool index stands for the sequence.
    const auto& pool = loaded.GetOutputSequencePool();
    constexpr std::size_t Unassigned = std::numeric_limits<std::size_t>::max();
    // Maps a pool index to its run-time id. A table with no pool, as after a reset, leaves this
    // empty, and then no cell is visited because stateCount is 0.
    std::vector<std::size_t> idOfPoolEntry(pool.size(), Unassigned);
    if (!idOfPoolEntry.empty())
        idOfPoolEntry[0] = 0;
    if (stateCount > 0) {
        // BlockSize rows per state, one for each high part of the byte.
        rows.reserve(static_cast<std::size_t>(stateCount) * BlockSize);
        for (std::uint32_t state = 0; state < stateCount; ++state)
            for (unsigned high = 0; high < BlockSize; ++high) {
                Cell cells[BlockSize];
                bool uniform = true;
                for (unsigned low = 0; low < BlockSize; ++low) {
                    // With BlockSize 16, row high covers the bytes high * 16 to high * 16 + 15;
                    // e.g. row 4 covers 0x40 to 0x4F.
                    const auto input = static_cast<InputT>(high * BlockSize + low);
                    const std::uint32_t entry =
                        loaded.GetOutputSequenceIndex(static_cast<StateT>(state), input);
                    std::size_t& id = idOfPoolEntry[entry];
                    // Ids are given out in order of first appearance over states, rows and bytes,
                    // so the numbering depends only on the cells.
                    if (id == Unassigned) {
                        // Checked before adding, so the run-time form holds at most
                        // MaxOutputSequences sequences, id 0 included.
                        if (sequences.size() >= MaxOutputSequences)
                            throw twException(0, L"Malformed grammar table 'memory': more than " +
                                                     ToString(static_cast<unsigned>(MaxOutputSequences)) +
                                                     L" distinct output sequences");
                        id = sequences.size();
                        sequences.push_back(pool[entry]);
                    }
                    cells[low] = {loaded.GetNextState(static_cast<StateT>(state), input),
                                  static_cast<OutputIdT>(id)};
                    if (cells[low].nextState != cells[0].nextState ||
                        cells[low].outputId != cells[0].outputId)
                        uniform = false;
                }
                // A row whose cells are all equal keeps that one cell in the row itself and takes
                // no block.
                if (uniform) {
                    rows.push_back({UniformRow, cells[0].nextState, cells[0].outputId});
                } else {
                    // Stores the block's number, not its offset: blocks holds BlockSize cells per
                    // block, so blocks.size() / BlockSize before the insert is the number of the
                    // new block. cells[0] is kept in the row too, though Lookup reads the block.
                    rows.push_back({static_cast<std::uint32_t>(blocks.size() / BlockSize), cells[0].nextState,
                                    cells[0].outputId});
                    blocks.insert(blocks.end(), cells, cells + BlockSize);
                }
            }
    }
    this->ResetOutputSpecification();
    this->stateCount_ = stateCount;
    this->startState_ = loaded.GetStartState();
    this->reservedState_ = loaded.GetReservedState();
    this->errorState_ = loaded.GetErrorState();
    this->cellCount_ = loaded.GetCellCount();
    for (std::size_t s = 0; s < loaded.GetStateNameCount(); ++s)
        this->stateNames_.push_back(loaded.GetStateName(s));
    for (std::size_t b = 0; b < loaded.GetInputNameCount(); ++b)
        this->inputNames_.push_back(loaded.GetInputName(b));
    this->outputCellCount_ = loaded.GetOutputCellCount();
    this->outputNames_ = loaded.GetOutputNames();
    // The sequences laid end to end: sequence i runs from symbols[starts[i]] up to
    // symbols[starts[i + 1]]. E.g. {}, {5, 6}, {9} give symbols 5, 6, 9 and starts 0, 0, 2, 3.
    std::vector<OutputT> symbols;
    std::vector<std::uint32_t> starts;
    starts.reserve(sequences.size() + 1);
    for (const auto& sequence : sequences) {
        starts.push_back(static_cast<std::uint32_t>(symbols.size()));
        symbols.insert(symbols.end(), sequence.begin(), sequence.end());
    }
    starts.push_back(static_cast<std::uint32_t>(symbols.size()));
    // The tables go into one shared RuntimeTables, and the members are assigned from its contents
    // before the pointer moves into runtime_; moving a shared_ptr leaves the object it points to
    // in place.
    auto runtime = std::make_shared<RuntimeTables>();
    runtime->rows = std::move(rows);
    runtime->blocks = std::move(blocks);
    runtime->sequences = std::move(sequences);
    runtime->symbols = std::move(symbols);
    runtime->starts = std::move(starts);
    rows_ = runtime->rows;
    blocks_ = runtime->blocks;
    runtimeSequences_ = runtime->sequences;
    runtimeSymbols_ = runtime->symbols;
    runtimeStarts_ = runtime->starts;
    runtime_ = std::move(runtime);
}

template <class InputT, class OutputT, class StateT, class OutputIdT, unsigned BlockSize>
void twOptimizedOutputFSMSpecification<InputT, OutputT, StateT, OutputIdT, BlockSize>::BuildFromStream(
    std::istream& stream, bool compact, const twstring& sourceName) {
    // Loaded aside and then optimized, so a fault in reading throws before Optimize and leaves
    // this object as it was. Bytes after the table are left in the stream.
    twOutputFSMSpecification<InputT, OutputT, StateT> loaded;
    if (compact)
        loaded.ReadCompact(stream, sourceName);
    else
        loaded.ReadIndexed(stream, sourceName);
    Optimize(loaded);
}

template <class InputT, class OutputT, class StateT, class OutputIdT, unsigned BlockSize>
void twOptimizedOutputFSMSpecification<InputT, OutputT, StateT, OutputIdT, BlockSize>::BuildFromPath(
    const twstring& path, bool compact) {
    // Unlike BuildFromStream, bytes after the table refuse the file. A path that OpenFile does not
    // open leaves loaded with no states, and the result is an empty table in which every Lookup
    // throws.
    twOutputFSMSpecification<InputT, OutputT, StateT> loaded;
    if (compact)
        loaded.LoadCompact(path);
    else
        loaded.LoadIndexed(path);
    Optimize(loaded);
}

template <class InputT, class OutputT, class StateT, class OutputIdT, unsigned BlockSize>
auto twOptimizedOutputFSMSpecification<InputT, OutputT, StateT, OutputIdT, BlockSize>::Lookup(
    StateT state, InputT input) const -> Cell {
    // The byte is split into two 4-bit halves by the shift of 4 and the mask of 15, which fit the
    // BlockSize of 16 instantiated below. E.g. state 2 and byte 0x4A give row 2 * 16 + 4 = 36, and
    // a block row then gives blocks[block * 16 + 10].
    const std::size_t rowIndex =
        static_cast<std::size_t>(state) * BlockSize + (static_cast<unsigned char>(input) >> 4);
    // Only the state can be out of range here, since the high half is at most 15; an empty table
    // throws for every state.
    if (rowIndex >= rows_.size())
        throw twException(0, L"Grammar table: state " + ToString(unsigned{state}) + L" is outside the table");
    const Row& row = rows_[rowIndex];
    if (row.block == UniformRow)
        return {row.nextState, row.outputId};
    return blocks_[static_cast<std::size_t>(row.block) * BlockSize +
                   (static_cast<unsigned char>(input) & 15)];
}

// The member functions are defined in this file, so these explicit instantiations let other files
// use these types: byte inputs and outputs, 16-bit states, 8-bit output ids and rows of 16.
template class twFSMSpecification<unsigned char, unsigned short>;
template class twOutputFSMSpecification<unsigned char, unsigned char, unsigned short>;
template class twOptimizedOutputFSMSpecification<unsigned char, unsigned char, unsigned short, unsigned char,
                                                 16>;

} // namespace misc
