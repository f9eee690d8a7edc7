#pragma once

// The rules every value the model holds meets: whatever the library takes in, through any of its
// doors, can be saved into a file that loads back. One set of rules serves the interface's doors
// (each checks what it is handed), the loader of saved simulations (it checks the whole state it
// read) and the save (it checks the whole state before it writes, since the application may change
// the objects it shares with the library after handing them over).
//
// Each check throws twVornalException::BadArgument naming the operation and, where it is given, the
// object.

#include "twVornal/model/twModel.h"

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Vornal {

// Identifiers run below this limit, so that the counter after the largest one still fits.
constexpr std::int32_t kIdentifierLimit = std::numeric_limits<std::int32_t>::max() - 1;

// A number in its shortest exact form, in plain digits from 1 up to 1e16 ("100000000",
// "-1000000000000000", "1000000.1"), with an exponent beyond ("1e+30", "3.4028235e+38", "inf").
misc::twstring Figure(float value);

void CheckFinite(float value, const char* operation, const wchar_t* what);
// Why an operation of that duration cannot be moved to start at that time, none when it can. Times
// are floats, and every caller of the interface ends an operation at its start plus its duration
// summed in float: there the time axis steps by up to a 2^23rd of the time, and the end lies up to
// half a step from where the operation's moves end. An operation spanning kStepsPerOperation steps
// or more keeps its length to a 32nd and its moves their times to a 16th of it; at fewer steps its
// moves are squeezed into a handful of them or none (75 time units at 1e9, where the axis steps by
// 64). The rule judges a whole operation, so it is asked where one is moved (SetOperationStartTime),
// never while moves are added one by one: a program's later tool starts where the ones before it
// end, and its first move alone may be short there though the operation is not. An operation that
// is squeezed all the same (its moves added at such a start, or read so from a file) still does
// every move by its end (twModel::MoveTime). One at 0 ends at its duration itself, so that an
// operation of any length starts there; one that takes no time ends where it starts, anywhere.
// An end beyond the largest float is refused as well (EndTimeRefusal).
std::optional<misc::twstring> StartTimeRefusal(float start, double duration);
// Why an operation of that duration cannot take its moves where it starts: its end would lie
// beyond the largest float, where no time reaches it. None when it can. Adding a move never makes
// an operation that ends within the time axis shorter, so the rule holds for every part of it.
std::optional<misc::twstring> EndTimeRefusal(float start, double duration);
constexpr float kStepsPerOperation = 16.0f;
// Throws naming the operation, the start and StartTimeRefusal's reason.
void CheckStartTime(std::int32_t operation, float start, double duration, const char* caller);
// A place within the moves' reach: no coordinate beyond vnMoveLimits::largestLength. Beyond, moves
// placed there are refused where they are played, and the stock's floats lose the part (a 100 mm
// block is 96 mm wide at 1e8 mm); the refusal names the place (what), the axis and the figure.
void CheckPlace(const cadcam::twTPoint3d<float>& position, const char* operation, const misc::twstring& what);
// Finite, a rotation of a length above 0, placed as CheckPlace.
void CheckOrigin(const vnOrigin& origin, const char* operation, const misc::twstring& what);
// Origins over time: times finite and not negative, origins as CheckOrigin.
void CheckOrigins(const vnOriginListWrapper& origins, const char* operation, const wchar_t* what);
void CheckWorkpieceSettings(const vnWorkpieceSettings& settings, const char* operation);
// A stock or target shape: a mesh as CheckMesh, a box that is not empty, a cylinder of positive size.
void CheckStockGeometry(const misc::twAutoPointer<vnGeometrieDef>& geometry, const char* operation);
// The same checks for the geometry a process is given as its workpiece or its target shape (role):
// the refusal reads as what is refused and why, "The workpiece geometry is refused: ...", since it
// reaches the user who wrote the stock, not the caller of an operation.
void CheckProcessGeometry(const misc::twAutoPointer<vnGeometrieDef>& geometry, const wchar_t* role);
// Units of millimetres or inches, finite points and normals, corners that name points of the mesh.
void CheckMesh(const cadcam::twTMesh<float>& mesh, const char* operation, const misc::twstring& what);
void CheckDistances(const std::vector<float>& distances, const char* operation);
void CheckColor(const vnColor& color, const char* operation);
// Keys of any finite value (a deviation in mm, an operation number), colours as CheckColor.
void CheckColorList(const vnColorList& colors, const char* operation);
// The longest text the model stores (a name, a file name), in characters: far more than anyone
// types or any path holds, and little enough that a file cannot make a name take gigabytes.
constexpr std::size_t kMaximumTextLength = 65536;

// Text of Unicode code points, at most kMaximumTextLength of them.
void CheckName(const misc::twstring& name, const char* operation, const misc::twstring& what);

// A node of one of the five types, of the class of its type, with a valid name and finite values
// (an axis has a direction), whose links name objects of the state or none. Its parent is checked
// with the other nodes' (CheckParents).
void CheckNode(const vnKinematicNode& node, const twModelState& state, const char* operation);
// The part of those rules that places: a free node's origins as CheckOrigins, an axis's direction,
// its position as CheckPlace and its value (degrees) within the turns an arc may sweep
// (vnMoveLimits::largestSweep). The application writes these fields directly.
void CheckNodePlacement(const vnKinematicNode& node, const char* operation);

// A node whose line of parents does not end at a root: its own parent, or the parent of a node above
// it, is not a node (parent then names it), or the line runs into a cycle.
struct twBrokenParentLine {
    std::int32_t node = -1;
    bool cycle = false;
    std::int32_t parent = -1;
};
// The first such node of the parent table (node -> parent, -1 for a root), found in one pass over
// the table: each node is walked once.
std::optional<twBrokenParentLine> FindBrokenParentLine(const std::map<std::int32_t, std::int32_t>& parents);
// Throws naming the node of the first broken line.
void CheckParents(const std::map<std::int32_t, misc::twAutoPointer<vnKinematicNode>>& nodes,
                  const char* operation);

// A stock or target shape of a process that lies beyond reach (vnShapeBounds): its box, as given,
// moved by its workpiece's transform (the stock's field lies in the workpiece's frame so moved), or
// where the workpiece's placement in the world puts it at some time, has a corner farther than
// vnMoveLimits::largestLength from the origin along an axis.
struct twShapeBeyondReach {
    enum class Placed { AsGiven, ByTransform, InTheWorld };

    std::int32_t process = -1;
    // The workpiece whose stock it is; -1 for the process's target shape.
    std::int32_t workpiece = -1;
    Placed placed = Placed::AsGiven;
    // In the world: the time from which the placement that carries it beyond is in force.
    float time = 0;
    // As vnShapeBounds words it: "reaches 1980100 mm along X, farther from the origin than ...".
    std::string reason;

    // "the stock of process 0, moved by its workpiece transform, reaches 1980100 mm along X, ...";
    // "the target shape of process 1, where its placement puts it from time 2.5, reaches ...".
    misc::twstring Describe() const;
    // The same as a sentence of its own: capitalised, with a full stop.
    misc::twstring Sentence() const;
};

// How the shape would lie as the process's workpiece numbered workpiece, moved by the settings'
// transform, or as its target shape (no settings), under the placements of the model at time 0 and
// at each time they may change (twModel::PlacementChanges): the first placement that carries it
// beyond reach, none when every one keeps it within.
std::optional<twShapeBeyondReach> FindShapeBeyondReach(const twModel& model, std::int32_t process,
                                                       std::int32_t workpiece, const vnGeometrieDef& shape,
                                                       const vnWorkpieceSettings* settings);
// The shapes of the listed processes (of every process when none are listed) that lie beyond reach,
// each once, by process, its workpieces before its target.
std::vector<twShapeBeyondReach> FindShapesBeyondReach(const twModel& model,
                                                      const std::vector<std::int32_t>* processes = nullptr);
// The first shape of after that is not beyond reach in before (the same workpiece of the same
// process); none when every one was beyond already.
const twShapeBeyondReach* FirstNewlyBeyond(const std::vector<twShapeBeyondReach>& before,
                                           const std::vector<twShapeBeyondReach>& after);

// Why the placements of the model would be refused, empty when nothing is: a kinematic node that
// breaks CheckNodePlacement ("Kinematic node 3: the axis position is at ..."), else the first move
// carried beyond reach (twModel::FindMoveBeyondReach), else the first stock or target shape carried
// beyond reach, each as a sentence of its own.
misc::twstring PlacementRefusal(const twModel& model);
// The first part of that for one node: "Kinematic node 3: the axis position is at ...".
misc::twstring NodePlacementRefusal(std::int32_t id, const vnKinematicNode& node);

// Every rule over the whole state, naming the first object that breaks one. The tool objects are
// checked by whoever can read them back (the file layer).
void CheckModelState(const twModelState& state, const char* operation);

} // namespace Vornal
