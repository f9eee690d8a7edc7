/*
 * Measures clearance between placed triangle bodies with FCL and turns the results into collision
 * reports. twCollisionBody wraps an OBBRSS bounding-volume tree built from triangles or draw
 * meshes, and twStockBodies keeps one body per stock surface tile, rebuilding only tiles whose
 * revision changed. Proximity tests a pair, first by world bounding boxes and then by FCL
 * collision and distance queries; FindViolations applies it to each active object against each
 * passive one, tile by tile for stock. twCollisionSpans merges per-sample violations into time
 * spans, CollisionEvent turns a span into a simulation event, and PlanCollisionSamples decides how
 * many poses a move is checked at.
 */
#include "analysis/twCollisions.h"

#include "surface/twDrawMesh.h"

#include <fcl/geometry/bvh/BVH_model.h>
#include <fcl/math/bv/OBBRSS.h>
#include <fcl/narrowphase/collision.h>
#include <fcl/narrowphase/distance.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace Vornal {

// Keeps the FCL types out of the header; bodies share the tree through shared_ptr.
struct twCollisionBody::Model {
    std::shared_ptr<fcl::BVHModel<fcl::OBBRSSd>> bvh;
};

namespace {

fcl::Transform3d ToFcl(const twRigidTransform& t) {
    // Normalizing keeps the rotation matrix orthonormal. Eigen's quaternion constructor takes w
    // first.
    const twQuat q = Normalized(t.rotation);
    fcl::Transform3d out = fcl::Transform3d::Identity();
    out.linear() = Eigen::Quaterniond(q.w, q.x, q.y, q.z).toRotationMatrix();
    out.translation() = Eigen::Vector3d(t.translation.x, t.translation.y, t.translation.z);
    return out;
}

twVec3 FromEigen(const Eigen::Vector3d& v) {
    return {v.x(), v.y(), v.z()};
}

// Builds the box around all eight transformed corners; it contains the rotated box but may be
// larger than it. An empty box stays empty.
twBox3 WorldBox(const twBox3& box, const twRigidTransform& t) {
    twBox3 out;
    if (box.IsEmpty())
        return out;
    for (int k = 0; k < 8; ++k)
        out.Extend(t.Apply(
            {k & 1 ? box.max.x : box.min.x, k & 2 ? box.max.y : box.min.y, k & 4 ? box.max.z : box.min.z}));
    return out;
}

// The gap between two boxes (0 when they overlap).
double BoxGap(const twBox3& a, const twBox3& b) {
    // Takes the separation on each axis, or 0 where the ranges overlap. Example: x ranges 0..1 and
    // 3..4 with overlapping y and z give a gap of 2.
    const double dx = std::max({0.0, a.min.x - b.max.x, b.min.x - a.max.x});
    const double dy = std::max({0.0, a.min.y - b.max.y, b.min.y - a.max.y});
    const double dz = std::max({0.0, a.min.z - b.max.z, b.min.z - a.max.z});
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The nearest approach of one placed body to any tile of a stock, below the limit.
std::optional<twProximity> ProximityToStock(const twCollisionBody& body, const twRigidTransform& place,
                                            const twStockBodies& stock, const twRigidTransform& stockPlace,
                                            double limit) {
    const twBox3 box = WorldBox(body.Box(), place);
    std::optional<twProximity> best;
    // Each tile is checked against the best distance found so far rather than against the limit,
    // so the box test skips tiles that cannot come nearer. A touching tile ends the search.
    for (std::size_t t = 0; t < stock.Count(); ++t) {
        const twCollisionBody* tile = stock.Body(t);
        if (!tile ||
            BoxGap(box, WorldBox(tile->Box(), stockPlace)) > std::min(limit, best ? best->distance : limit))
            continue;
        const auto near = Proximity(body, place, *tile, stockPlace, best ? best->distance : limit);
        if (near && (!best || near->distance < best->distance))
            best = near;
        if (best && best->distance == 0)
            break;
    }
    return best;
}

std::optional<twProximity> StockToStock(const twStockBodies& a, const twRigidTransform& placeA,
                                        const twStockBodies& b, const twRigidTransform& placeB,
                                        double limit) {
    std::optional<twProximity> best;
    // Every tile of a is measured against stock b, and the limit narrows to the best distance
    // found so far.
    for (std::size_t t = 0; t < a.Count(); ++t) {
        const twCollisionBody* tile = a.Body(t);
        if (!tile)
            continue;
        const auto near = ProximityToStock(*tile, placeA, b, placeB, best ? best->distance : limit);
        if (near && (!best || near->distance < best->distance))
            best = near;
        if (best && best->distance == 0)
            break;
    }
    return best;
}

// Parts of one chain that share an id are never tested against each other.
bool SameChain(const twCollisionParty& a, const twCollisionParty& b) {
    const bool chainA =
        a.kind == vnCollisionObject::KindChainElement || a.kind == vnCollisionObject::KindMeshChain;
    const bool chainB =
        b.kind == vnCollisionObject::KindChainElement || b.kind == vnCollisionObject::KindMeshChain;
    return chainA && chainB && a.id == b.id;
}

} // namespace

std::shared_ptr<twCollisionBody>
twCollisionBody::FromTriangles(const std::vector<twVec3>& points,
                               const std::vector<std::array<std::uint32_t, 3>>& triangles) {
    std::vector<fcl::Vector3d> ps;
    std::vector<fcl::Triangle> ts;
    auto body = std::make_shared<twCollisionBody>();
    ps.reserve(points.size());
    for (const twVec3& p : points) {
        ps.emplace_back(p.x, p.y, p.z);
        // The box covers every point, including points that no kept triangle uses.
        body->box_.Extend(p);
    }
    // Triangles with an out-of-range or repeated index are dropped. When none are left, no body is
    // made and null is returned.
    for (const auto& t : triangles)
        if (t[0] < points.size() && t[1] < points.size() && t[2] < points.size() && t[0] != t[1] &&
            t[1] != t[2] && t[0] != t[2])
            ts.emplace_back(t[0], t[1], t[2]);
    if (ts.empty())
        return nullptr;
    body->model_ = std::make_shared<Model>();
    body->model_->bvh = std::make_shared<fcl::BVHModel<fcl::OBBRSSd>>();
    auto& bvh = *body->model_->bvh;
    // OBBRSS pairs an oriented box with a rectangle swept sphere, so one tree serves both
    // collision and distance queries.
    bvh.beginModel(int(ts.size()), int(ps.size()));
    bvh.addSubModel(ps, ts);
    bvh.endModel();
    return body;
}

std::shared_ptr<twCollisionBody>
twCollisionBody::FromDrawMeshes(const std::vector<const twDrawMesh*>& meshes) {
    std::vector<twVec3> points;
    std::vector<std::array<std::uint32_t, 3>> triangles;
    for (const twDrawMesh* mesh : meshes) {
        if (!mesh)
            continue;
        // Draw meshes hold six floats per vertex with the position first. Indices are shifted by
        // base so each mesh refers to its own points.
        const std::uint32_t base = std::uint32_t(points.size());
        for (std::size_t v = 0; v < mesh->vertices.size(); v += 6)
            points.push_back({mesh->vertices[v], mesh->vertices[v + 1], mesh->vertices[v + 2]});
        for (std::size_t k = 0; k + 2 < mesh->indices.size(); k += 3)
            triangles.push_back(
                {base + mesh->indices[k], base + mesh->indices[k + 1], base + mesh->indices[k + 2]});
    }
    return FromTriangles(points, triangles);
}

void twStockBodies::Update(const twSurfaceCache& surface) {
    const std::size_t n = surface.TileCount();
    // When the tile count changes, all bodies are dropped and every revision is marked unknown, so
    // each tile is rebuilt.
    if (revisions_.size() != n) {
        revisions_.assign(n, ~std::uint64_t(0));
        bodies_.assign(n, nullptr);
    }
    std::vector<twVec3> points;
    std::vector<std::array<std::uint32_t, 3>> triangles;
    for (std::size_t t = 0; t < n; ++t) {
        // Unchanged tiles keep their body. A tile with no valid triangle gets null, which
        // Proximity and the tile loops skip.
        if (revisions_[t] == surface.TileRevision(t))
            continue;
        const twSurfaceTile& tile = surface.Surface().Tile(t);
        points.clear();
        triangles.clear();
        for (std::size_t v = 0; v < tile.VertexCount(); ++v)
            points.push_back({tile.vertices[v * 6], tile.vertices[v * 6 + 1], tile.vertices[v * 6 + 2]});
        for (std::size_t k = 0; k + 2 < tile.indexCount; k += 3)
            triangles.push_back({tile.indices[k], tile.indices[k + 1], tile.indices[k + 2]});
        bodies_[t] = twCollisionBody::FromTriangles(points, triangles);
        revisions_[t] = surface.TileRevision(t);
    }
}

std::optional<twProximity> Proximity(const twCollisionBody& a, const twRigidTransform& placeA,
                                     const twCollisionBody& b, const twRigidTransform& placeB, double limit) {
    // A missing tree gives no result rather than a contact.
    if (!a.Get() || !b.Get())
        return std::nullopt;
    // A cheap box test runs before the narrow phase.
    if (BoxGap(WorldBox(a.Box(), placeA), WorldBox(b.Box(), placeB)) > limit)
        return std::nullopt;
    fcl::CollisionObjectd oa(a.Get()->bvh, ToFcl(placeA));
    fcl::CollisionObjectd ob(b.Get()->bvh, ToFcl(placeB));
    // One contact with its details is enough: any contact means distance 0, and its point serves
    // for both sides.
    fcl::CollisionRequestd request(1, true);
    fcl::CollisionResultd result;
    fcl::collide(&oa, &ob, request, result);
    if (result.isCollision()) {
        twProximity touch;
        touch.distance = 0;
        touch.onFirst = touch.onSecond = FromEigen(result.getContact(0).pos);
        return touch;
    }
    // A limit that is 0, negative or NaN asks only about touching, so the distance query is
    // skipped.
    if (!(limit > 0))
        return std::nullopt;
    fcl::DistanceRequestd distanceRequest(true);
    fcl::DistanceResultd distance;
    fcl::distance(&oa, &ob, distanceRequest, distance);
    // Only distances strictly below the limit are reported; a NaN distance fails this test too.
    if (!(distance.min_distance < limit))
        return std::nullopt;
    twProximity near;
    near.distance = std::max(0.0, distance.min_distance);
    near.onFirst = FromEigen(distance.nearest_points[0]);
    near.onSecond = FromEigen(distance.nearest_points[1]);
    return near;
}

std::vector<twViolation> FindViolations(const std::vector<twCollisionObject>& objects) {
    std::vector<twViolation> found;
    const std::size_t n = objects.size();
    // Each checked object acts as the active party; any object in the scene can be the passive
    // one.
    for (std::size_t i = 0; i < n; ++i) {
        const twCollisionObject& a = objects[i];
        if (!a.checked)
            continue;
        for (std::size_t j = 0; j < n; ++j) {
            const twCollisionObject& b = objects[j];
            if (i == j || !b.inScene || a.party == b.party || SameChain(a.party, b.party))
                continue;
            // Both ways round: once, from the earlier object.
            const bool mutual = b.checked && a.inScene;
            // When each object could be active against the other, the pair is measured once, from
            // the lower index, using the larger of the two safety distances.
            if (mutual && j < i)
                continue;
            const double safety = mutual ? std::max(a.safety, b.safety) : a.safety;
            std::optional<twProximity> near;
            bool stockFirst = false;
            bool stockSecond = false;
            // Stock against stock compares the tiles pairwise. Stock against a solid uses the
            // solid's body without cutting parts when it has one.
            if (a.stock && b.stock) {
                near = StockToStock(*a.stock, a.placement, *b.stock, b.placement, safety);
                stockFirst = stockSecond = true;
            } else if (a.stock || b.stock) {
                const twCollisionObject& solid = a.stock ? b : a;
                const twCollisionObject& stock = a.stock ? a : b;
                const twCollisionBody* body =
                    solid.bodyWithoutCutting ? solid.bodyWithoutCutting : solid.body;
                if (body) {
                    near = ProximityToStock(*body, solid.placement, *stock.stock, stock.placement, safety);
                    // ProximityToStock reports the solid first, so when a is the stock the points
                    // are swapped back to make onFirst belong to a.
                    if (near && a.stock)
                        std::swap(near->onFirst, near->onSecond);
                }
                stockFirst = a.stock != nullptr;
                stockSecond = b.stock != nullptr;
            } else if (a.body && b.body) {
                near = Proximity(*a.body, a.placement, *b.body, b.placement, safety);
            }
            // With a safety of 0 only touching counts; otherwise any distance below the safety is
            // a violation.
            if (!near || !(near->distance == 0 || near->distance < safety))
                continue;
            twViolation v;
            v.active = a.party;
            v.passive = b.party;
            v.safety = safety;
            v.distance = near->distance;
            // When exactly one party is stock, the contact is the point on the stock; otherwise it
            // is the point on the passive body.
            v.contact = stockFirst && !stockSecond ? near->onFirst : near->onSecond;
            found.push_back(v);
        }
    }
    return found;
}

std::vector<twCollisionSpan> twCollisionSpans::Sample(float time, const std::vector<twViolation>& found) {
    std::vector<twCollisionSpan> ended;
    std::vector<twCollisionSpan> still;
    // A span stays open while its active and passive pair is found again, and its end moves to
    // this time. Otherwise it is returned as ended, with its end at the last sample where the pair
    // was seen.
    for (const twCollisionSpan& span : open_) {
        const bool continues = std::any_of(found.begin(), found.end(), [&](const twViolation& v) {
            return v.active == span.violation.active && v.passive == span.violation.passive;
        });
        if (continues) {
            still.push_back(span);
            still.back().end = time;
        } else {
            ended.push_back(span);
        }
    }
    // A new pair opens a span that starts and ends now. Checking against still keeps a pair found
    // twice from opening two spans.
    for (const twViolation& v : found) {
        const bool known = std::any_of(still.begin(), still.end(), [&](const twCollisionSpan& s) {
            return v.active == s.violation.active && v.passive == s.violation.passive;
        });
        if (!known)
            still.push_back({v, time, time});
    }
    open_ = std::move(still);
    last_ = time;
    return ended;
}

std::vector<twCollisionSpan> twCollisionSpans::Finish() {
    // Closes every open span at the later of its own end and the last sample time.
    std::vector<twCollisionSpan> ended = std::move(open_);
    open_.clear();
    for (twCollisionSpan& span : ended)
        span.end = std::max(span.end, last_);
    return ended;
}

twSamplePlan PlanCollisionSamples(double pathLength, double turnRadians, double reach, double step) {
    twSamplePlan plan;
    // The travel is the larger of the path length and the arc that the turn sweeps at reach.
    // Example: length 10, turn 0.5 rad and reach 40 give a travel of 20, and with step 1 that
    // needs ceil(20) + 1 = 21 poses.
    const double travel = std::max(std::fabs(pathLength), std::fabs(turnRadians) * std::fabs(reach));
    // A step that is not positive, or a travel that is not finite, falls back to the two end
    // poses.
    if (!(step > 0) || !std::isfinite(travel)) {
        plan.count = plan.needed = 2;
        return plan;
    }
    const double needed = std::ceil(travel / step) + 1;
    // Values above 1e9 are clamped before the conversion to int, and at least two poses are always
    // planned.
    plan.needed = needed > 1e9 ? 1000000000 : std::max(2, int(needed));
    // count is cut at kMaxCollisionSamples, and capped records that poses were dropped, which
    // CappedSamplesMessage reports.
    plan.count = std::min(plan.needed, kMaxCollisionSamples);
    plan.capped = plan.needed > kMaxCollisionSamples;
    return plan;
}

std::string CappedSamplesMessage(const twSamplePlan& plan) {
    return "Collision check: the move would need " + std::to_string(plan.needed) +
           " sampled poses; it was checked at " + std::to_string(plan.count) +
           ", so a contact between them may have been missed.";
}

vnSimulationEvent CollisionEvent(const twCollisionSpan& span) {
    vnSimulationEvent event;
    event.kind = vnSimulationEvent::Collision;
    // The event time is the end of the span; the safety distance and the contact are narrowed to
    // float.
    event.time = span.end;
    event.toolParts = 0;
    auto party = [](const twCollisionParty& p) {
        vnCollisionObject o;
        o.kind = p.kind;
        o.id = p.id;
        o.elementId = p.element;
        return o;
    };
    event.activeParty = party(span.violation.active);
    event.passiveParty = party(span.violation.passive);
    event.safetyDistance = float(span.violation.safety);
    event.spanStart = span.start;
    event.spanEnd = span.end;
    const twVec3& c = span.violation.contact;
    event.contactPoint = {float(c.x), float(c.y), float(c.z)};
    return event;
}

} // namespace Vornal
