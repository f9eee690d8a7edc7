#pragma once

// Turns one NC program into a process definition: stock, tools, move records, target and collision
// meshes and the process settings the simulation is built from.

#include "twNCInterpreter.h"
#include "twNCRecordLines.h"

#include "cadcam/tw2dContour.h"
#include "cadcam/twMesh.h"
#include "cadcam/twPoint.h"
#include "cadcam/twTool.h"
#include "misc/twAutoPointer.h"
#include "misc/twException.h"
#include "misc/twFileName.h"
#include "misc/twString.h"
#include "platform/twLargeBlock.h"

#include <compare>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace misc {
class twBufferedBinaryIFStream;
}

namespace VerifierUtil {

class twNCGrammar;

using twNCPoint = cadcam::twTPoint3d<float>;

// The mesh file name of a move record. Only stock combinations and subtractions carry one, so an
// empty name is a null pointer rather than a whole string object in each of millions of records;
// otherwise it reads like the misc::twstring it holds, and copies own their own text.
class twNCMoveFileName {
public:
    twNCMoveFileName() = default;
    twNCMoveFileName(const misc::twstring& name) { Assign(name); }
    twNCMoveFileName(const twNCMoveFileName& other) { Assign(other); }
    twNCMoveFileName(twNCMoveFileName&& other) noexcept = default;
    twNCMoveFileName& operator=(const twNCMoveFileName& other) {
        if (this != &other)
            Assign(other);
        return *this;
    }
    twNCMoveFileName& operator=(twNCMoveFileName&& other) noexcept = default;
    twNCMoveFileName& operator=(const misc::twstring& name) {
        Assign(name);
        return *this;
    }
    ~twNCMoveFileName() = default;

    const misc::twstring& Get() const { return name_ ? *name_ : Empty(); }
    operator const misc::twstring&() const { return Get(); }
    bool empty() const { return !name_; }
    std::size_t size() const { return name_ ? name_->size() : 0; }
    void clear() noexcept { name_.reset(); }

    friend bool operator==(const twNCMoveFileName& a, const twNCMoveFileName& b) {
        return a.Get() == b.Get();
    }
    friend bool operator==(const twNCMoveFileName& a, const misc::twstring& b) { return a.Get() == b; }

private:
    void Assign(const misc::twstring& name) {
        name_ = name.empty() ? nullptr : std::make_unique<const misc::twstring>(name);
    }
    static const misc::twstring& Empty() {
        static const misc::twstring empty;
        return empty;
    }

    std::unique_ptr<const misc::twstring> name_;
};

// One move or stock operation. The interpreter keeps one modal record; each move overwrites the fields
// of the words it carries and appends a copy.
struct twNCMoveRecord {
    // 0 linear move, 1 circular cut clockwise, 2 counter-clockwise, 3 arc sweep clockwise, 4 arc sweep
    // counter-clockwise, 5 wire move, 6 thread move, 7 combine a mesh file, 8 subtract a mesh file,
    // 9 move the collision mesh.
    std::uint32_t type = 0;
    twNCPoint toolTipPosition{0.0f, 0.0f, 0.0f};
    twNCPoint arcCenter{0.0f, 0.0f, 0.0f};
    twNCPoint toolOrientation{0.0f, 0.0f, 1.0f};
    twNCPoint arcNormal{0.0f, 0.0f, 0.0f};
    float rollAngle = 0.0f;
    bool positionGiven = false;
    bool cutting = true;
    bool toolMove = false;
    float sweepAngle = 0.0f;
    float heightChange = 0.0f;
    float radiusChange = 0.0f;
    std::int32_t toolIndex = -1;
    float threadPitch = 1.0f;
    float threadOffset = 0.0f;
    float spindleAngle = -3.0e38f; // not given
    twNCMoveFileName fileName;
};

// An append-only sequence stored in large blocks: stable order, indexed access and append at the end
// like a double-ended queue, but one allocation per 2 MiB of records, backed by huge pages where the
// system has them. A program of millions of moves then spends its time reading, not page-faulting,
// and holds little beyond the records themselves.
template <class T>
class twNCChunkedSequence {
public:
    using value_type = T;
    using size_type = std::size_t;
    using reference = T&;
    using const_reference = const T&;
    static constexpr size_type ChunkSize = platform::twLargeBlock::PreferredSize / sizeof(T);
    static_assert(ChunkSize > 0);

    template <bool Const>
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const T*, T*>;
        using reference = std::conditional_t<Const, const T&, T&>;
        using Owner = std::conditional_t<Const, const twNCChunkedSequence, twNCChunkedSequence>;

        Iterator() = default;
        Iterator(Owner* owner, size_type index) : owner_(owner), index_(index) {}
        operator Iterator<true>() const { return Iterator<true>(owner_, index_); }

        reference operator*() const { return (*owner_)[index_]; }
        pointer operator->() const { return &(*owner_)[index_]; }
        reference operator[](difference_type n) const { return (*owner_)[index_ + n]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++index_;
            return before;
        }
        Iterator& operator--() {
            --index_;
            return *this;
        }
        Iterator operator--(int) {
            Iterator before = *this;
            --index_;
            return before;
        }
        Iterator& operator+=(difference_type n) {
            index_ += n;
            return *this;
        }
        Iterator& operator-=(difference_type n) {
            index_ -= n;
            return *this;
        }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }
        friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.index_ <=> b.index_; }

    private:
        Owner* owner_ = nullptr;
        size_type index_ = 0;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    twNCChunkedSequence() = default;
    twNCChunkedSequence(const twNCChunkedSequence& other) {
        for (const T& value : other)
            push_back(value);
    }
    twNCChunkedSequence& operator=(const twNCChunkedSequence& other) {
        if (this != &other) {
            twNCChunkedSequence copy(other);
            Swap(copy);
        }
        return *this;
    }
    twNCChunkedSequence(twNCChunkedSequence&& other) noexcept { Swap(other); }
    twNCChunkedSequence& operator=(twNCChunkedSequence&& other) noexcept {
        Swap(other);
        return *this;
    }
    ~twNCChunkedSequence() { clear(); }

    size_type size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_type i) { return Slot(i); }
    const T& operator[](size_type i) const { return Slot(i); }
    T& at(size_type i) {
        Check(i);
        return Slot(i);
    }
    const T& at(size_type i) const {
        Check(i);
        return Slot(i);
    }
    T& front() { return Slot(0); }
    const T& front() const { return Slot(0); }
    T& back() { return Slot(size_ - 1); }
    const T& back() const { return Slot(size_ - 1); }

    void push_back(const T& value) {
        if (size_ == chunks_.size() * ChunkSize)
            chunks_.push_back(source_ != nullptr ? source_->Take() : platform::twLargeBlock(ChunkBytes));
        new (&Slot(size_)) T(value);
        ++size_;
    }

    // Where new chunks come from while the sequence is filled in bulk: a prefetcher of ChunkBytes
    // blocks, or null for plain allocation. Not copied with the sequence; the caller keeps it alive
    // while it is set.
    void SetChunkSource(platform::twLargeBlockPrefetcher* source) { source_ = source; }
    static constexpr std::size_t ChunkBytes = ChunkSize * sizeof(T);
    void clear() noexcept {
        for (size_type i = size_; i > 0; --i)
            Slot(i - 1).~T();
        size_ = 0;
        chunks_.clear();
    }

    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, size_); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size_); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

private:
    T& Slot(size_type i) const { return static_cast<T*>(chunks_[i / ChunkSize].Data())[i % ChunkSize]; }
    void Check(size_type i) const {
        if (i >= size_)
            throw std::out_of_range("twNCChunkedSequence index out of range");
    }
    void Swap(twNCChunkedSequence& other) noexcept {
        chunks_.swap(other.chunks_);
        std::swap(size_, other.size_);
    }

    std::vector<platform::twLargeBlock> chunks_;
    size_type size_ = 0;
    platform::twLargeBlockPrefetcher* source_ = nullptr;
};

struct twNCTargetRecord {
    misc::twAutoPointer<cadcam::twTMesh<float>> mesh;
    float gougeThreshold = 0.0f;
    float excessThreshold = 0.0f;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;
};

// An axis-aligned box as two corners; the stock box and the additive box.
struct twNCBox {
    twNCPoint minimum{0.0f, 0.0f, 0.0f};
    twNCPoint maximum{0.0f, 0.0f, 0.0f};
};

class twNCProcessDefinition {
public:
    enum StockKind : std::uint32_t {
        StockNone = 0,
        StockMesh = 2,
        StockBox = 3,
        StockCylinder = 4,
        StockProfile = 5
    };

    twNCProcessDefinition();

    void Reset();

    // The first target's mesh for -1; an empty pointer when there is no target at all.
    misc::twAutoPointer<cadcam::twTMesh<float>> GetTargetMesh(std::int32_t index) const;

    twNCChunkedSequence<twNCMoveRecord> moveRecords;
    // The line of the statement behind each move record, for refusals that name it.
    twNCRecordLines moveRecordLines;
    std::vector<misc::twAutoPointer<cadcam::twTool>> tools;
    misc::twAutoPointer<cadcam::twTMesh<float>> stockMesh;
    std::vector<misc::twAutoPointer<cadcam::twTMesh<float>>> collisionMeshes;
    std::uint32_t stockKind = StockNone;
    std::int32_t profileAxis = 0;
    cadcam::tw2dContour<float> profileContour;
    float cylinderHeight = 0.0f;
    float cylinderRadius = 0.0f;
    twNCPoint cylinderPosition{0.0f, 0.0f, 0.0f};
    twNCPoint cylinderAxis{0.0f, 0.0f, 0.0f};
    twNCBox stockBox;
    std::int32_t turningRotaryAxis = 0;
    std::map<std::int32_t, std::int32_t> turningSpindleModes;
    std::map<std::int32_t, bool> toolAddingModes;
    bool engagementOutputGiven = false;
    misc::twFileName engagementOutputFile;
    float engagementPrecision = 0.0f;
    bool maxMoveLengthGiven = false;
    float maxMoveLength = 0.0f;
    std::vector<twNCTargetRecord> targets;
    float collisionMeshSafety = 0.0f;
    twNCPoint wirePlanesNormal{0.0f, 0.0f, 0.0f};
    float wirePlanePosition1 = 0.0f;
    float wirePlanePosition2 = 0.0f;
    misc::twAutoPointer<cadcam::twTMesh<float>> collisionMesh;
    bool eccentricSpindleOn = false;
    twNCPoint eccentricAxisPosition{0.0f, 0.0f, 0.0f};
    twNCPoint eccentricAxisDirection{0.0f, 0.0f, 0.0f};
    twNCBox additiveBox;
};

// The directory of the running executable, ending with '/'.
const misc::twstring& GetModuleDirectory();
misc::twstring GetDefaultParserSpecPath();

class twNCFileInterpreter : public twNCInterpreter, public twNCProcessDefinition {
public:
    class SyntaxErrorException : public misc::twException {
    public:
        SyntaxErrorException(const misc::twstring& message, std::uint64_t line, std::uint64_t column);
        std::uint64_t GetLine() const { return line_; }
        std::uint64_t GetColumn() const { return column_; }

    private:
        std::uint64_t line_;
        std::uint64_t column_;
    };

    class SemanticErrorException : public misc::twException {
    public:
        explicit SemanticErrorException(const misc::twstring& message,
                                        const misc::twException* previous = nullptr)
            : misc::twException(0, message, previous) {}
    };

    class Parser;

    // Empty paths stand for parserSpec.bin and parserDebugSymbols.bin beside the executable.
    twNCFileInterpreter(const misc::twstring& grammarTablePath, const misc::twstring& debugSymbolsPath);
    virtual ~twNCFileInterpreter();

    bool Interpret(const misc::twstring& path, float defaultGougeThreshold, float defaultExcessThreshold,
                   bool autoCorrect);
    void Reset();

    misc::twstring GetNCFileName(bool lowerCase) const;
    misc::twstring GetNCFileDirectory(bool lowerCase) const;
    const misc::twstring& GetStockFilePath() const { return stockFilePath_; }
    std::uint32_t GetInstructionCount() const { return instructionCount_; }

    virtual void OnProgress(std::uint32_t instructionCount);

    // A compact grammar table in memory that takes precedence over the table file; not owned.
    const unsigned char* inMemoryGrammarTable = nullptr;
    std::int32_t inMemoryGrammarTableLength = 0;

    // A grammar read before, for a caller that interprets many programs: it takes precedence over
    // the in-memory table and the table file, and its names file over the debug-symbols path.
    void SetGrammar(std::shared_ptr<const twNCGrammar> grammar) { grammar_ = std::move(grammar); }

    void ProcessAdditiveBox(const twAdditiveBoxInstruction& instruction) override;
    void ProcessEccentricToolSpindleMode(const twEccentricToolSpindleModeInstruction& instruction) override;
    void ProcessWirePlanes(const twWirePlanesInstruction& instruction) override;
    void ProcessCollisionMeshSafety(const twCollisionMeshSafetyInstruction& instruction) override;
    void ProcessAddCollisionMesh(const twAddCollisionMeshInstruction& instruction) override;
    void ProcessMaxMoveLength(const twMaxMoveLengthInstruction& instruction) override;
    void ProcessTurningSpindleMode(const twTurningSpindleModeInstruction& instruction) override;
    void ProcessEngagementPrecisionDef(const twEngagementPrecisionDefInstruction& instruction) override;
    void ProcessEngagementOutputFileDef(const twEngagementOutputFileDefInstruction& instruction) override;
    void ProcessTurningRotaryAxis(const twTurningRotaryAxisInstruction& instruction) override;
    void ProcessFileTargetDef(const twFileTargetDefInstruction& instruction) override;
    void ProcessFileSubstractStock(const twFileSubstractStockInstruction& instruction) override;
    void ProcessFileCombineStock(const twFileCombineStockInstruction& instruction) override;
    void ProcessFileCollisionDef(const twFileCollisionDefInstruction& instruction) override;
    void ProcessWireToolDef(const twWireToolDefInstruction& instruction) override;
    void ProcessGenericToolDef(const twGenericToolDefInstruction& instruction) override;
    void ProcessGenericLatheToolDef(const twGenericLatheToolDefInstruction& instruction) override;
    void ProcessTrapezLatheToolDef(const twTrapezLatheToolDefInstruction& instruction) override;
    void ProcessDrillLatheToolDef(const twDrillLatheToolDefInstruction& instruction) override;
    void ProcessDiamondLatheToolDef(const twDiamondLatheToolDefInstruction& instruction) override;
    void ProcessCylinderLatheToolDef(const twCylinderLatheToolDefInstruction& instruction) override;
    void ProcessArcMove(const twArcMoveInstruction& instruction) override;
    void ProcessMove(const twMoveInstruction& instruction) override;
    void ProcessBasicToolDef(const twBasicToolDefInstruction& instruction) override;
    void ProcessProfileStockDef(const twProfileStockDefInstruction& instruction) override;
    void ProcessFileStockDef(const twFileStockDefInstruction& instruction) override;
    void ProcessCylinderStockDef(const twCylinderStockDefInstruction& instruction) override;
    void ProcessCubeStockDef(const twCubeStockDefInstruction& instruction) override;

    // The modal record every move updates; it carries over from one program to the next.
    const twNCMoveRecord& GetModalRecord() const { return modalRecord_; }

protected:
    // "statement at line N of NC file '...'" while a file is interpreted: what a refusal of the
    // statement a handler is given names.
    misc::twstring DescribeStatement() const;

private:
    void CountInstruction();
    void AppendTool(const misc::twAutoPointer<cadcam::twTool>& tool);
    void BeginRecord();
    void AppendModalRecord();
    void FeedFile(Parser& parser, misc::twBufferedBinaryIFStream& stream, bool autoCorrect);
    void RequireTriangles(const cadcam::twTMesh<float>& mesh, const wchar_t* role,
                          const misc::twstring& path) const;
    // A stock or target path that names no regular file (a device, a FIFO, a folder) is refused
    // for what it names before anything opens it.
    void RequireRegularFile(const wchar_t* role, const misc::twstring& path) const;

    misc::twstring ncFilePath_;
    misc::twstring stockFilePath_;
    std::uint32_t progressInterval_ = 10000;
    twNCMoveRecord modalRecord_;
    float defaultGougeThreshold_ = -0.1f;
    float defaultExcessThreshold_ = 0.1f;
    misc::twstring grammarTablePath_;
    misc::twstring debugSymbolsPath_;
    std::uint32_t instructionCount_ = 0;
    const Parser* activeParser_ = nullptr;
    std::shared_ptr<const twNCGrammar> grammar_;
};

} // namespace VerifierUtil
