#pragma once

#include "twVornalInterface/twVornalInterface.h"
#include "twVornalInterface/vnMoveDef.h"
#include "twVornalInterface/vnTypes.h"

#include "cadcam/tw3dBoundingBox.h"
#include "cadcam/twPoint.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The tool paths of the view's overlay as plain vertex and colour arrays, read from the library a
// slice of moves at a time, so that a program of millions of moves never holds the user interface
// for long: every paint reads one slice and draws what is ready. The vertices are those the view
// draws directly, move by move (the same colours, the same sampling of arcs and helices); each
// operation keeps its range of the arrays and the points of its start and end markers.
//
// A curve is sampled no finer than the window shows it, and a step's budget holds inside a move: a
// long helix is read over several steps.
//
// Frames of many vertices draw the path in chunks, each thinned for the window it is drawn into:
// consecutive vertices of one colour that land within a pixel of the last vertex kept are left out,
// and so are two that go back and forth over the last segment kept, within a pixel at both ends; the
// first and last vertex of each chunk and of each run of one colour always stay, and so does every
// vertex behind the eye.
class OglPathCache {
    class HelixWalk;

public:
    using Point = cadcam::twTPoint3d<float>;
    using Colour = std::array<float, 3>;

    // Where the vertices of a path go as its moves are read: the arrays, or GL's open primitive.
    class Sink {
    public:
        virtual void SetColour(const Colour& colour) = 0;
        virtual void AddVertex(const Point& point) = 0;

    protected:
        ~Sink() = default;
    };

    // Where the scene's points land in the window: the projection matrix times the modelview matrix
    // (column-major, as GL keeps them) and the viewport's width and height in pixels.
    struct WindowMapping {
        std::array<double, 16> clip{};
        std::array<double, 2> size{};
        friend bool operator==(const WindowMapping&, const WindowMapping&) = default;
    };

    // The most samples a helix is drawn with: one a pixel of its length in the window, yet never
    // fewer than MinimumCurveSamples (a helix that needs no more keeps all of its own) and never more
    // than MaximumCurveSamples, which also holds where no window is known. A circular arc of at most
    // a turn has few samples of its own and keeps them.
    static constexpr std::size_t MinimumCurveSamples = 4'096;
    static constexpr std::size_t MaximumCurveSamples = 32'768;

    // Reads one operation's moves in order, carrying the tool's origin from move to move.
    class MoveReader {
    public:
        MoveReader(const Vornal::twVornalInterface& library, const Vornal::vnOperationID& operation);
        ~MoveReader();
        MoveReader(const MoveReader&) = delete;
        MoveReader& operator=(const MoveReader&) = delete;

        // Whether every move has been read whole.
        bool AtEnd() const { return next_ >= count_ && !helix_; }
        // Whether the move read last is a helix with samples still to come.
        bool InMove() const { return helix_ != nullptr; }
        std::size_t GetCount() const { return count_ > 0 ? static_cast<std::size_t>(count_) : 0; }
        // The next move's vertices into the sink, or the rest of the helix begun before; how many it
        // gave. A helix stops once it has given the limit or more, and goes on at the next call; its
        // samples follow the window when one is given. A move without a frame is traced and gives
        // none, and so does a helix beyond what the library plays; an empty move pointer and a curve
        // without a normal throw.
        std::size_t ReadNext(Sink& sink, std::size_t limit = SIZE_MAX, const WindowMapping* window = nullptr);
        // The first move's start and the last move's end, once read, when those moves are straight.
        const std::optional<Point>& GetStart() const { return start_; }
        const std::optional<Point>& GetEnd() const { return end_; }

    private:
        // The next move from its start: whole, or the beginning of a helix.
        void ReadMove(Sink& sink, const WindowMapping* window);

        const Vornal::twVornalInterface& library_;
        Vornal::vnOperationID operation_;
        Vornal::vnToolID tool_;
        Vornal::vnOrigin origin_;
        int count_ = 0;
        int next_ = 0;
        std::optional<Point> start_;
        std::optional<Point> end_;
        // The helix being read, and its colour, which a later call sets again in its sink.
        std::unique_ptr<HelixWalk> helix_;
        Colour helixColour_{};
    };

    // The vertices of a circular and of a helix frame placed in the origin, the helix's samples
    // bounded as for a window of which nothing is known. A zero normal throws; a failure of the
    // sampling is traced and what was sampled stays; a helix beyond what the library plays is traced
    // and gives nothing.
    static void AddArc(const Vornal::vnFrameDefCircular& frame, const Vornal::vnOrigin& origin, Sink& sink);
    static void AddHelix(const Vornal::vnFrameDefHelix& frame, const Vornal::vnOrigin& origin, Sink& sink);

    // A part of the arrays.
    struct Range {
        std::size_t first = 0;
        std::size_t count = 0;
    };

    // One operation: its part of the arrays and its markers, which count once it is complete.
    struct Operation {
        Vornal::vnOperationID id;
        Range range;
        Point start{};
        Point end{};
        bool complete = false;
    };

    // A piece of one operation's strip of at most ChunkSize vertices, the first of them the last of
    // the piece before: what is drawn, culled and thinned as one.
    struct Chunk {
        std::size_t operation = 0;
        Range range;
        cadcam::tw3dBoundingBox<float> box;
    };
    static constexpr std::size_t ChunkSize = 65'536;

    // What one step reads at most: it stops after the move that reaches either figure.
    struct Budget {
        std::size_t moves;
        std::size_t vertices;
    };
    static constexpr Budget StepBudget{100'000, 400'000};

    // Vertices and colours to draw.
    struct Arrays {
        const Point* positions = nullptr;
        const Colour* colours = nullptr;
        std::size_t count = 0;
    };

    OglPathCache() = default;
    OglPathCache(const OglPathCache&) = delete;
    OglPathCache& operator=(const OglPathCache&) = delete;

    // Starts over with the operations; their moves are read by the steps that follow.
    void Start(const std::vector<Vornal::vnOperationID>& operations);
    // Forgets everything: the next paint starts over.
    void Clear();
    bool IsStarted() const { return started_; }
    bool IsComplete() const { return started_ && reading_ == operations_.size(); }
    // Steps taken since the start.
    std::size_t GetSteps() const { return steps_; }

    // Reads moves in order until the budget is spent or every move is read; a helix that reaches the
    // vertex budget stops there and goes on at the next step. Its samples follow the window when one
    // is given. What the library throws passes through; the cache is then cleared.
    void Step(const Vornal::twVornalInterface& library, Budget budget = StepBudget,
              const WindowMapping* window = nullptr);

    const std::vector<Operation>& GetOperations() const { return operations_; }
    const std::vector<Point>& GetPositions() const { return positions_; }
    const std::vector<Colour>& GetColours() const { return colours_; }
    // In the order of the operations and of their vertices.
    const std::vector<Chunk>& GetChunks() const { return chunks_; }

    // The operation's vertices read so far.
    Arrays GetOperationArrays(std::size_t operation) const;
    // The chunk's vertices thinned for the window: a copy (made again when the mapping or the chunk
    // changed), or the chunk's own part of the arrays when thinning would leave out few.
    Arrays GetChunkArrays(std::size_t chunk, const WindowMapping& mapping);

private:
    class ArraySink;
    // The walk along a helix placed in the origin, or none when it gives nothing: beyond what the
    // library plays (traced) or failing to be sampled (traced). A zero normal throws.
    static std::unique_ptr<HelixWalk> BeginHelix(const Vornal::vnFrameDefHelix& frame,
                                                 const Vornal::vnOrigin& origin, const WindowMapping* window);
    // A chunk's thinned copy, and what it was made for; empty when thinning would leave out few.
    struct Thinned {
        std::optional<WindowMapping> mapping;
        std::size_t count = 0;
        std::vector<Point> positions;
        std::vector<Colour> colours;
    };
    // Room for the vertices of the moves, so that the arrays are seldom moved.
    void Reserve(std::size_t moves);
    void AddVertex(const Point& point, const Colour& colour);
    void Thin(const Chunk& chunk, Thinned& thinned) const;

    bool started_ = false;
    std::vector<Operation> operations_;
    std::vector<Point> positions_;
    std::vector<Colour> colours_;
    std::vector<Chunk> chunks_;
    std::vector<Thinned> thinned_;
    // The operation being read and its reader, once it has begun.
    std::size_t reading_ = 0;
    std::optional<MoveReader> reader_;
    std::size_t steps_ = 0;
};
