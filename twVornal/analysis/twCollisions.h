#pragma once

// Collisions between objects: tools, stocks and the elements of mesh chains come closer than a
// safety distance. The meshes go into bounding-volume hierarchies once (a stock tile by tile, again
// only for the tiles that changed) and are tested with distance queries at sampled poses; a
// violation lasts from the first sample that finds it to the last, and is reported once.

#include "surface/twSurfaceCache.h"

#include "twVornalInterface/vnEvent.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vornal {

struct twDrawMesh;

// One party of a collision, numbered as the events number them.
struct twCollisionParty {
    std::int32_t kind = vnCollisionObject::KindNone;
    std::int32_t id = -1;
    std::int32_t element = -1;

    friend auto operator<=>(const twCollisionParty&, const twCollisionParty&) = default;
};

// Triangles in their own frame, ready for distance queries.
class twCollisionBody {
public:
    // Nothing for a mesh without triangles.
    static std::shared_ptr<twCollisionBody>
    FromTriangles(const std::vector<twVec3>& points,
                  const std::vector<std::array<std::uint32_t, 3>>& triangles);
    static std::shared_ptr<twCollisionBody> FromDrawMeshes(const std::vector<const twDrawMesh*>& meshes);

    const twBox3& Box() const { return box_; }
    struct Model;
    const std::shared_ptr<Model>& Get() const { return model_; }

private:
    std::shared_ptr<Model> model_;
    twBox3 box_;
};

// A stock's surface as one body per tile, rebuilt from the surface cache for tiles that changed.
class twStockBodies {
public:
    void Update(const twSurfaceCache& surface);
    std::size_t Count() const { return bodies_.size(); }
    const twCollisionBody* Body(std::size_t tile) const { return bodies_[tile].get(); }

private:
    std::vector<std::uint64_t> revisions_;
    std::vector<std::shared_ptr<twCollisionBody>> bodies_;
};

// Where two bodies come nearest, in the world; distance 0 when they touch or overlap.
struct twProximity {
    double distance = 0;
    twVec3 onFirst;
    twVec3 onSecond;
};

// The nearest approach of two placed bodies if it is below the limit (touching always counts).
std::optional<twProximity> Proximity(const twCollisionBody& a, const twRigidTransform& placeA,
                                     const twCollisionBody& b, const twRigidTransform& placeB, double limit);

// An object as the checks see it at one moment.
struct twCollisionObject {
    twCollisionParty party;
    // Checked objects are tested against the members of the scene.
    bool checked = false;
    bool inScene = false;
    // The largest of its safety distances (0: touching is the violation).
    double safety = 0;
    twRigidTransform placement;
    // A tool or a chain element: its whole body. For a tool, also the body without its cutting part,
    // which is what is tested against stocks: the cutting edge touches the stock it cuts by design.
    const twCollisionBody* body = nullptr;
    const twCollisionBody* bodyWithoutCutting = nullptr;
    // A stock: its tiles.
    const twStockBodies* stock = nullptr;
};

struct twViolation {
    twCollisionParty active;
    twCollisionParty passive;
    double safety = 0;
    double distance = 0;
    // On the stock party when there is one, else on the passive party.
    twVec3 contact;
};

// Every pair of a checked object and a scene member (other than itself and other elements of its
// own chain) nearer than the safety distance. A pair both of whose objects are checked and in the
// scene is tested once, with the larger safety distance.
std::vector<twViolation> FindViolations(const std::vector<twCollisionObject>& objects);

struct twCollisionSpan {
    twViolation violation; // as first found
    float start = 0;
    float end = 0;
};

// Turns violations found at sampled times into one span per pair and uninterrupted violation.
class twCollisionSpans {
public:
    // The violations found at this time; the spans that ended before it (the pair was clear now).
    std::vector<twCollisionSpan> Sample(float time, const std::vector<twViolation>& found);
    // Ends every open span at the last sampled time (the run ended or stopped).
    std::vector<twCollisionSpan> Finish();
    bool Open() const { return !open_.empty(); }

private:
    std::vector<twCollisionSpan> open_;
    float last_ = 0;
};

// The poses to test along one move: both ends and enough between that no point of the object moves
// more than the step from one to the next, at most kMaxCollisionSamples.
inline constexpr int kMaxCollisionSamples = 1000;
struct twSamplePlan {
    int count = 2;
    int needed = 2;
    bool capped = false;
};
twSamplePlan PlanCollisionSamples(double pathLength, double turnRadians, double reach, double step);
// The warning text for a move checked with fewer samples than it needed.
std::string CappedSamplesMessage(const twSamplePlan& plan);

// The event of a finished span.
vnSimulationEvent CollisionEvent(const twCollisionSpan& span);

} // namespace Vornal
