/*
 * Answers the scene stub's queries by linear search over the vectors and maps the test filled in.
 * Unknown chains, chain elements and moves throw misc::twException. Unknown operations, geometries
 * and tool contours fall back to tool -1, zero moves, an empty pointer or a default origin.
 * DrawWorkpiece paints the workpiece square directly with GL. The picks cast a ray through the
 * current GL matrices and viewport onto the plane z = 0, so they need a current context set up by
 * the view. Picks and analysis calls are written down before any planned failure is thrown, while
 * keys are counted only when no failure is set.
 */
#include "SceneVornal.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <cmath>

#include <cstdio>
#include <stdexcept>

void SceneVornal::GetMeshChainIDs(std::vector<vnMeshChainID>& ids) const {
    ids.clear();
    for (const Chain& chain : chains) {
        ids.emplace_back(chain.id);
    }
}

// Takes the elements of every chain with a matching id, so chains sharing an id have their
// elements merged. An unknown chain gives an empty list.
void SceneVornal::GetChainElementIDs(const vnMeshChainID& chain, std::vector<vnChainElementID>& ids) const {
    ids.clear();
    for (const Chain& c : chains) {
        if (c.id == chain.GetID()) {
            for (const auto& [element, colour] : c.elements) {
                ids.emplace_back(element);
            }
        }
    }
}

// Both the chain id and the element id must match. A pair that is not found throws instead of
// returning a default colour.
Vornal::vnColor SceneVornal::GetChainElementColor(const vnMeshChainID& chain,
                                                  const vnChainElementID& element) const {
    for (const Chain& c : chains) {
        for (const auto& [id, colour] : c.elements) {
            if (c.id == chain.GetID() && id == element.GetID()) {
                return colour;
            }
        }
    }
    throw misc::twException(0, L"no such chain element");
}

// Returns the first chain with the id, and throws when there is none.
const SceneVornal::Chain& SceneVornal::FindChain(const vnMeshChainID& chain) const {
    for (const Chain& c : chains) {
        if (c.id == chain.GetID()) {
            return c;
        }
    }
    throw misc::twException(0, L"no such chain");
}

misc::twAutoPointer<cadcam::twTMesh<float>> SceneVornal::GetChainElementMesh(const vnMeshChainID& chain,
                                                                             const vnChainElementID&) const {
    // Every element of a chain gets the same placeholder mesh carrying only the chain's box. The
    // element id is ignored, and an unknown chain throws from FindChain.
    misc::twAutoPointer<cadcam::twTMesh<float>> mesh(new cadcam::twTMesh<float>(1));
    mesh->SetBoundingBox(FindChain(chain).box);
    return mesh;
}

Vornal::vnOrigin SceneVornal::GetMeshChainOrigin(const vnMeshChainID& chain, float) const {
    return FindChain(chain).origin;
}

bool SceneVornal::IsMeshChainVisible(const vnMeshChainID& chain) const {
    return FindChain(chain).visible;
}

misc::twAutoPointer<Vornal::vnGeometrieDef>
SceneVornal::GetWorkpieceGeometry(const vnProcessID& process) const {
    // A set failure is thrown before any lookup. A process with no entry gives an empty pointer.
    if (geometryFailure) {
        throw *geometryFailure;
    }
    const auto found = geometries.find(process.GetID());
    return found != geometries.end() ? found->second : misc::twAutoPointer<vnGeometrieDef>();
}

void SceneVornal::GetOperationIDs(std::vector<vnOperationID>& ids) const {
    ids.clear();
    for (const Operation& operation : operations) {
        ids.emplace_back(operation.id);
    }
}

const SceneVornal::Operation* SceneVornal::FindOperation(const vnOperationID& operation) const {
    for (const Operation& o : operations) {
        if (o.id == operation.GetID()) {
            return &o;
        }
    }
    return nullptr;
}

Vornal::vnToolID SceneVornal::GetOperationTool(const vnOperationID& operation) const {
    const Operation* found = FindOperation(operation);
    // An unknown operation reports tool -1 here and zero moves below, instead of throwing.
    return vnToolID(found != nullptr ? found->tool : -1);
}

int SceneVornal::GetMoveCount(const vnOperationID& operation) const {
    const Operation* found = FindOperation(operation);
    return found != nullptr ? static_cast<int>(found->moves.size()) : 0;
}

misc::twAutoPointer<Vornal::vnMoveDef> SceneVornal::GetMove(const vnOperationID& operation,
                                                            const vnMoveID& move) const {
    const Operation* found = FindOperation(operation);
    // Move ids index the operation's vector directly, so valid ids run from 0 to the move count
    // minus one.
    if (found == nullptr || move.GetID() < 0 || move.GetID() >= static_cast<int>(found->moves.size())) {
        throw misc::twException(0, L"no such move");
    }
    return found->moves[static_cast<std::size_t>(move.GetID())];
}

Vornal::vnOrigin SceneVornal::GetToolContourAtMove(const vnToolID& tool, const vnMoveID& move, float) const {
    const auto found = toolContours.find({tool.GetID(), move.GetID()});
    // A tool and move pair with no entry gives a default-constructed origin.
    return found != toolContours.end() ? found->second : vnOrigin();
}

void SceneVornal::DrawWorkpiece(const vnProcessID&, const vnDrawSettings& settings) {
    // Saves the enable and current-colour state, so turning off lighting and culling and setting
    // the stock colour do not leak into what the view draws next.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    const vnColor& c = settings.stockColor;
    glColor4f(c.red, c.green, c.blue, c.alpha);
    const float s = workpieceHalfSide;
    glBegin(GL_QUADS);
    glVertex3f(-s, -s, 0.0f);
    glVertex3f(s, -s, 0.0f);
    glVertex3f(s, s, 0.0f);
    glVertex3f(-s, s, 0.0f);
    glEnd();
    glPopAttrib();
}

void SceneVornal::Analyse(const std::string& operation, const std::vector<vnProcessID>& processes,
                          const std::string& more) {
    std::string call = operation;
    for (const vnProcessID& process : processes) {
        call += " " + std::to_string(process.GetID());
    }
    // The call is written down before the failure check, so a failing analysis still appears, e.g.
    // "CalculateMeasurementHeight 0".
    analysisCalls.push_back(call + more);
    if (operation == failingAnalysis) {
        if (failsUnknown) {
            throw std::runtime_error("analysis failed");
        }
        throw misc::twException(0, L"analysis failed");
    }
}

std::optional<cadcam::twTPoint3d<double>> SceneVornal::RayOnPlane(const vnWindowPoint& point) {
    // The pick is recorded even when a planned failure follows.
    picksAt.push_back(point);
    if (inputFailure) {
        throw *inputFailure;
    }
    std::array<GLdouble, 16> modelview{};
    std::array<GLdouble, 16> projection{};
    std::array<GLint, 4> viewport{};
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview.data());
    glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    const GLdouble x = point.x;
    // Window y counts from the top and GL's counts from the bottom. In a viewport 600 high, y 100
    // becomes 500.
    const GLdouble y = viewport[3] - point.y;
    std::array<GLdouble, 3> near{};
    std::array<GLdouble, 3> far{};
    // Unprojects the point at depth 0 and at depth 1. There is no hit if either unprojection fails
    // or both ends share a z, since the ray then never crosses z = 0.
    if (gluUnProject(x, y, 0.0, modelview.data(), projection.data(), viewport.data(), &near[0], &near[1],
                     &near[2]) != GL_TRUE ||
        gluUnProject(x, y, 1.0, modelview.data(), projection.data(), viewport.data(), &far[0], &far[1],
                     &far[2]) != GL_TRUE ||
        far[2] == near[2]) {
        return std::nullopt;
    }
    // Interpolates from the near end to the far end where z reaches 0. With near z 10 and far z
    // -30, t = 10 / 40 = 0.25.
    const double t = near[2] / (near[2] - far[2]);
    return cadcam::twTPoint3d<double>(near[0] + t * (far[0] - near[0]), near[1] + t * (far[1] - near[1]),
                                      0.0);
}

bool SceneVornal::PickWorkpiecePoint(const vnProcessID&, const vnWindowPoint& point,
                                     cadcam::twTPoint3d<float>& position, cadcam::twTPoint3d<float>& normal,
                                     vnOperationID& operation, vnMoveID& move, float& deviation) {
    const auto hit = RayOnPlane(point);
    // Only points inside the square, borders included, are hits. The reported operation, move and
    // deviation come from the test's hit fields, not from any geometry.
    if (!hit || std::fabs(hit->x) > workpieceHalfSide || std::fabs(hit->y) > workpieceHalfSide) {
        return false;
    }
    position = {static_cast<float>(hit->x), static_cast<float>(hit->y), 0.0f};
    normal = {0.0f, 0.0f, 1.0f};
    operation = vnOperationID(hitOperation);
    move = vnMoveID(hitMove);
    deviation = hitDeviation;
    return true;
}

bool SceneVornal::PickStockEdge(const vnProcessID&, const vnWindowPoint& point, float threshold,
                                cadcam::tw3dLine<double>& line) {
    // The threshold is written down even when the ray misses or cannot be cast.
    edgeThresholds.push_back(threshold);
    const auto hit = RayOnPlane(point);
    const double s = workpieceHalfSide;
    // Rejects hits outside the square grown by the threshold on every side.
    if (!hit || std::fabs(hit->x) > s + threshold || std::fabs(hit->y) > s + threshold) {
        return false;
    }
    // The sides at x = -s, x = s, y = -s, y = s.
    if (std::fabs(std::fabs(hit->x) - s) <= threshold) {
        // The x sides are tried first, so near a corner the x side wins. With s 10 and threshold
        // 0.5, a hit at (9.7, 9.8) returns the side x = 10.
        const double x = std::copysign(s, hit->x);
        line.SetStartPoint({x, -s, 0.0});
        line.SetEndPoint({x, s, 0.0});
        return true;
    }
    if (std::fabs(std::fabs(hit->y) - s) <= threshold) {
        const double y = std::copysign(s, hit->y);
        line.SetStartPoint({-s, y, 0.0});
        line.SetEndPoint({s, y, 0.0});
        return true;
    }
    // A hit inside the grown square but farther than the threshold from every side, such as the
    // centre, gives no edge.
    return false;
}

void SceneVornal::HandleKeyS() {
    if (inputFailure) {
        throw *inputFailure;
    }
    ++keysS;
}

void SceneVornal::HandleKeyW() {
    if (inputFailure) {
        throw *inputFailure;
    }
    ++keysW;
}
