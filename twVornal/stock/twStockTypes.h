#pragma once

// Value types of the stock kernel: poses, the settings a stock is built with, and what a cut
// reports, over the shared vector math. They are the kernel's own so that the kernel knows nothing
// of the interface's value types; the model converts at one place.

#include "twVornal/model/twVectorMath.h"

#include "twVornalInterface/vnMoveDef.h"

#include "misc/twException.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace cadcam {
template <class T>
class twTMesh;
}

namespace Vornal {

// Where the tool's reference point (the tip of a mill, the control point of an insert, the lower
// guide of a wire) is and how the tool is turned: the tool's own +Z is its axis.
struct twPose {
    twVec3 position;
    twQuat orientation;

    twVec3 Axis() const { return Rotate(orientation, {0, 0, 1}); }
};

// ----------------------------------------------------------------------------------------------
// Building a stock

enum class twAccuracy : std::int32_t { Custom = 0, Low = 1, Medium = 2, High = 3 };
enum class twDataModel : std::int32_t { Auto = 0, ThreeAxis = 1, FiveAxis = 2 };

struct twStockSettings {
    twAccuracy accuracy = twAccuracy::Low;
    // Column spacing in millimetres, used with twAccuracy::Custom only.
    double precision = 1.0;
    twDataModel dataModel = twDataModel::Auto;
    // Places the geometry in the workpiece frame, in which the stock is kept and cut.
    twRigidTransform transform;
};

struct twStockBox {
    twVec3 min;
    twVec3 max;
};

struct twStockCylinder {
    twVec3 base;
    twVec3 axis{0, 0, 1};
    double radius = 0;
    double height = 0;
};

// The mesh is read during the build only; its units are honoured.
struct twStockMesh {
    const cadcam::twTMesh<float>* mesh = nullptr;
};

using twStockGeometry = std::variant<twStockBox, twStockCylinder, twStockMesh>;

// A turning stock is kept as a revolved field about this axis (workpiece frame).
struct twTurningAxis {
    twVec3 origin;
    twVec3 direction{0, 0, 1};
};

struct twStockOptions {
    // Decides twDataModel::Auto: a height field when every move keeps the tool along +Z.
    bool everyMoveAlongZ = true;
    std::optional<twTurningAxis> turning;
    // The largest grid that may be built, in bytes; 0 means a quarter of the physical memory.
    std::uint64_t memoryLimit = 0;
};

enum class twStockKind { HeightField, MultiDexel, Revolved };

// ----------------------------------------------------------------------------------------------
// Cutting

enum class twCollisionMode : std::int32_t { Off = 0, Cut = 1, Check = 2 };

// How the parts that do not cut in an ordinary cutting move meet the material: the cutting edge
// during rapid moves, the non-cutting part of the edge (the shaft above the flutes), the arbor
// and the holder.
struct twCollisionModes {
    twCollisionMode rapid = twCollisionMode::Cut;
    twCollisionMode nonCuttingEdge = twCollisionMode::Off;
    twCollisionMode arbor = twCollisionMode::Off;
    twCollisionMode holder = twCollisionMode::Off;
};

// The bits of twCutReport::collisionParts, as the collision events carry them.
inline constexpr std::uint32_t kCollisionRapidEdge = 1;
inline constexpr std::uint32_t kCollisionNonCuttingEdge = 2;
inline constexpr std::uint32_t kCollisionArbor = 4;
inline constexpr std::uint32_t kCollisionHolder = 8;

struct twCutReport {
    // Some material was removed.
    bool changed = false;
    // Parts that met material under the check mode (kCollision... bits); contactPoint is one place
    // where they did, in the workpiece frame.
    std::uint32_t collisionParts = 0;
    twVec3 contactPoint;
    // Height field only: columns where the move would have left material hanging above the cut;
    // the column keeps its material there, so the visible top stays exact.
    std::uint64_t hangingColumns = 0;
    // A milling move reached a turning stock, which became a dexel field first.
    bool convertedToDexel = false;
    // Columns (or slices) evaluated: the cutting work done, for spacing checkpoints.
    std::uint64_t work = 0;
    // The region the cutting part swept, and the region of the stock that changed.
    twBox3 toolBox;
    twBox3 changedBox;
};

// A warning met while building a stock (a mesh stock with holes, a grid capped, ...).
struct twStockWarning {
    enum class Kind { OpenMesh, FlippedTriangles, NoVolume, HangingMaterial, NotRotationallySymmetric };
    Kind kind;
    std::string message;
};

// ----------------------------------------------------------------------------------------------
// Errors

// Settings, geometry, tools or moves the kernel refuses; the message names what and why.
class twStockError : public misc::twException {
public:
    enum Code : int {
        BadPrecision = 7101,
        GridTooLarge = 7102,
        BadGeometry = 7103,
        BadTool = 7104,
        BadMove = vnMoveLimits::refusedMoveCode,
        WrongStockKind = 7106,
        ExportFailed = 7107,
    };

    twStockError(Code code, const std::string& message);
    [[noreturn]] void Rethrow() const override;
    misc::twAutoPointer<misc::twException> Clone() const override;
};

} // namespace Vornal
