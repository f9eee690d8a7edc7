#pragma once

// Grammar tables of the byte-driven parsers: the loaded specification (next state and output
// sequence per (state, byte) cell), its readers for the compact and the indexed file layouts, the
// names file for error reports, and the run-time form that the automata step through.
//
// Every reader validates what it reads (header states, classes, transitions, output entries, cell and
// symbol indices, lengths and counts against the bytes that are left, name terminators) and throws
// misc::twException naming the source ("memory" for a stream unless told otherwise) and the byte
// offset of the fault. A table file that cannot be opened leaves the specification empty.

#include "misc/twString.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace misc {

// Input symbols are bytes, states 16-bit numbers.
template <class InputT, class StateT>
class twFSMSpecification {
    static_assert(sizeof(InputT) == 1, "the readers and the run-time form are written for byte input");

public:
    static constexpr std::size_t InputCount = 256;

    std::uint32_t GetStateCount() const { return stateCount_; }
    StateT GetStartState() const { return startState_; }
    StateT GetReservedState() const { return reservedState_; }
    StateT GetErrorState() const { return errorState_; }
    std::uint32_t GetCellCount() const { return cellCount_; }
    bool IsEmpty() const { return stateCount_ == 0; }

    // Loaded table only (before optimisation); state must be below the state count.
    StateT GetNextState(StateT state, InputT input) const;
    bool HasNextStates() const { return !nextStates_.empty(); }

    // Names for reports. A state or byte without a name (no names loaded, or a names file shorter
    // than the table) gives an empty string; nothing reads outside the lists.
    const std::string& GetStateName(std::size_t state) const;
    const std::string& GetInputName(std::size_t input) const;
    std::size_t GetStateNameCount() const { return stateNames_.size(); }
    std::size_t GetInputNameCount() const { return inputNames_.size(); }

    // Reads a names file: 256 NUL-terminated byte names, a u32 count, that many NUL-terminated state
    // names. The names replace the loaded ones; the state count of the table is left alone (the
    // automaton keeps stepping over its own table). A file that cannot be opened changes nothing;
    // a malformed one, or a path naming no regular file (CheckRegularFile), throws and changes nothing.
    void LoadNames(const twstring& path);

protected:
    void ResetSpecification();

    std::uint32_t stateCount_ = 0;
    StateT startState_ = 0;
    StateT reservedState_ = 0;
    StateT errorState_ = 0;
    std::uint32_t cellCount_ = 0;
    std::vector<StateT> nextStates_; // state * 256 + byte
    std::vector<std::string> stateNames_;
    std::vector<std::string> inputNames_;
};

template <class InputT, class OutputT, class StateT>
class twOutputFSMSpecification : public twFSMSpecification<InputT, StateT> {
public:
    using OutputSequence = std::vector<OutputT>;

    std::uint32_t GetOutputNameCount() const { return static_cast<std::uint32_t>(outputNames_.size()); }
    std::uint32_t GetOutputCellCount() const { return outputCellCount_; }
    const std::vector<std::string>& GetOutputNames() const { return outputNames_; }
    // Loaded table only: the output-symbol indices that the cell emits, in order.
    std::span<const OutputT> GetOutput(StateT state, InputT input) const;
    // The distinct sequences of the loaded table (0 the empty one) and the one a cell uses.
    const std::vector<OutputSequence>& GetOutputSequencePool() const { return outputSequences_; }
    std::uint32_t GetOutputSequenceIndex(StateT state, InputT input) const;

    // Readers. Each replaces the whole specification and returns the number of bytes it consumed;
    // the stream and file readers leave the source positioned right after the table. A malformed
    // table throws and leaves the specification as it was.
    std::uint64_t ReadCompact(std::FILE* file, const twstring& sourceName);
    std::uint64_t ReadCompact(std::istream& stream, const twstring& sourceName = L"memory");
    std::uint64_t ReadCompact(std::span<const unsigned char> bytes, const twstring& sourceName = L"memory");
    std::uint64_t ReadIndexed(std::FILE* file, const twstring& sourceName);
    std::uint64_t ReadIndexed(std::istream& stream, const twstring& sourceName = L"memory");
    std::uint64_t ReadIndexed(std::span<const unsigned char> bytes, const twstring& sourceName = L"memory");

    // Loaders by path: a file that cannot be opened leaves the specification empty and returns 0;
    // otherwise the file is read (bytes after the table are an error) and closed, and the close
    // result is returned. A path naming no regular file throws (CheckRegularFile).
    int LoadCompact(const twstring& path);
    int LoadIndexed(const twstring& path);

protected:
    void ResetOutputSpecification();

    std::uint32_t outputCellCount_ = 0;
    // Per cell an index into outputSequences_; sequence 0 is the empty one. Equal sequences of a
    // table share one entry, so the loaded table costs four bytes per cell instead of a vector.
    std::vector<std::uint32_t> cellOutputs_;
    std::vector<OutputSequence> outputSequences_;
    std::vector<std::string> outputNames_;

private:
    template <class Source>
    std::uint64_t ReadCompactFrom(Source& source);
    template <class Source>
    std::uint64_t ReadIndexedFrom(Source& source);
    template <class ReadFn>
    int LoadByPath(const twstring& path, ReadFn read);
};

// The run-time form: one row per (state, high nibble of the byte); a row whose 16 cells agree holds
// the next state and output id itself, any other row points at a block of 16 cells.
template <class InputT, class OutputT, class StateT, class OutputIdT, unsigned BlockSize>
class twOptimizedOutputFSMSpecification : public twOutputFSMSpecification<InputT, OutputT, StateT> {
    static_assert(BlockSize == 16, "rows split a byte into its two nibbles");

public:
    static constexpr std::uint32_t UniformRow = 0xFFFFFFFFu;
    // Output ids are OutputIdT numbers; a table needing more distinct sequences is refused.
    static constexpr std::size_t MaxOutputSequences = std::size_t{1} << (8 * sizeof(OutputIdT));

    struct Row {
        std::uint32_t block;
        StateT nextState;
        OutputIdT outputId;
    };
    struct Cell {
        StateT nextState;
        OutputIdT outputId;
    };

    twOptimizedOutputFSMSpecification() = default;

    // Builds the run-time form from a loaded specification (header, names and the run-time tables;
    // the per-cell tables are left empty). Throws, naming "memory", when the table needs more than
    // MaxOutputSequences distinct output sequences.
    void Optimize(const twOutputFSMSpecification<InputT, OutputT, StateT>& loaded);

    // Load into a temporary specification and optimise it into this one. A missing file leaves the
    // specification empty.
    void BuildFromStream(std::istream& stream, bool compact, const twstring& sourceName = L"memory");
    void BuildFromPath(const twstring& path, bool compact);

    using OutputSequence = typename twOutputFSMSpecification<InputT, OutputT, StateT>::OutputSequence;

    const std::vector<Row>& GetRows() const { return Runtime().rows; }
    const std::vector<Cell>& GetBlocks() const { return Runtime().blocks; } // 16 cells per block
    std::size_t GetBlockCount() const { return blocks_.size() / BlockSize; }
    const std::vector<OutputSequence>& GetOutputSequences() const { return Runtime().sequences; }
    // Next state and output id of a cell of the run-time form; state must be below the state count.
    Cell Lookup(StateT state, InputT input) const;

    // The output symbols of a run-time output id, read from one flat array: the automaton's step
    // follows no pointer per sequence. id must be below the number of sequences.
    std::span<const OutputT> GetRuntimeOutput(OutputIdT id) const {
        const std::size_t first = runtimeStarts_[id];
        return {runtimeSymbols_.data() + first, runtimeStarts_[std::size_t{id} + 1] - first};
    }

protected:
    // The run-time form is never changed once built, only replaced as a whole: copies of a
    // specification share it, so automata made from one table (a parser per file) do not copy it.
    struct RuntimeTables {
        std::vector<Row> rows;
        std::vector<Cell> blocks;
        std::vector<OutputSequence> sequences;
        // The same sequences one after another; sequence id spans starts[id] up to starts[id + 1].
        std::vector<OutputT> symbols;
        std::vector<std::uint32_t> starts;
    };
    std::shared_ptr<const RuntimeTables> runtime_;
    // Views of runtime_'s tables, for the automaton's step; empty before Optimize.
    std::span<const Row> rows_;
    std::span<const Cell> blocks_;
    std::span<const OutputSequence> runtimeSequences_;
    std::span<const OutputT> runtimeSymbols_;
    std::span<const std::uint32_t> runtimeStarts_;

private:
    const RuntimeTables& Runtime() const {
        static const RuntimeTables none;
        return runtime_ ? *runtime_ : none;
    }
};

using twByteFSMSpecification = twFSMSpecification<unsigned char, unsigned short>;
using twByteOutputFSMSpecification = twOutputFSMSpecification<unsigned char, unsigned char, unsigned short>;
using twByteOptimizedFSMSpecification =
    twOptimizedOutputFSMSpecification<unsigned char, unsigned char, unsigned short, unsigned char, 16>;

extern template class twFSMSpecification<unsigned char, unsigned short>;
extern template class twOutputFSMSpecification<unsigned char, unsigned char, unsigned short>;
extern template class twOptimizedOutputFSMSpecification<unsigned char, unsigned char, unsigned short,
                                                        unsigned char, 16>;

} // namespace misc
