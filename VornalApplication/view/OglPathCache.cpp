#include "view/OglPathCache.h"

#include "document/AppTrace.h"

#include "twvCutInterpolator.h"

#include "cadcam/twQuaternion.h"
#include "cadcam/twcadcamException.h"
#include "misc/twAutoPointer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>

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
            // Steps as many times longer as the samples would be too many.
            const auto make = [&](float longer) {
                steps_.emplace(HelixLengthStep * longer, start, frame.sweepAngle, centre, axis,
                               frame.heightChange, frame.radiusChange, 0.1f, HelixAngleStep * longer, true);
            };
            make(1.0f);
            const std::size_t bound = SampleBound(*steps_, window);
            for (int tries = 0; tries < 3 && static_cast<std::size_t>(steps_->GetStepCount()) > bound;
                 ++tries) {
                make(static_cast<float>(steps_->GetStepCount()) / static_cast<float>(bound) * 1.01f);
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

    // How many samples of the helix the window shows at most; see MaximumCurveSamples.
    static std::size_t SampleBound(Interpolator& steps, const WindowMapping* window) {
        if (window == nullptr) {
            return MaximumCurveSamples;
        }
        VerifierUtil::twvPose end;
        steps.Interpolate(end, 1.0f);
        const VerifierUtil::twvPose& start = steps.GetStartPose();
        const std::optional<double> atStart = PixelsPerUnit(*window, {start.x, start.y, start.z});
        const std::optional<double> atEnd = PixelsPerUnit(*window, {end.x, end.y, end.z});
        if (!atStart || !atEnd) {
            return MaximumCurveSamples;
        }
        const double pixels = std::fabs(static_cast<double>(steps.GetLength())) * std::max(*atStart, *atEnd);
        if (!(pixels < static_cast<double>(MaximumCurveSamples))) {
            return MaximumCurveSamples;
        }
        return std::max(MinimumCurveSamples, static_cast<std::size_t>(std::ceil(pixels)));
    }

    std::optional<Interpolator> steps_;
    double count_ = 0.0;
    double taken_ = 0.0;
    Point previous_;
};

// ---- Reading the moves ----

OglPathCache::MoveReader::MoveReader(const Vornal::twVornalInterface& library,
                                     const Vornal::vnOperationID& operation)
    : library_(library), operation_(operation), tool_(library.GetOperationTool(operation)),
      count_(library.GetMoveCount(operation)) {}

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

// ---- The arrays ----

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
    operations_ = {};
    positions_ = {};
    colours_ = {};
    chunks_ = {};
    thinned_ = {};
    reading_ = 0;
    reader_.reset();
    steps_ = 0;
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
                operation.range.first = positions_.size();
                Reserve(reader_->GetCount());
            }
            if (!reader_->AtEnd()) {
                // A helix taken up again is the move counted when it began.
                if (!reader_->InMove()) {
                    ++moves;
                }
                vertices += reader_->ReadNext(sink, budget.vertices - vertices, window);
                operation.range.count = positions_.size() - operation.range.first;
            }
            if (reader_->AtEnd()) {
                operation.start = reader_->GetStart().value_or(Point{});
                operation.end = reader_->GetEnd().value_or(Point{});
                operation.complete = true;
                reader_.reset();
                ++reading_;
            }
        }
    } catch (...) {
        Clear();
        throw;
    }
}

void OglPathCache::Reserve(std::size_t moves) {
    // A straight move gives two vertices. Growing the arrays a slice at a time would copy all that was
    // read into new memory now and then, in one paint.
    const std::size_t needed = positions_.size() + 2 * moves;
    if (needed > positions_.capacity()) {
        const std::size_t capacity = std::max(needed, positions_.capacity() * 2);
        try {
            positions_.reserve(capacity);
            colours_.reserve(capacity);
        } catch (const std::exception&) {
            // More moves than memory for them all at once: the arrays grow as they are read.
        }
    }
}

void OglPathCache::AddVertex(const Point& point, const Colour& colour) {
    const std::size_t index = positions_.size();
    positions_.push_back(point);
    colours_.push_back(colour);
    if (chunks_.empty() || chunks_.back().operation != reading_) {
        chunks_.push_back({reading_, {index, 0}, {}});
        thinned_.emplace_back();
    } else if (chunks_.back().range.count == ChunkSize) {
        // The strip goes on from the last vertex of the chunk before.
        Chunk next{reading_, {index - 1, 1}, {}};
        next.box.Extend(positions_[index - 1]);
        chunks_.push_back(next);
        thinned_.emplace_back();
    }
    Chunk& chunk = chunks_.back();
    ++chunk.range.count;
    chunk.box.Extend(point);
}

// ---- Drawing ----

OglPathCache::Arrays OglPathCache::GetOperationArrays(std::size_t operation) const {
    const Range& range = operations_.at(operation).range;
    return {positions_.data() + range.first, colours_.data() + range.first, range.count};
}

OglPathCache::Arrays OglPathCache::GetChunkArrays(std::size_t index, const WindowMapping& mapping) {
    const Chunk& chunk = chunks_.at(index);
    Thinned& thinned = thinned_[index];
    if (thinned.mapping != mapping || thinned.count != chunk.range.count) {
        thinned.mapping = mapping;
        thinned.count = chunk.range.count;
        Thin(chunk, thinned);
    }
    if (thinned.positions.empty()) {
        return {positions_.data() + chunk.range.first, colours_.data() + chunk.range.first,
                chunk.range.count};
    }
    return {thinned.positions.data(), thinned.colours.data(), thinned.positions.size()};
}

void OglPathCache::Thin(const Chunk& chunk, Thinned& thinned) const {
    thinned.positions.clear();
    thinned.colours.clear();
    const std::array<double, 16>& m = thinned.mapping->clip;
    const double halfWidth = thinned.mapping->size[0] / 2.0;
    const double halfHeight = thinned.mapping->size[1] / 2.0;
    const std::size_t first = chunk.range.first;
    const std::size_t last = first + chunk.range.count - 1;
    // A vertex in window pixels, and whether it lies ahead of the eye.
    struct Pixel {
        double x = 0.0;
        double y = 0.0;
        bool ahead = false;
    };
    const auto project = [&](std::size_t i) {
        const Point& p = positions_[i];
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
        return i == first || i == last || colours_[i] != colours_[i - 1] || colours_[i] != colours_[i + 1];
    };
    // The last two vertices kept, the later second, and how many were kept.
    std::array<Pixel, 2> kept;
    std::array<std::size_t, 2> keptIndex{};
    std::size_t keptCount = 0;
    const auto keep = [&](std::size_t i, const Pixel& pixel) {
        thinned.positions.push_back(positions_[i]);
        thinned.colours.push_back(colours_[i]);
        kept = {kept[1], pixel};
        keptIndex = {keptIndex[1], i};
        ++keptCount;
    };
    // While the path is back within a pixel of the vertex kept before the last, the strip stays at the
    // last: it went that way along the segment between them, drawn already. The last vertex left out
    // there, which the strip goes on from should the path leave that pixel another way.
    std::optional<std::size_t> back;
    Pixel backPixel;
    for (std::size_t i = first; i <= last; ++i) {
        const Pixel pixel = project(i);
        const bool free = !fixed(i);
        if (back) {
            if (free && near(pixel, kept[0])) {
                back = i;
                backPixel = pixel;
                continue;
            }
            const std::size_t from = *back;
            back.reset();
            // Back at the last vertex kept: the way there and back is drawn.
            if (free && near(pixel, kept[1])) {
                continue;
            }
            keep(from, backPixel);
        }
        if (free && keptCount > 0 && near(pixel, kept[1])) {
            continue;
        }
        if (free && keptCount > 1 && colours_[keptIndex[0]] == colours_[i] && near(pixel, kept[0])) {
            back = i;
            backPixel = pixel;
            continue;
        }
        keep(i, pixel);
    }
    // A copy that leaves out few vertices saves little drawing for its memory.
    if (thinned.positions.size() > chunk.range.count / 2) {
        thinned.positions = {};
        thinned.colours = {};
    }
}
