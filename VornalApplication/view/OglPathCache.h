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
#include <queue>
#include <vector>

// The tool paths of the view's overlay as plain vertex and colour arrays, read from the library a
// slice of moves at a time, so that a program of millions of moves never holds the user interface
// for long: every paint reads one slice and draws what is ready. The vertices are those the view
// draws directly, move by move (the same colours, the same sampling of arcs and helices); the path is
// kept in chunks of whole moves of one operation, and each operation keeps the points of its start
// and end markers.
//
// A curve is sampled no finer than the window shows it, and a step's budget holds inside a move: a
// long helix is read over several steps.
//
// Frames of many vertices draw the path chunk by chunk, each thinned for the window it is drawn into:
// consecutive vertices of one colour that land within a pixel of the last vertex kept are left out,
// and so are two that go back and forth over the last segment kept, within a pixel at both ends; the
// first and last vertex of each chunk and of each run of one colour always stay, and so does every
// vertex behind the eye.
//
// What the cache holds is bounded in bytes, whatever the number of moves. Past its budget it gives
// up, in this order: the vertices as read of chunks that a copy thinned for the window draws; copies
// thinned for another window; chunks that neither this frame nor the one before drew, those left out
// as outside the window and those drawn longest ago first; then what this frame drew, the chunk
// drawn last first. A chunk given up is read from the library again when a frame needs it: a path
// longer than the budget keeps what fits and reads the rest again in every frame, and frames in turn
// never push out each other's chunks. A frame waits for the renderer after every chunk's worth of
// vertices, which a software renderer would otherwise queue without bound.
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
    // than MaximumCurveSamples, which also holds where no window is known. Whatever the window and the
    // cap, every turn keeps as many samples as its chords need to stray from it in the window by no
    // more than ChordTolerancePixels, up to SamplesPerTurn (all of them where no window is known), so
    // that its circle shows instead of chords across it: a helix of more turns than the cap has room
    // for goes past it by as many samples as its turns need, which the library's limit on turns
    // bounds, and the longest helix the library plays is still read in one step. A turn no wider than
    // the tolerance needs none of its own. A circular arc of at most a turn has few samples of its
    // own and keeps them.
    static constexpr std::size_t MinimumCurveSamples = 4'096;
    static constexpr std::size_t MaximumCurveSamples = 32'768;
    static constexpr std::size_t SamplesPerTurn = 16;
    // The width in pixels of the point drawn on every vertex of a path.
    static constexpr float VertexPointPixels = 3.0f;
    // How far a chord of a turn may stray from it in the window: as far as a vertex's point is wide,
    // the finest detail a path is drawn with.
    static constexpr double ChordTolerancePixels = VertexPointPixels;

    // Reads one operation's moves in order, carrying the tool's origin from move to move.
    class MoveReader {
    public:
        // From the move of that index on: the tool's origin is asked of every move, never carried
        // over, so that reading may begin anywhere.
        MoveReader(const Vornal::twVornalInterface& library, const Vornal::vnOperationID& operation,
                   int first = 0);
        ~MoveReader();
        MoveReader(const MoveReader&) = delete;
        MoveReader& operator=(const MoveReader&) = delete;

        // Whether every move has been read whole.
        bool AtEnd() const { return next_ >= count_ && !helix_; }
        // Whether the move read last is a helix with samples still to come.
        bool InMove() const { return helix_ != nullptr; }
        std::size_t GetCount() const { return count_ > 0 ? static_cast<std::size_t>(count_) : 0; }
        // The index of the move that the next call begins, once the move read last is whole.
        int GetNextMove() const { return next_; }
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

    struct Range {
        std::size_t first = 0;
        std::size_t count = 0;
    };

    // One operation: its chunks and its markers, which count once it is complete.
    struct Operation {
        Vornal::vnOperationID id;
        Range chunks;
        Point start{};
        Point end{};
        bool complete = false;
    };

    struct Vertex {
        Point position{};
        Colour colour{};
        friend bool operator==(const Vertex&, const Vertex&) = default;
    };

    // Whole moves of one operation: what is drawn, culled, thinned, given up and read again as one.
    // Reading closes a chunk after the move that brings it to ChunkSize vertices or more. A chunk after
    // the operation's first begins with the last vertex before it, where the strip goes on from.
    struct Chunk {
        std::size_t operation = 0;
        int firstMove = 0;
        int moves = 0;
        std::optional<Vertex> link;
        // Its vertices, the link's included, as read last: reading again follows the window.
        std::size_t count = 0;
        cadcam::tw3dBoundingBox<float> box;
    };
    static constexpr std::size_t ChunkSize = 65'536;

    // What one step reads at most: it stops after the move that reaches either figure. A frame reads
    // again at most the moves of the first figure, or half as many as the vertices the frame before it
    // drew when that is more, in whole chunks, and draws the rest as they were.
    struct Budget {
        std::size_t moves;
        std::size_t vertices;
    };
    static constexpr Budget StepBudget{100'000, 400'000};

    // The vertices of some five million straight moves, the longest programs users run, held and drawn
    // without reading them again; the chunks and their bookkeeping count within it.
    static constexpr std::uint64_t DefaultBudget = std::uint64_t(256) << 20;

    // Vertices and colours to draw.
    struct Arrays {
        const Point* positions = nullptr;
        const Colour* colours = nullptr;
        std::size_t count = 0;
    };

    // What draws the cached paths: the strips, with points on their vertices, in the order of the path,
    // and each operation's markers once its last move is read.
    class Painter {
    public:
        virtual void DrawArrays(const Arrays& arrays) = 0;
        virtual void DrawMarkers(const Operation& operation) = 0;
        // Returns once everything drawn before has reached the window.
        virtual void WaitForDrawing() = 0;

    protected:
        ~Painter() = default;
    };

    explicit OglPathCache(std::uint64_t budget = DefaultBudget) : budget_(budget) {}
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

    // Draws what has been read, in order: without a window every chunk as read; with one the chunks
    // it shows, thinned, reading again those not held (as many as StepBudget and the frame before
    // allow; the others are drawn as they were thinned for another window, or not at all). Whether
    // the frame drew all there is as it should; if not, the next frame goes on. What the library
    // throws passes through; the cache is then cleared.
    bool Draw(const Vornal::twVornalInterface& library, const WindowMapping* window, Painter& painter);

    const std::vector<Operation>& GetOperations() const { return operations_; }
    // In the order of the operations and of their moves.
    const std::vector<Chunk>& GetChunks() const { return chunks_; }

    // The chunk's vertices as read, read again when not held. Valid until the next call.
    Arrays GetChunkArrays(const Vornal::twVornalInterface& library, std::size_t chunk);
    // The chunk's vertices thinned for the window: a copy (made again when the mapping or the chunk
    // changed), or the vertices as read when thinning would leave out few. Valid until the next call.
    Arrays GetChunkArrays(const Vornal::twVornalInterface& library, std::size_t chunk,
                          const WindowMapping& mapping);

    // Whether the chunk's vertices as read are held.
    bool HoldsChunk(std::size_t chunk) const { return held_.at(chunk).read; }
    // Everything held: vertices as read and thinned, the chunks and the operations.
    std::uint64_t MemoryBytes() const;
    std::uint64_t GetBudget() const { return budget_; }
    // Holds from the next chunk read or drawn on.
    void SetBudget(std::uint64_t budget) { budget_ = budget; }
    // How many times a chunk was looked at to choose what to give up, since the cache was made: how
    // the work of keeping to the budget grows with the path.
    std::uint64_t GetInspections() const { return inspections_; }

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
    // What is held of a chunk; when it was last drawn, counted in chunks drawn (Undrawn after it was
    // read until a frame comes to it, 0 when a frame left it out); and the pass in which it was last
    // made ready to draw.
    struct Held {
        static constexpr std::uint64_t Undrawn = UINT64_MAX;
        bool read = false;
        std::vector<Point> positions;
        std::vector<Colour> colours;
        Thinned thinned;
        std::uint64_t drawn = Undrawn;
        std::uint64_t pass = 0;
    };

    void AddVertex(const Point& point, const Colour& colour);
    // A new chunk for the moves from the reader's next one on.
    void OpenChunk();
    void CloseChunk();
    void Thin(std::size_t chunk, Thinned& thinned) const;
    // The thinned copy for the window, when there is one to draw.
    bool HasThinned(const Held& held, std::size_t chunk, const WindowMapping& mapping) const;
    // Bytes of what is held of a chunk.
    static std::uint64_t Bytes(const Held& held);
    // Changes what is held of the chunk, keeping the count of bytes.
    template <class Change>
    void Update(std::size_t chunk, Change&& change);
    // The chunk's vertices as read, read again when not held.
    void EnsureRead(const Vornal::twVornalInterface& library, std::size_t chunk, const WindowMapping* window);
    // What a frame draws of the chunk for the window: thinned, read again within the moves the frame
    // has left to read again, or, when none are left, as thinned for another window (whole then turns
    // false), if at all.
    std::optional<Arrays> FrameArrays(const Vornal::twVornalInterface& library, std::size_t chunk,
                                      const WindowMapping& window, std::size_t& reread, bool& whole);
    // Gives the painter the arrays, those of more than twice ChunkSize vertices (a long helix makes
    // them) in slices of ChunkSize, each going on from the last vertex of the one before and waited
    // for: a software renderer holds what one call gives it, many times its size, until it is drawn.
    // How many vertices it gave since the last wait.
    static std::size_t DrawInSlices(const Arrays& arrays, Painter& painter);
    Arrays ReadArrays(std::size_t chunk) const;
    Arrays ThinnedArrays(std::size_t chunk) const;
    // Gives up what is held until the budget and the allowance hold, in the order told above; what this
    // frame drew only when it may.
    void Fit(std::uint64_t allowance, bool mayGiveUpThisFrame);
    // What may be given up of a chunk, in the order of giving up: the lowest rank first; of one rank,
    // what was drawn longest ago, but of what this frame drew, what it drew last; then the first chunk.
    enum class Rank { ReadBesideThinned, ThinnedForAnotherWindow, NotDrawnLately, DrawnInThisFrame };
    struct Candidate {
        Rank rank;
        std::uint64_t order;
        std::size_t chunk;
        friend auto operator<=>(const Candidate&, const Candidate&) = default;
    };
    // What the chunk's rank is now, if it may be given up at all.
    std::optional<Candidate> Consider(std::size_t chunk) const;
    // Queues the chunk as it is now. A queued candidate that no longer matches its chunk is dropped
    // when it comes up: every change of a chunk queues it again.
    void Reconsider(std::size_t chunk);
    // Queues every chunk anew, once the frame's marks or the window changed the ranks of many.
    void ReconsiderAll();
    bool IsOpen(std::size_t chunk) const { return open_ && chunk + 1 == chunks_.size(); }

    std::uint64_t budget_;
    bool started_ = false;
    std::vector<Operation> operations_;
    std::vector<Chunk> chunks_;
    std::vector<Held> held_;
    std::uint64_t heldBytes_ = 0;
    // Whether the last chunk is still being read, and the vertex a new one goes on from.
    bool open_ = false;
    std::optional<Vertex> last_;
    // The operation being read and its reader, once it has begun.
    std::size_t reading_ = 0;
    std::optional<MoveReader> reader_;
    std::size_t steps_ = 0;
    // Chunks drawn, and where the frame being drawn and the one before it began among them; passes:
    // frames in a row with one window, in which each chunk is read at most once and then thinned, or
    // read again in every frame when it cannot be held.
    std::uint64_t drawn_ = 0;
    std::uint64_t frameStart_ = 0;
    std::uint64_t previousFrameStart_ = 0;
    std::uint64_t pass_ = 0;
    std::optional<WindowMapping> passMapping_;
    // The candidates to give up, the next on top.
    std::priority_queue<Candidate, std::vector<Candidate>, std::greater<>> candidates_;
    std::uint64_t inspections_ = 0;
    // The vertices the last frame drew.
    std::size_t lastFrameVertices_ = 0;
};
