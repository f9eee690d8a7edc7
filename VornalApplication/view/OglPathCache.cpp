#include "view/OglPathCache.h"

#include "document/AppTrace.h"

#include "twvCutInterpolator.h"

#include "cadcam/twArcStep.h"
#include "cadcam/twQuaternion.h"
#include "cadcam/twcadcamException.h"
#include "misc/twAutoPointer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <numbers>

namespace {

using Point = OglPathCache::Point;
using Colour = OglPathCache::Colour;

constexpr Colour Blue{0.0f, 0.0f, 1.0f};
constexpr Colour Yellow{1.0f, 1.0f, 0.0f};
constexpr Colour Red{1.0f, 0.0f, 0.0f};
constexpr Colour Grey{0.3f, 0.3f, 0.3f};

// The largest angle between two points of a drawn arc and of a drawn helix, in degrees; the largest
// length between two points of a helix.
constexpr float ArcAngleStep = 3.0f;
constexpr float HelixAngleStep = 2.0f;
constexpr float HelixLengthStep = 1.0f;

// A helix's samples go in as pairs of vertices. Those of the longest helix the library plays, at the
// most samples a turn, fit in a step's budget with room for the moves before it: a path read in one
// step is kept in the view's list and drawn once, while one read in more is drawn in every frame
// until it is whole.
static_assert(2.0 * OglPathCache::SamplesPerTurn * Vornal::vnMoveLimits::largestSweep /
                  (2.0 * std::numbers::pi) <
              0.9 * OglPathCache::StepBudget.vertices);

// A cut is blue when straight and yellow when curved; rapid moves are red, and a jump is grey
// whatever else it is.
const Colour& MoveColour(const Vornal::vnMoveDef& move, const Colour& cutColour) {
    return move.jump ? Grey : move.rapid ? Red : cutColour;
}

// The point placed in the origin: turned by its rotation, then moved by its position.
Point Apply(const Vornal::vnOrigin& origin, const Point& p) {
    return RotateByQuaternion(origin.rotation, p) + origin.position;
}

bool IsZero(const Point& p) {
    return p.x == 0.0f && p.y == 0.0f && p.z == 0.0f;
}

// The unit vector turned by the origin's rotation; throws for a zero vector.
Point TurnedUnit(const Vornal::vnOrigin& origin, const Point& v) {
    if (IsZero(v)) {
        throw twcadcamException(2189, nullptr);
    }
    return RotateByQuaternion(origin.rotation, v * (1.0f / cadcam::Length(v)));
}

// The sampling of a curved move fails alone: the trace says why and the rest of the path is drawn.
// Whether the body ran through.
template <class Body>
bool TracingSampleFailures(const wchar_t* where, Body&& body) {
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        AppTrace(L"EXCEPTION: " + misc::twstring(where) + L" " + misc::FromUtf8(e.what()));
    } catch (const misc::twException& e) {
        AppTrace(L"EXCEPTION: " + misc::twstring(where) + L" " + e.GetFullMessage());
    } catch (...) {
        AppTrace(L"Some serious exception has occurred inside " + misc::twstring(where) +
                 L" catch all. Please check code.");
    }
    return false;
}

// Window pixels that a unit of length at the point spans at most, or none for a point behind the eye:
// the root of the summed squares of the window position's derivatives along the three axes.
std::optional<double> PixelsPerUnit(const OglPathCache::WindowMapping& window, const Point& p) {
    const std::array<double, 16>& m = window.clip;
    const double w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    if (!(w > 0.0)) {
        return std::nullopt;
    }
    const double x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const double y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    double sum = 0.0;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const std::size_t column = axis * 4;
        const double dx = (m[column] * w - x * m[column + 3]) / (w * w) * window.size[0] / 2.0;
        const double dy = (m[column + 1] * w - y * m[column + 3]) / (w * w) * window.size[1] / 2.0;
        sum += dx * dx + dy * dy;
    }
    const double scale = std::sqrt(sum);
    return std::isfinite(scale) ? std::optional<double>(scale) : std::nullopt;
}

} // namespace

// ---- Helices ----

// A helix's samples, emitted a part at a time: the step interpolator's poses, each emitted after the
// one before it, no more of them than the window shows.
class OglPathCache::HelixWalk {
public:
    // A failure of the sampling is traced, and the walk gives nothing.
    HelixWalk(const Vornal::vnFrameDefHelix& frame, const Vornal::vnOrigin& origin, const Point& centre,
              const Point& axis, const WindowMapping* window)
        : previous_(Apply(origin, frame.startPosition)) {
        VerifierUtil::twvPose start;
        start.x = previous_.x;
        start.y = previous_.y;
        start.z = previous_.z;
        start.orientation = QuaternionProduct(origin.rotation, frame.startOrientation);
        const bool made = TracingSampleFailures(L"CVornalApplicationView::DrawPathHelix()", [&] {
            const auto make = [&](float lengthStep, float angleStep) {
                steps_.emplace(lengthStep, start, frame.sweepAngle, centre, axis, frame.heightChange,
                               frame.radiusChange, 0.1f, angleStep, true);
            };
            make(HelixLengthStep, HelixAngleStep);
            const std::size_t bound = SampleBound(*steps_, frame, centre, axis, window);
            if (static_cast<std::size_t>(steps_->GetStepCount()) > bound) {
                // The poses lie at equal steps of the parameter, so the count alone places them. It is
                // asked of the limit that set the own count, the other one left out (a step of 0 does
                // not count): that one is large enough to be divided exactly, and half a step short of
                // the count keeps its rounding up from adding one.
                const float parts = static_cast<float>(bound) - 0.5f;
                const float length = std::fabs(steps_->GetLength());
                const float sweep = std::fabs(frame.sweepAngle);
                if (std::isfinite(length) && length / HelixLengthStep > sweep / HelixAngleStep) {
                    make(length / parts, 0.0f);
                } else {
                    make(0.0f, sweep / parts);
                }
            }
            const float step = steps_->GetStep();
            count_ = step != 0.0f ? std::fabs(std::trunc(1.0 / step)) : 0.0;
        });
        if (!made) {
            steps_.reset();
        }
    }

    bool IsDone() const { return !steps_; }

    // Emits pairs of vertices until they reach the limit or the helix ends; how many it emitted. A
    // failure of the sampling is traced and ends the walk.
    std::size_t Walk(Sink& sink, std::size_t limit) {
        std::size_t emitted = 0;
        const bool walked = TracingSampleFailures(L"CVornalApplicationView::DrawPathHelix()", [&] {
            VerifierUtil::twvPose pose;
            float sweepStep = 0.0f;
            float heightStep = 0.0f;
            float radiusStep = 0.0f;
            while (steps_ && emitted < limit) {
                if (!(taken_ < count_ + 2.0) || !steps_->Next(pose, sweepStep, heightStep, radiusStep)) {
                    steps_.reset();
                    break;
                }
                taken_ += 1.0;
                const Point position{pose.x, pose.y, pose.z};
                sink.AddVertex(previous_);
                sink.AddVertex(position);
                emitted += 2;
                previous_ = position;
            }
        });
        if (!walked) {
            steps_.reset();
        }
        return emitted;
    }

private:
    using Interpolator = VerifierUtil::twvArcSweepCutStepInterpolator;

    // How many samples the helix is drawn with at most: as many as the window shows, yet no fewer than
    // its turns need; see MaximumCurveSamples and SamplesPerTurn.
    static std::size_t SampleBound(Interpolator& steps, const Vornal::vnFrameDefHelix& frame,
                                   const Point& centre, const Point& axis, const WindowMapping* window) {
        const std::optional<double> scale = WindowScale(steps, window);
        const double turns = std::fabs(static_cast<double>(frame.sweepAngle)) / 360.0;
        const std::size_t perTurn = TurnSamples(LargestRadius(steps, frame, centre, axis), scale);
        const auto forTurns = static_cast<std::size_t>(std::ceil(turns * static_cast<double>(perTurn)));
        return std::max(WindowBound(steps, scale), forTurns);
    }

    // Window pixels that a unit of length spans at most at either end of the helix, or none without a
    // window or with an end behind the eye.
    static std::optional<double> WindowScale(Interpolator& steps, const WindowMapping* window) {
        if (window == nullptr) {
            return std::nullopt;
        }
        VerifierUtil::twvPose end;
        steps.Interpolate(end, 1.0f);
        const VerifierUtil::twvPose& start = steps.GetStartPose();
        const std::optional<double> atStart = PixelsPerUnit(*window, {start.x, start.y, start.z});
        const std::optional<double> atEnd = PixelsPerUnit(*window, {end.x, end.y, end.z});
        if (!atStart || !atEnd) {
            return std::nullopt;
        }
        return std::max(*atStart, *atEnd);
    }

    // How many samples of the helix the window shows at most, within the cap.
    static std::size_t WindowBound(const Interpolator& steps, std::optional<double> scale) {
        if (!scale) {
            return MaximumCurveSamples;
        }
        const double pixels = std::fabs(static_cast<double>(steps.GetLength())) * *scale;
        if (!(pixels < static_cast<double>(MaximumCurveSamples))) {
            return MaximumCurveSamples;
        }
        return std::max(MinimumCurveSamples, static_cast<std::size_t>(std::ceil(pixels)));
    }

    // The helix's distance from its axis where it is farthest: at one of its ends, as it changes
    // evenly along the way.
    static double LargestRadius(const Interpolator& steps, const Vornal::vnFrameDefHelix& frame,
                                const Point& centre, const Point& axis) {
        const VerifierUtil::twvPose& start = steps.GetStartPose();
        const Point offset = Point{start.x, start.y, start.z} - centre;
        const Point across = offset - axis * cadcam::Dot(offset, axis);
        const double radius = cadcam::Length(across);
        return std::max(radius, std::fabs(radius + static_cast<double>(frame.radiusChange)));
    }

    // How many samples a turn of the radius needs in the window for its chords to stray from it by no
    // more than ChordTolerancePixels, as arcs are sampled: at most SamplesPerTurn, and all of them
    // where the window does not tell. A turn no wider than the tolerance needs none of its own: a
    // chord strays from it by no more than its width, however many turns the chord spans.
    static std::size_t TurnSamples(double radius, std::optional<double> scale) {
        if (!scale || !std::isfinite(radius * *scale)) {
            return SamplesPerTurn;
        }
        const double pixels = radius * *scale;
        if (2.0 * pixels <= ChordTolerancePixels) {
            return 0;
        }
        const double chords =
            std::ceil(2.0 * std::numbers::pi / cadcam::GetArcStepAngle(ChordTolerancePixels, pixels));
        return chords < static_cast<double>(SamplesPerTurn) ? static_cast<std::size_t>(chords)
                                                            : SamplesPerTurn;
    }

    std::optional<Interpolator> steps_;
    double count_ = 0.0;
    double taken_ = 0.0;
    Point previous_;
};

// ---- Reading the moves ----

OglPathCache::MoveReader::MoveReader(const Vornal::twVornalInterface& library,
                                     const Vornal::vnOperationID& operation, int first)
    : library_(library), operation_(operation), tool_(library.GetOperationTool(operation)),
      count_(library.GetMoveCount(operation)), next_(first) {}

OglPathCache::MoveReader::~MoveReader() = default;

std::size_t OglPathCache::MoveReader::ReadNext(Sink& sink, std::size_t limit, const WindowMapping* window) {
    // Counts what went into the sink, whatever kind of sink it is.
    class Counting final : public Sink {
    public:
        explicit Counting(Sink& sink) : sink_(sink) {}
        void SetColour(const Colour& colour) override { sink_.SetColour(colour); }
        void AddVertex(const Point& point) override {
            sink_.AddVertex(point);
            ++count;
        }
        std::size_t count = 0;

    private:
        Sink& sink_;
    } counting(sink);
    if (!helix_) {
        ReadMove(counting, window);
    } else {
        // The sink may be another than the one the helix began in.
        counting.SetColour(helixColour_);
    }
    if (helix_) {
        helix_->Walk(counting, limit > counting.count ? limit - counting.count : 0);
        if (helix_->IsDone()) {
            helix_.reset();
        }
    }
    return counting.count;
}

void OglPathCache::MoveReader::ReadMove(Sink& sink, const WindowMapping* window) {
    const int i = next_++;
    const Vornal::vnMoveID moveID(i);
    const misc::twAutoPointer<Vornal::vnMoveDef> holder = library_.GetMove(operation_, moveID);
    const Vornal::vnMoveDef& move = *holder;
    sink.SetColour(MoveColour(move, Blue));
    if (tool_.IsGreaterOrEqual(0)) {
        origin_ = library_.GetToolContourAtMove(tool_, moveID, 0.0f);
    }
    const misc::twAutoPointer<Vornal::vnFrameDef> frame = move.GetFrame();
    if (!frame) {
        AppTrace(L"CVornalApplicationView::DrawPath() vnMoveDefMill has no frame.");
        return;
    }
    const misc::twstring type = frame->GetTypeName();
    if (type == L"vnFrameDefLinear") {
        const Point s = Apply(origin_, frame->startPosition);
        const Point e = Apply(origin_, frame->endPosition);
        if (i == 0) {
            start_ = s;
        }
        if (i == count_ - 1) {
            end_ = e;
        }
        sink.AddVertex(s);
        sink.AddVertex(e);
    } else if (type == L"vnFrameDefCircular") {
        if (const auto* arc = dynamic_cast<const Vornal::vnFrameDefCircular*>(&*frame)) {
            sink.SetColour(MoveColour(move, Yellow));
            AddArc(*arc, origin_, sink);
        }
    } else if (type == L"vnFrameDefHelix") {
        if (const auto* helix = dynamic_cast<const Vornal::vnFrameDefHelix*>(&*frame)) {
            helixColour_ = MoveColour(move, Yellow);
            sink.SetColour(helixColour_);
            helix_ = BeginHelix(*helix, origin_, window);
        }
    }
}

void OglPathCache::AddArc(const Vornal::vnFrameDefCircular& frame, const Vornal::vnOrigin& origin,
                          Sink& sink) {
    const Point start = Apply(origin, frame.startPosition);
    const Point end = Apply(origin, frame.endPosition);
    Point normal = TurnedUnit(origin, frame.normal);
    const Point centre = Apply(origin, frame.centre);
    TracingSampleFailures(L"CVornalApplicationView::DrawToolPath()", [&] {
        cadcam::tw3dPolyLine<float> polyline;
        try {
            VerifierUtil::twvArcCutPolygonalization::Polygonize(start, end, centre, normal, ArcAngleStep,
                                                                polyline);
        } catch (const misc::twException& e) {
            AppTrace(e.GetErrorMessage());
        }
        for (auto segment = polyline.LinesBegin(); segment != polyline.LinesEnd(); ++segment) {
            sink.AddVertex(segment->GetStartPoint());
            sink.AddVertex(segment->GetEndPoint());
        }
    });
}

void OglPathCache::AddHelix(const Vornal::vnFrameDefHelix& frame, const Vornal::vnOrigin& origin,
                            Sink& sink) {
    if (const std::unique_ptr<HelixWalk> walk = BeginHelix(frame, origin, nullptr)) {
        walk->Walk(sink, SIZE_MAX);
    }
}

std::unique_ptr<OglPathCache::HelixWalk> OglPathCache::BeginHelix(const Vornal::vnFrameDefHelix& frame,
                                                                  const Vornal::vnOrigin& origin,
                                                                  const WindowMapping* window) {
    const Point centre = Apply(origin, frame.centre);
    const Point axis = TurnedUnit(origin, frame.normal);
    if (IsZero(axis)) {
        throw twcadcamException(2189, nullptr);
    }
    // The library refuses to play it, and sampling it would take without end.
    if (!Vornal::vnMoveLimits::IsHelixWithin(frame)) {
        AppTrace(
            L"CVornalApplicationView::DrawPathHelix() a helix beyond what the simulation plays (a sweep of " +
            misc::ToString(frame.sweepAngle) + L" degrees) is not drawn.");
        return nullptr;
    }
    auto walk = std::make_unique<HelixWalk>(frame, origin, centre, axis, window);
    if (walk->IsDone()) {
        return nullptr;
    }
    return walk;
}

// ---- Reading into chunks ----

namespace {

// Empties the vector and gives its memory back, which assigning an empty list would keep.
template <class T>
void Release(std::vector<T>& vector) {
    std::vector<T>().swap(vector);
}

} // namespace

class OglPathCache::ArraySink final : public Sink {
public:
    explicit ArraySink(OglPathCache& cache) : cache_(cache) {}
    void SetColour(const Colour& colour) override { colour_ = colour; }
    void AddVertex(const Point& point) override { cache_.AddVertex(point, colour_); }

private:
    OglPathCache& cache_;
    Colour colour_{};
};

void OglPathCache::Start(const std::vector<Vornal::vnOperationID>& operations) {
    Clear();
    started_ = true;
    operations_.reserve(operations.size());
    for (const Vornal::vnOperationID& id : operations) {
        Operation& operation = operations_.emplace_back();
        operation.id = id;
    }
}

void OglPathCache::Clear() {
    started_ = false;
    Release(operations_);
    Release(chunks_);
    Release(held_);
    heldBytes_ = 0;
    open_ = false;
    last_.reset();
    reading_ = 0;
    reader_.reset();
    steps_ = 0;
    passMapping_.reset();
    candidates_ = {};
    lastFrameVertices_ = 0;
}

void OglPathCache::Step(const Vornal::twVornalInterface& library, Budget budget,
                        const WindowMapping* window) {
    ++steps_;
    ArraySink sink(*this);
    std::size_t moves = 0;
    std::size_t vertices = 0;
    try {
        while (reading_ < operations_.size() && moves < budget.moves && vertices < budget.vertices) {
            Operation& operation = operations_[reading_];
            if (!reader_) {
                reader_.emplace(library, operation.id);
                operation.chunks.first = chunks_.size();
                last_.reset();
            }
            if (!reader_->AtEnd()) {
                // A helix taken up again is the move counted when it began.
                if (!reader_->InMove()) {
                    if (!open_) {
                        OpenChunk();
                    }
                    ++chunks_.back().moves;
                    ++moves;
                }
                const std::uint64_t before = Bytes(held_.back());
                vertices += reader_->ReadNext(sink, budget.vertices - vertices, window);
                heldBytes_ += Bytes(held_.back()) - before;
                if (!reader_->InMove() && chunks_.back().count >= ChunkSize) {
                    CloseChunk();
                }
            }
            if (reader_->AtEnd()) {
                if (open_) {
                    CloseChunk();
                }
                operation.chunks.count = chunks_.size() - operation.chunks.first;
                operation.start = reader_->GetStart().value_or(Point{});
                operation.end = reader_->GetEnd().value_or(Point{});
                operation.complete = true;
                reader_.reset();
                ++reading_;
            }
        }
        if (reader_) {
            operations_[reading_].chunks.count = chunks_.size() - operations_[reading_].chunks.first;
        }
    } catch (...) {
        Clear();
        throw;
    }
}

void OglPathCache::OpenChunk() {
    Chunk& chunk = chunks_.emplace_back();
    chunk.operation = reading_;
    chunk.firstMove = reader_->GetNextMove();
    chunk.link = last_;
    Held& held = held_.emplace_back();
    held.read = true;
    // Room for the straight moves left, so that a short operation holds no more than it needs.
    const std::size_t left = reader_->GetCount() - static_cast<std::size_t>(chunk.firstMove);
    const std::size_t room = std::min(ChunkSize, 2 * left) + (chunk.link ? 1 : 0);
    held.positions.reserve(room);
    held.colours.reserve(room);
    heldBytes_ += Bytes(held);
    open_ = true;
    if (chunk.link) {
        AddVertex(chunk.link->position, chunk.link->colour);
    }
}

void OglPathCache::CloseChunk() {
    open_ = false;
    const std::size_t chunk = chunks_.size() - 1;
    Update(chunk, [](Held& held) {
        // Curves may have grown the arrays well beyond what they hold.
        if (held.positions.capacity() > held.positions.size() + held.positions.size() / 8) {
            held.positions.shrink_to_fit();
            held.colours.shrink_to_fit();
        }
    });
    Fit(0, false);
}

void OglPathCache::AddVertex(const Point& point, const Colour& colour) {
    Held& held = held_.back();
    held.positions.push_back(point);
    held.colours.push_back(colour);
    Chunk& chunk = chunks_.back();
    ++chunk.count;
    chunk.box.Extend(point);
    last_ = Vertex{point, colour};
}

void OglPathCache::EnsureRead(const Vornal::twVornalInterface& library, std::size_t index,
                              const WindowMapping* window) {
    if (held_.at(index).read) {
        return;
    }
    Chunk& chunk = chunks_[index];
    // Collects the chunk's vertices, its link first.
    class Collecting final : public Sink {
    public:
        explicit Collecting(Held& held) : held_(held) {}
        void SetColour(const Colour& colour) override { colour_ = colour; }
        void AddVertex(const Point& point) override {
            held_.positions.push_back(point);
            held_.colours.push_back(colour_);
        }

    private:
        Held& held_;
        Colour colour_{};
    };
    Update(index, [&](Held& held) {
        held.thinned = {};
        held.positions.clear();
        held.colours.clear();
        held.positions.reserve(chunk.count);
        held.colours.reserve(chunk.count);
        Collecting sink(held);
        if (chunk.link) {
            sink.SetColour(chunk.link->colour);
            sink.AddVertex(chunk.link->position);
        }
        MoveReader reader(library, operations_[chunk.operation].id, chunk.firstMove);
        while (reader.GetNextMove() < chunk.firstMove + chunk.moves || reader.InMove()) {
            reader.ReadNext(sink, SIZE_MAX, window);
        }
        held.read = true;
        chunk.count = held.positions.size();
        for (const Point& point : held.positions) {
            chunk.box.Extend(point);
        }
    });
}

// ---- Drawing ----

namespace {

// False when the box lies wholly outside the window, more than a point's width beyond its sides.
bool Sees(const OglPathCache::WindowMapping& mapping, const cadcam::tw3dBoundingBox<float>& box) {
    constexpr double MarginPixels = 8.0;
    const std::array<double, 16>& m = mapping.clip;
    const double marginX = 1.0 + 2.0 * MarginPixels / mapping.size[0];
    const double marginY = 1.0 + 2.0 * MarginPixels / mapping.size[1];
    // The sides of the view that every corner lies beyond; one is enough to hide the box.
    unsigned beyondAll = 0x3F;
    for (const double x : {box.minX, box.maxX}) {
        for (const double y : {box.minY, box.maxY}) {
            for (const double z : {box.minZ, box.maxZ}) {
                const double cx = m[0] * x + m[4] * y + m[8] * z + m[12];
                const double cy = m[1] * x + m[5] * y + m[9] * z + m[13];
                const double cz = m[2] * x + m[6] * y + m[10] * z + m[14];
                const double w = m[3] * x + m[7] * y + m[11] * z + m[15];
                beyondAll &= (cx < -marginX * w ? 1u : 0u) | (cx > marginX * w ? 2u : 0u) |
                             (cy < -marginY * w ? 4u : 0u) | (cy > marginY * w ? 8u : 0u) |
                             (cz < -w ? 16u : 0u) | (cz > w ? 32u : 0u);
            }
        }
    }
    return beyondAll == 0;
}

} // namespace

bool OglPathCache::Draw(const Vornal::twVornalInterface& library, const WindowMapping* window,
                        Painter& painter) {
    previousFrameStart_ = frameStart_;
    frameStart_ = drawn_;
    if (window != nullptr && passMapping_ != *window) {
        ++pass_;
        passMapping_ = *window;
    }
    ReconsiderAll();
    bool whole = IsComplete();
    // Reading a move again costs about what drawing its vertices does: a frame reads again as many
    // moves as the frame before drew vertices, halved, or a step's worth when that drew fewer, so that
    // a path longer than the budget is whole again in another window after a frame or two, and no
    // frame costs much more than drawing the path does.
    std::size_t reread = std::max(StepBudget.moves, lastFrameVertices_ / 2);
    std::size_t vertices = 0;
    std::size_t unwaited = 0;
    // The vertices as read that chunks still to come in this frame hold: most of them are thinned
    // and given up as the frame draws them.
    std::uint64_t ahead = 0;
    for (const Held& held : held_) {
        ahead += held.positions.capacity() * sizeof(Point) + held.colours.capacity() * sizeof(Colour);
    }
    try {
        std::size_t chunk = 0;
        for (std::size_t i = 0; i < operations_.size(); ++i) {
            for (; chunk < chunks_.size() && chunks_[chunk].operation == i; ++chunk) {
                const Held& held = held_[chunk];
                ahead -= held.positions.capacity() * sizeof(Point) + held.colours.capacity() * sizeof(Colour);
                std::optional<Arrays> arrays;
                if (window == nullptr) {
                    EnsureRead(library, chunk, nullptr);
                    arrays = ReadArrays(chunk);
                } else if (Sees(*window, chunks_[chunk].box)) {
                    arrays = FrameArrays(library, chunk, *window, reread, whole);
                } else {
                    // Outside the window: the first to give up.
                    held_[chunk].drawn = 0;
                    Reconsider(chunk);
                }
                if (!arrays) {
                    continue;
                }
                unwaited += DrawInSlices(*arrays, painter);
                vertices += arrays->count;
                held_[chunk].drawn = ++drawn_;
                Reconsider(chunk);
                Fit(ahead, true);
                if (unwaited >= ChunkSize) {
                    painter.WaitForDrawing();
                    unwaited = 0;
                }
            }
            // The markers wait for the operation's last move.
            if (!operations_[i].complete) {
                break;
            }
            painter.DrawMarkers(operations_[i]);
        }
        Fit(0, true);
    } catch (...) {
        Clear();
        throw;
    }
    lastFrameVertices_ = vertices;
    return whole;
}

std::size_t OglPathCache::DrawInSlices(const Arrays& arrays, Painter& painter) {
    std::size_t first = 0;
    while (arrays.count - first > 2 * ChunkSize) {
        painter.DrawArrays({arrays.positions + first, arrays.colours + first, ChunkSize});
        painter.WaitForDrawing();
        first += ChunkSize - 1;
    }
    painter.DrawArrays({arrays.positions + first, arrays.colours + first, arrays.count - first});
    return arrays.count - first;
}

std::optional<OglPathCache::Arrays> OglPathCache::FrameArrays(const Vornal::twVornalInterface& library,
                                                              std::size_t chunk, const WindowMapping& window,
                                                              std::size_t& reread, bool& whole) {
    Held& held = held_[chunk];
    if (!held.read && !HasThinned(held, chunk, window)) {
        // A chunk read for this window already and given up since is read again in every frame.
        if (held.pass != pass_) {
            if (reread == 0) {
                whole = false;
                if (held.thinned.positions.empty()) {
                    return std::nullopt;
                }
                return ThinnedArrays(chunk);
            }
            reread -= std::min(reread, static_cast<std::size_t>(chunks_[chunk].moves));
        }
        EnsureRead(library, chunk, &window);
    }
    held.pass = pass_;
    return GetChunkArrays(library, chunk, window);
}

OglPathCache::Arrays OglPathCache::GetChunkArrays(const Vornal::twVornalInterface& library,
                                                  std::size_t chunk) {
    EnsureRead(library, chunk, passMapping_ ? &*passMapping_ : nullptr);
    return ReadArrays(chunk);
}

OglPathCache::Arrays OglPathCache::GetChunkArrays(const Vornal::twVornalInterface& library, std::size_t chunk,
                                                  const WindowMapping& mapping) {
    if (HasThinned(held_.at(chunk), chunk, mapping)) {
        return ThinnedArrays(chunk);
    }
    EnsureRead(library, chunk, &mapping);
    Held& held = held_[chunk];
    if (held.thinned.mapping != mapping || held.thinned.count != chunks_[chunk].count) {
        Update(chunk, [&](Held& changed) {
            changed.thinned.mapping = mapping;
            changed.thinned.count = chunks_[chunk].count;
            Thin(chunk, changed.thinned);
        });
    }
    return held.thinned.positions.empty() ? ReadArrays(chunk) : ThinnedArrays(chunk);
}

OglPathCache::Arrays OglPathCache::ReadArrays(std::size_t chunk) const {
    const Held& held = held_[chunk];
    return {held.positions.data(), held.colours.data(), held.positions.size()};
}

OglPathCache::Arrays OglPathCache::ThinnedArrays(std::size_t chunk) const {
    const Thinned& thinned = held_[chunk].thinned;
    return {thinned.positions.data(), thinned.colours.data(), thinned.positions.size()};
}

bool OglPathCache::HasThinned(const Held& held, std::size_t chunk, const WindowMapping& mapping) const {
    return !held.thinned.positions.empty() && held.thinned.mapping == mapping &&
           held.thinned.count == chunks_[chunk].count;
}

// ---- Memory ----

std::uint64_t OglPathCache::Bytes(const Held& held) {
    return held.positions.capacity() * sizeof(Point) + held.colours.capacity() * sizeof(Colour) +
           held.thinned.positions.capacity() * sizeof(Point) +
           held.thinned.colours.capacity() * sizeof(Colour);
}

std::uint64_t OglPathCache::MemoryBytes() const {
    return heldBytes_ + operations_.capacity() * sizeof(Operation) + chunks_.capacity() * sizeof(Chunk) +
           held_.capacity() * sizeof(Held);
}

template <class Change>
void OglPathCache::Update(std::size_t chunk, Change&& change) {
    Held& held = held_[chunk];
    const std::uint64_t before = Bytes(held);
    change(held);
    heldBytes_ = heldBytes_ - before + Bytes(held);
    Reconsider(chunk);
}

void OglPathCache::Fit(std::uint64_t allowance, bool mayGiveUpThisFrame) {
    const auto over = [&] {
        const std::uint64_t bytes = MemoryBytes();
        return bytes > budget_ && bytes - budget_ > allowance;
    };
    while (over() && !candidates_.empty()) {
        const Candidate next = candidates_.top();
        ++inspections_;
        if (Consider(next.chunk) != next) {
            candidates_.pop();
            continue;
        }
        if (next.rank == Rank::DrawnInThisFrame && !mayGiveUpThisFrame) {
            return;
        }
        candidates_.pop();
        Update(next.chunk, [&](Held& held) {
            if (next.rank != Rank::ReadBesideThinned) {
                held.thinned = {};
            }
            if (next.rank != Rank::ThinnedForAnotherWindow) {
                held.read = false;
                Release(held.positions);
                Release(held.colours);
            }
        });
    }
}

std::optional<OglPathCache::Candidate> OglPathCache::Consider(std::size_t chunk) const {
    const Held& held = held_[chunk];
    if (IsOpen(chunk) || held.drawn == Held::Undrawn || Bytes(held) == 0) {
        return std::nullopt;
    }
    const bool thinnedHere = passMapping_ && HasThinned(held, chunk, *passMapping_);
    if (held.read && thinnedHere) {
        return Candidate{Rank::ReadBesideThinned, held.drawn, chunk};
    }
    if (!held.thinned.positions.empty() && !thinnedHere) {
        return Candidate{Rank::ThinnedForAnotherWindow, held.drawn, chunk};
    }
    if (held.drawn <= previousFrameStart_) {
        return Candidate{Rank::NotDrawnLately, held.drawn, chunk};
    }
    if (held.drawn > frameStart_) {
        return Candidate{Rank::DrawnInThisFrame, UINT64_MAX - held.drawn, chunk};
    }
    return std::nullopt;
}

void OglPathCache::Reconsider(std::size_t chunk) {
    // Candidates that no longer match their chunks are many: queue every chunk anew, once for as
    // many changes.
    if (candidates_.size() > 2 * held_.size() + 64) {
        ReconsiderAll();
        return;
    }
    ++inspections_;
    if (const std::optional<Candidate> candidate = Consider(chunk)) {
        candidates_.push(*candidate);
    }
}

void OglPathCache::ReconsiderAll() {
    std::vector<Candidate> all;
    all.reserve(held_.size());
    for (std::size_t k = 0; k < held_.size(); ++k) {
        ++inspections_;
        if (const std::optional<Candidate> candidate = Consider(k)) {
            all.push_back(*candidate);
        }
    }
    // Made into a heap at once, in a time linear in the chunks.
    candidates_ = decltype(candidates_)(std::greater<>(), std::move(all));
}

void OglPathCache::Thin(std::size_t index, Thinned& thinned) const {
    thinned.positions.clear();
    thinned.colours.clear();
    const Held& held = held_[index];
    const std::vector<Point>& positions = held.positions;
    const std::vector<Colour>& colours = held.colours;
    if (positions.empty()) {
        return;
    }
    const std::array<double, 16>& m = thinned.mapping->clip;
    const double halfWidth = thinned.mapping->size[0] / 2.0;
    const double halfHeight = thinned.mapping->size[1] / 2.0;
    const std::size_t first = 0;
    const std::size_t last = positions.size() - 1;
    // A vertex in window pixels, and whether it lies ahead of the eye.
    struct Pixel {
        double x = 0.0;
        double y = 0.0;
        bool ahead = false;
    };
    const auto project = [&](std::size_t i) {
        const Point& p = positions[i];
        Pixel pixel;
        const double w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
        pixel.ahead = w > 0.0;
        if (pixel.ahead) {
            pixel.x = (m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12]) * halfWidth / w;
            pixel.y = (m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13]) * halfHeight / w;
        }
        return pixel;
    };
    const auto near = [](const Pixel& a, const Pixel& b) {
        return a.ahead && b.ahead && (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) < 1.0;
    };
    // The ends of the chunk and of each run of one colour stay.
    const auto fixed = [&](std::size_t i) {
        return i == first || i == last || colours[i] != colours[i - 1] || colours[i] != colours[i + 1];
    };
    // The last two vertices kept, the later second, and how many were kept.
    std::array<Pixel, 2> kept;
    std::array<std::size_t, 2> keptIndex{};
    std::size_t keptCount = 0;
    const auto keep = [&](std::size_t i, const Pixel& pixel) {
        thinned.positions.push_back(positions[i]);
        thinned.colours.push_back(colours[i]);
        kept = {kept[1], pixel};
        keptIndex = {keptIndex[1], i};
        ++keptCount;
    };
    // While the path is back within a pixel of the vertex kept before the last, the strip stays at the
    // last: it went that way along the segment between them, drawn already. The last vertex left out
    // there, which the strip goes on from should the path leave that pixel another way.
    bool goingBack = false;
    std::size_t back = 0;
    Pixel backPixel;
    for (std::size_t i = first; i <= last; ++i) {
        const Pixel pixel = project(i);
        const bool free = !fixed(i);
        if (goingBack) {
            if (free && near(pixel, kept[0])) {
                back = i;
                backPixel = pixel;
                continue;
            }
            goingBack = false;
            // Back at the last vertex kept: the way there and back is drawn.
            if (free && near(pixel, kept[1])) {
                continue;
            }
            keep(back, backPixel);
        }
        if (free && keptCount > 0 && near(pixel, kept[1])) {
            continue;
        }
        if (free && keptCount > 1 && colours[keptIndex[0]] == colours[i] && near(pixel, kept[0])) {
            goingBack = true;
            back = i;
            backPixel = pixel;
            continue;
        }
        keep(i, pixel);
    }
    // A copy that leaves out few vertices saves little drawing for its memory.
    if (thinned.positions.size() > positions.size() / 2) {
        Release(thinned.positions);
        Release(thinned.colours);
    } else {
        thinned.positions.shrink_to_fit();
        thinned.colours.shrink_to_fit();
    }
}
