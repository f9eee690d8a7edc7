/*
 * Tests the byte-driven state-machine tables. twByteOutputFSMSpecification reads a table of next
 * states and output-symbol sequences, in a compact or an indexed binary form, from memory, a FILE,
 * a stream or a path, plus an optional names file. twByteOptimizedFSMSpecification turns a loaded
 * table into rows of 16 bytes per state for lookup. Sample tables and injected faults come from
 * twParserTestTables.h. The rules checked throughout: a reader returns the bytes it consumed and
 * stops after the table; every truncated or malformed input throws, naming the source and byte
 * offset; and a failed read leaves the table read before untouched.
 */
#include "misc/twException.h"
#include "misc/twFileName.h"
#include "misc/twParserTables.h"
#include "twParserTestTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

using namespace misc;
using namespace parsertest;

namespace {

// Returns the description of the twException the action threw, or a marker text when nothing was
// thrown, so tests can search the message with find.
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const twException& e) {
        return DescribeException(e);
    }
    return "(no exception)";
}

// ---- Reading ---------------------------------------------------------------------------------

TEST(CompactTable, ReadsHeaderCellsAndOutputs) {
    twByteOutputFSMSpecification spec;
    const std::string bytes = SampleTable().Bytes();
    // The sample has 4 states with start 0, error 2 and reserved 3; ReadCompact returns the bytes
    // consumed, here the whole buffer.
    EXPECT_EQ(spec.ReadCompact(AsSpan(bytes)), bytes.size());
    EXPECT_EQ(spec.GetStateCount(), 4u);
    EXPECT_EQ(spec.GetStartState(), 0);
    EXPECT_EQ(spec.GetErrorState(), 2);
    EXPECT_EQ(spec.GetReservedState(), 3);
    EXPECT_EQ(spec.GetNextState(0, 'a'), 1);
    EXPECT_EQ(spec.GetNextState(1, 'b'), 0);
    for (char c : std::string("xyz"))
        EXPECT_EQ(spec.GetNextState(0, c), 0);
    // A cell that no transition names leads to the error state and emits nothing.
    EXPECT_EQ(spec.GetNextState(0, 'b'), 2);
    EXPECT_TRUE(spec.GetOutput(0, 'b').empty());
    // The error state stays in itself, here for 'a'.
    EXPECT_EQ(spec.GetNextState(2, 'a'), 2);
    // An output sequence holds indices into the output-name list, so {0, 1} means "{Push}" then
    // "{Done}".
    EXPECT_EQ(std::vector<unsigned char>(spec.GetOutput(1, 'b').begin(), spec.GetOutput(1, 'b').end()),
              (std::vector<unsigned char>{0, 1}));
    EXPECT_EQ(std::vector<unsigned char>(spec.GetOutput(0, 'y').begin(), spec.GetOutput(0, 'y').end()),
              (std::vector<unsigned char>{0}));
    EXPECT_EQ(spec.GetOutputNames(), (std::vector<std::string>{"{Push}", "{Done}"}));
    // Transitions to states other than the error state count their class sizes: a, b and x y z.
    EXPECT_EQ(spec.GetCellCount(), 5u);
    // Output entries count their class sizes, the empty entry included: b, x y z and q.
    EXPECT_EQ(spec.GetOutputCellCount(), 5u);
}

TEST(CompactTable, FileStreamAndMemoryReadersAgree) {
    // The same table followed by junk goes through the FILE, stream and memory readers. Each must
    // consume only the table, leaving the next read at the 't' of "trailing", and all must agree
    // on every cell.
    const std::string bytes = SampleTable().Bytes();
    TempFile file("compact.bin", bytes + "trailing");
    twByteOutputFSMSpecification fromFile;
    {
        std::unique_ptr<std::FILE, FileCloser> handle(std::fopen(file.Path().c_str(), "rb"));
        EXPECT_EQ(fromFile.ReadCompact(handle.get(), L"compact.bin"), bytes.size());
        // The reader stops right after the table.
        EXPECT_EQ(std::fgetc(handle.get()), 't');
    }
    std::istringstream stream(bytes + "trailing");
    twByteOutputFSMSpecification fromStream;
    EXPECT_EQ(fromStream.ReadCompact(stream), bytes.size());
    EXPECT_EQ(stream.get(), 't');
    twByteOutputFSMSpecification fromMemory;
    fromMemory.ReadCompact(AsSpan(bytes));
    // Compares all 4 x 256 cells, both next state and output.
    for (unsigned s = 0; s < 4; ++s)
        for (unsigned b = 0; b < 256; ++b) {
            const auto state = static_cast<unsigned short>(s);
            const auto input = static_cast<unsigned char>(b);
            EXPECT_EQ(fromFile.GetNextState(state, input), fromMemory.GetNextState(state, input));
            EXPECT_EQ(fromStream.GetNextState(state, input), fromMemory.GetNextState(state, input));
            EXPECT_TRUE(
                std::ranges::equal(fromFile.GetOutput(state, input), fromMemory.GetOutput(state, input)));
            EXPECT_TRUE(
                std::ranges::equal(fromStream.GetOutput(state, input), fromMemory.GetOutput(state, input)));
        }
}

TEST(CompactTable, LoaderByPathReadsTheWholeFileOnly) {
    const std::string bytes = SampleTable().Bytes();
    TempFile exact("exact.bin", bytes);
    twByteOutputFSMSpecification spec;
    // Loading by path returns 0 on success.
    EXPECT_EQ(spec.LoadCompact(exact.WidePath()), 0);
    EXPECT_EQ(spec.GetStateCount(), 4u);

    TempFile longer("longer.bin", bytes + "x");
    // By path, any byte after the table refuses the file; the message names the file and the
    // offset where the extra bytes start, which equals the table length.
    const std::string message = MessageOf([&] { spec.LoadCompact(longer.WidePath()); });
    EXPECT_NE(message.find("longer.bin"), std::string::npos) << message;
    EXPECT_NE(message.find("at byte " + std::to_string(bytes.size())), std::string::npos) << message;
}

// Bytes after the table refuse the whole file, so the table read before must stay in place.
TEST(LoadByPath, AFileWithBytesAfterTheTableKeepsTheTableReadBefore) {
    // A six-state table is read first, so a failed load shows up: had anything been replaced, the
    // count would no longer be 6.
    CompactTable six = SampleTable();
    six.stateCount = 6;
    const struct {
        const char* name;
        std::string bytes;
        // A pointer to member lets one body check both loaders.
        int (twByteOutputFSMSpecification::*load)(const twstring&);
    } cases[] = {{"compact", SampleTable().Bytes(), &twByteOutputFSMSpecification::LoadCompact},
                 {"indexed", SampleIndexedTable(), &twByteOutputFSMSpecification::LoadIndexed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        twByteOutputFSMSpecification spec;
        spec.ReadCompact(AsSpan(six.Bytes()));
        TempFile longer("longer.bin", c.bytes + "x");
        const std::string message = MessageOf([&] { (spec.*c.load)(longer.WidePath()); });
        EXPECT_NE(message.find("at byte " + std::to_string(c.bytes.size())), std::string::npos) << message;
        EXPECT_EQ(spec.GetStateCount(), 6u);
        EXPECT_EQ(spec.GetNextState(0, 'a'), 1);
        // The indexed sample carries state names, so a count of 0 shows nothing from the refused
        // file was merged.
        EXPECT_EQ(spec.GetStateNameCount(), 0u);
        EXPECT_EQ(spec.GetOutputNameCount(), 2u);
    }
}

TEST(CompactTable, MissingFileGivesAnEmptySpecification) {
    twByteOutputFSMSpecification spec;
    spec.ReadCompact(AsSpan(SampleTable().Bytes()));
    // A missing file is not an error: the load returns 0 and empties the specification, unlike a
    // malformed file, which keeps the table read before. Lookups then throw.
    EXPECT_EQ(spec.LoadCompact(L"/nonexistent/parserSpec.bin"), 0);
    EXPECT_TRUE(spec.IsEmpty());
    EXPECT_EQ(spec.GetOutputNameCount(), 0u);
    EXPECT_THROW(spec.GetNextState(0, 'a'), twException);

    twByteOptimizedFSMSpecification optimized;
    // Building the optimized form from a missing path likewise leaves it empty, with no rows, and
    // lookups throw.
    optimized.BuildFromPath(L"/nonexistent/parserSpec.bin", true);
    EXPECT_TRUE(optimized.IsEmpty());
    EXPECT_TRUE(optimized.GetRows().empty());
    EXPECT_THROW(optimized.Lookup(0, 'a'), twException);
}

TEST(IndexedTable, ReadsCellsNamesAndOutputs) {
    const std::string bytes = SampleIndexedTable();
    twByteOutputFSMSpecification spec;
    // The indexed sample must describe the same machine as the compact one, cell for cell, while
    // its counts reflect the entries stored in the file.
    EXPECT_EQ(spec.ReadIndexed(AsSpan(bytes)), bytes.size());
    twByteOutputFSMSpecification compact;
    compact.ReadCompact(AsSpan(SampleTable().Bytes()));
    for (unsigned s = 0; s < 4; ++s)
        for (unsigned b = 0; b < 256; ++b) {
            const auto state = static_cast<unsigned short>(s);
            const auto input = static_cast<unsigned char>(b);
            EXPECT_EQ(spec.GetNextState(state, input), compact.GetNextState(state, input)) << s << " " << b;
            EXPECT_TRUE(std::ranges::equal(spec.GetOutput(state, input), compact.GetOutput(state, input)));
        }
    EXPECT_EQ(spec.GetCellCount(), 5u);       // entries in the file
    EXPECT_EQ(spec.GetOutputCellCount(), 4u); // entries in the file
    EXPECT_EQ(spec.GetStateName(1), "after a");
    EXPECT_EQ(spec.GetInputName('a'), "a");
    EXPECT_EQ(spec.GetInputName('\n'), "");
    EXPECT_EQ(spec.GetStateName(99), ""); // outside the list: empty, not a read past it
    EXPECT_EQ(spec.GetOutputNames(), compact.GetOutputNames());

    TempFile file("indexed.bin", bytes);
    twByteOutputFSMSpecification loaded;
    // Loaded by path, the indexed table keeps its state names.
    EXPECT_EQ(loaded.LoadIndexed(file.WidePath()), 0);
    EXPECT_EQ(loaded.GetStateName(1), "after a");
}

// ---- Malformed tables --------------------------------------------------------------------------

TEST(MalformedTable, EveryTruncationIsAnErrorNamingTheSourceAndOffset) {
    // Every proper prefix of each sample, from 0 bytes up to one short of full length, must fail.
    const struct {
        const char* name;
        std::string bytes;
        bool compact;
    } tables[] = {{"compact", SampleTable().Bytes(), true}, {"indexed", SampleIndexedTable(), false}};
    for (const auto& t : tables)
        for (std::size_t length = 0; length < t.bytes.size(); ++length) {
            SCOPED_TRACE(std::string(t.name) + " cut at " + std::to_string(length));
            const std::string cut = t.bytes.substr(0, length);
            twByteOutputFSMSpecification spec;
            // A good table is read first so the checks after the failure can see that it survived.
            spec.ReadCompact(AsSpan(SampleTable().Bytes()));
            const std::string message = MessageOf([&] {
                // A stream has no path, so the message names the source 'memory'.
                std::istringstream stream(cut);
                if (t.compact)
                    spec.ReadCompact(stream);
                else
                    spec.ReadIndexed(stream);
            });
            EXPECT_NE(message.find("'memory' at byte "), std::string::npos) << message;
            // Nothing half-read is kept: the table read before is still there.
            EXPECT_EQ(spec.GetStateCount(), 4u);
            EXPECT_EQ(spec.GetNextState(0, 'a'), 1);
        }
    // Through a file, the message names the path.
    TempFile file("truncated.bin", SampleTable().Bytes().substr(0, 30));
    twByteOutputFSMSpecification spec;
    const std::string message = MessageOf([&] { spec.LoadCompact(file.WidePath()); });
    EXPECT_NE(message.find(file.Path()), std::string::npos) << message;
}

// One injected fault: the case name, the altered sample and a message fragment that includes the
// offset.
struct MalformedCase {
    const char* name;
    CompactTable table;
    std::string expected; // part of the message, with the offset
};

TEST(MalformedTable, OutOfRangeValuesAndOversizedCountsAreErrors) {
    std::vector<MalformedCase> cases;
    // Each case starts from a fresh sample and applies one change, so every case tests exactly one
    // fault.
    const auto add = [&](const char* name, auto change, std::string expected) {
        CompactTable t = SampleTable();
        change(t);
        cases.push_back({name, t, std::move(expected)});
    };
    // Offsets: header 10 bytes, class count at 10, class "xyz" 14..20, transition count at 21, the
    // first transition at 25.
    add(
        "no states", [](CompactTable& t) { t.stateCount = 0; }, "at byte 0: state count 0");
    // The header is a 4-byte state count at 0 and 2-byte start, reserved and error states at 4, 6
    // and 8, which makes it 10 bytes. Both 0 and 70000 are refused at byte 0.
    add(
        "too many states", [](CompactTable& t) { t.stateCount = 70000; }, "at byte 0: state count 70000");
    // With 4 states, 4 is the smallest state number outside the table.
    add(
        "start state", [](CompactTable& t) { t.start = 4; }, "at byte 4: start state 4");
    add(
        "reserved state", [](CompactTable& t) { t.reserved = 9; }, "at byte 6: reserved state 9");
    add(
        "error state", [](CompactTable& t) { t.error = 4; }, "at byte 8: error state 4");
    // The first transition holds 2-byte state, class and next-state fields at 25, 27 and 29; each
    // is range-checked at its own offset.
    add(
        "transition state", [](CompactTable& t) { t.transitions[0].state = 4; },
        "at byte 25: state 4 is outside");
    add(
        "transition class", [](CompactTable& t) { t.transitions[0].cls = 257; },
        "at byte 27: class 257 is outside");
    add(
        "transition next state", [](CompactTable& t) { t.transitions[0].next = 4; },
        "at byte 29: next state 4 is outside");
    add(
        "output entry class", [](CompactTable& t) { t.outputs[1].cls = 300; }, "class 300 is outside");
    // With only 2 output names, index 2 is the first one outside.
    add(
        "output symbol index",
        [](CompactTable& t) {
            t.outputs[0].symbols = {0, 2};
        },
        "output symbol 2 is outside the 2 output names");
    // Each count or length far beyond what the data holds is refused with "does not fit", naming
    // the value read.
    add(
        "oversized class count", [](CompactTable& t) { t.classCountOverride = 0xFFFFFFFFu; },
        "at byte 14: class count 4294967295 does not fit");
    add(
        "oversized class length", [](CompactTable& t) { t.classLengthOverride = 0x7FFFFFFFu; },
        "class length 2147483647 does not fit");
    add(
        "oversized transition count", [](CompactTable& t) { t.transitionCountOverride = 0x40000000u; },
        "transition count 1073741824 does not fit");
    add(
        "oversized output count", [](CompactTable& t) { t.outputCountOverride = 0x10000000u; },
        "output entry count 268435456 does not fit");
    add(
        "oversized name count", [](CompactTable& t) { t.nameCountOverride = 0xFFFFFF00u; },
        "output-name count 4294967040 does not fit");
    add(
        "unterminated name", [](CompactTable& t) { t.unterminatedLastName = true; },
        "the data ends before the NUL that ends an output name");
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.name);
        twByteOutputFSMSpecification spec;
        const std::string message = MessageOf([&] { spec.ReadCompact(AsSpan(c.table.Bytes())); });
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        // Through a stream that cannot tell its size the same tables fail cleanly as well.
        UnsizedStream stream(c.table.Bytes());
        EXPECT_THROW(spec.ReadCompact(stream), twException);
    }
}

TEST(MalformedTable, IndexedOutOfRangeCellsAndLengthsAreErrors) {
    // IndexedFaults is set through one designated field per case, so each case injects one fault.
    // 4 states x 256 bytes = 1024 cells, so cell 1024 is the first outside.
    const struct {
        const char* name;
        IndexedFaults faults;
        const char* expected;
    } cases[] = {
        {"next-state cell", {.nextCell = 4 * 256}, "at byte 14: cell 1024 is outside the 1024 cells"},
        {"next state", {.nextState = 4}, "at byte 18: next state 4 is outside"},
        {"output cell", {.outputCell = 5000}, "cell 5000 is outside"},
        {"state name length", {.stateNameLength = 0x7FFFFFFF}, "does not fit"},
        {"output symbol", {.outputSymbol = 7}, "output symbol 7 is outside"},
        {"entry count", {.entryCount = 0x7FFFFFFF}, "entry count 2147483647 does not fit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        twByteOutputFSMSpecification spec;
        const std::string message =
            MessageOf([&] { spec.ReadIndexed(AsSpan(SampleIndexedTable(c.faults))); });
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    }
}

TEST(MalformedTable, MoreThan256OutputSequencesAreRefused) {
    // Refusal comes at 513: the 512 non-empty sequences plus the empty one the other states emit.
    CompactTable t = SampleTable();
    // One distinct sequence per byte of state 0 and per byte of state 1: 512 sequences over 256
    // names, and the empty one of the other states.
    t.outputs.clear();
    t.names.clear();
    // 256 names, so every byte value can be its own symbol.
    for (unsigned i = 0; i < 256; ++i)
        t.names.push_back("{A" + std::to_string(i) + "}");
    for (unsigned b = 0; b < 256; ++b) {
        // State 0 byte b emits {b} and state 1 byte b emits {b, 0}, so all 512 differ.
        t.outputs.push_back({0, static_cast<std::uint16_t>(b), {static_cast<unsigned char>(b)}});
        t.outputs.push_back({1, static_cast<std::uint16_t>(b), {static_cast<unsigned char>(b), 0}});
    }
    twByteOutputFSMSpecification spec;
    const std::string message = MessageOf([&] { spec.ReadCompact(AsSpan(t.Bytes())); });
    EXPECT_NE(message.find("513 distinct output sequences"), std::string::npos) << message;

    // 255 non-empty sequences and the empty one fit exactly.
    t.outputs.resize(2 * 127 + 1);
    twByteOutputFSMSpecification fits;
    fits.ReadCompact(AsSpan(t.Bytes()));
    twByteOptimizedFSMSpecification optimized;
    optimized.Optimize(fits);
    EXPECT_EQ(optimized.GetOutputSequences().size(), 256u);
}

// ---- Optimisation ----------------------------------------------------------------------------

TEST(OptimizedTable, UniformGroupsGiveRowsAndOthersBlocks) {
    twByteOutputFSMSpecification loaded;
    loaded.ReadCompact(AsSpan(SampleTable().Bytes()));
    twByteOptimizedFSMSpecification spec;
    // Optimize splits each state's 256 bytes into 16 rows of 16 consecutive bytes. A row whose
    // cells all agree stays UniformRow; any other row gets a block of per-byte cells.
    spec.Optimize(loaded);
    ASSERT_EQ(spec.GetRows().size(), 4u * 16);
    // State 0: the groups of 'a' (0x6_) and of x y z (0x7_) differ inside, every other group agrees.
    // State 1: the group of 'b' (0x6_). States 2 and 3 lead only to the error state.
    std::size_t blocks = 0;
    for (std::size_t r = 0; r < spec.GetRows().size(); ++r) {
        // The row index is state * 16 + the high nibble: 'a' and 'b' (0x61, 0x62) fall in row 6,
        // and x y z (0x78 to 0x7A) in row 7.
        const bool expectBlock = r == 0 * 16 + 6 || r == 0 * 16 + 7 || r == 1 * 16 + 6;
        EXPECT_EQ(spec.GetRows()[r].block != twByteOptimizedFSMSpecification::UniformRow, expectBlock) << r;
        blocks += expectBlock ? 1 : 0;
    }
    EXPECT_EQ(spec.GetBlockCount(), blocks);
    // Row 2*16 is state 2's first row, uniform and leading to the error state.
    EXPECT_EQ(spec.GetRows()[2 * 16].nextState, 2);
    // Ids in order of first appearance: {0} at state 0 'x', then {0, 1} at state 1 'b'; the empty
    // entry of state 0 'q' is id 0.
    ASSERT_EQ(spec.GetOutputSequences().size(), 3u);
    EXPECT_EQ(spec.GetOutputSequences()[1], (std::vector<unsigned char>{0}));
    EXPECT_EQ(spec.GetOutputSequences()[2], (std::vector<unsigned char>{0, 1}));
    EXPECT_EQ(spec.Lookup(0, 'q').outputId, 0);
    EXPECT_EQ(spec.Lookup(0, 'x').outputId, 1);
    EXPECT_EQ(spec.Lookup(1, 'b').outputId, 2);
    // Optimising must leave every next state as the loaded table had it.
    for (unsigned s = 0; s < 4; ++s)
        for (unsigned b = 0; b < 256; ++b)
            EXPECT_EQ(spec.Lookup(static_cast<unsigned short>(s), static_cast<unsigned char>(b)).nextState,
                      loaded.GetNextState(static_cast<unsigned short>(s), static_cast<unsigned char>(b)));
    // The run-time form keeps the header, names and output names, not the per-cell tables.
    EXPECT_EQ(spec.GetStateCount(), 4u);
    EXPECT_EQ(spec.GetErrorState(), 2);
    EXPECT_EQ(spec.GetOutputNames(), loaded.GetOutputNames());
    EXPECT_FALSE(spec.HasNextStates());
}

// ---- Names file ------------------------------------------------------------------------------

TEST(NamesFile, ReadsNamesAndKeepsTheTableStateCount) {
    twByteOutputFSMSpecification spec;
    spec.ReadCompact(AsSpan(SampleTable().Bytes()));
    TempFile names("names.bin", NamesFile({"start", "after a"}));
    spec.LoadNames(names.WidePath());
    EXPECT_EQ(spec.GetStateCount(), 4u); // the file's count of 2 does not replace it
    EXPECT_EQ(spec.GetStateNameCount(), 2u);
    EXPECT_EQ(spec.GetStateName(1), "after a");
    EXPECT_EQ(spec.GetStateName(3), ""); // shorter than the table
    // After the names file is loaded, 'a' is named "byte 97", 97 being its code.
    EXPECT_EQ(spec.GetInputName('a'), "byte 97");

    spec.LoadNames(L"/nonexistent/names.bin"); // changes nothing
    EXPECT_EQ(spec.GetStateName(1), "after a");
}

TEST(NamesFile, MalformedFilesAreErrorsAndChangeNothing) {
    const std::string good = NamesFile({"start", "after a"});
    // An empty names file ends in its 4-byte state count; writing FF FF 00 00 there gives the
    // little-endian value 65535, far more names than the bytes that remain.
    std::string hugeCount = NamesFile({});
    hugeCount.replace(hugeCount.size() - 4, 4, std::string("\xFF\xFF\x00\x00", 4));
    // The cuts land in each part: 100 bytes is inside the byte names, two bytes before "start" is
    // inside the count, and one byte short drops the last NUL.
    const struct {
        const char* name;
        std::string bytes;
        const char* expected;
    } cases[] = {
        {"cut in the byte names", good.substr(0, 100), "ends before the NUL that ends a byte name"},
        {"cut in the count", good.substr(0, good.find("start") - 2), "the data ends inside the state count"},
        {"unterminated last state name", good.substr(0, good.size() - 1),
         "ends before the NUL that ends a state name"},
        {"count beyond the file", hugeCount, "state count 65535 does not fit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        twByteOutputFSMSpecification spec;
        // A valid names file loaded first gives state name "kept", which must survive every
        // failure.
        TempFile keep("keep.bin", NamesFile({"kept"}));
        spec.LoadNames(keep.WidePath());
        TempFile file("bad-names.bin", c.bytes);
        const std::string message = MessageOf([&] { spec.LoadNames(file.WidePath()); });
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        // The message quotes the file name followed by the offset.
        EXPECT_NE(message.find("bad-names.bin' at byte"), std::string::npos) << message;
        EXPECT_EQ(spec.GetStateName(0), "kept");
    }
}

} // namespace
