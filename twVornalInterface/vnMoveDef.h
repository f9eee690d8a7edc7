#pragma once

// The moves of an operation and the frames (geometric paths) they follow. Created by the
// application, shared with the library through misc::twAutoPointer; the library fills in a move's
// duration and end time when the move is added.

#include "cadcam/twPoint.h"
#include "cadcam/twQuaternion.h"
#include "misc/twAutoPointer.h"
#include "misc/twString.h"

#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

namespace Vornal {

// The path of one move from a start pose to an end pose. An orientation turns the tool's axis (+z)
// into the tool's direction at that end. Type names: "vnFrameDefLinear", "vnFrameDefCircular",
// "vnFrameDefHelix".
class vnFrameDef {
public:
    virtual ~vnFrameDef();
    virtual misc::twstring GetTypeName() const = 0;

    cadcam::twTPoint3d<float> startPosition;
    Quaternion startOrientation;
    cadcam::twTPoint3d<float> endPosition;
    Quaternion endOrientation;

protected:
    // Both ends at 0 with the orientation of +z without spin, the identity.
    vnFrameDef();
    vnFrameDef(const vnFrameDef&) = default;
    vnFrameDef& operator=(const vnFrameDef&) = default;
};

// A straight move from start to end.
class vnFrameDefLinear : public vnFrameDef {
public:
    vnFrameDefLinear() = default;
    misc::twstring GetTypeName() const override;
};

// An arc from start to end about the centre, in the plane of the normal. The normal of a clockwise
// arc is negated by its builder, so the arc runs as the readers' polygonizer draws it.
class vnFrameDefCircular : public vnFrameDef {
public:
    vnFrameDefCircular(const cadcam::twTPoint3d<float>& arcCentre, const cadcam::twTPoint3d<float>& arcNormal)
        : centre(arcCentre), normal(arcNormal) {}
    misc::twstring GetTypeName() const override;

    cadcam::twTPoint3d<float> centre;
    cadcam::twTPoint3d<float> normal;
};

// A helical sweep from the start pose about the axis through the centre; the sweep defines the end,
// so the end pose may stay at its constructed values.
class vnFrameDefHelix : public vnFrameDef {
public:
    vnFrameDefHelix(float sweepAngleDegrees, const cadcam::twTPoint3d<float>& helixCentre,
                    const cadcam::twTPoint3d<float>& helixNormal, float heightDelta, float radiusDelta)
        : sweepAngle(sweepAngleDegrees), centre(helixCentre), normal(helixNormal), heightChange(heightDelta),
          radiusChange(radiusDelta) {}
    misc::twstring GetTypeName() const override;

    float sweepAngle; // degrees
    cadcam::twTPoint3d<float> centre;
    cadcam::twTPoint3d<float> normal;
    float heightChange;
    float radiusChange;
};

class vnMoveDef;

// An arc or helix as the library reads a circular or helical frame, in double precision: the start
// turned by the sweep (radians) right-handed about the unit axis through the centre, its distance
// from the axis growing by the radius change and its height along the axis by the height change,
// both in proportion to the angle turned.
struct vnArc {
    using Point = cadcam::twTPoint3d<double>;

    Point start;
    Point centre;
    Point axis;
    double sweep = 0;
    double radiusChange = 0;
    double heightChange = 0;

    // The start's height along the axis above the centre, and its distance from the axis.
    double StartHeight() const;
    double StartRadius() const;
    Point End() const;
    // The length of the path, as the library times the move and limits it.
    double Length() const;
};

// The moves the library simulates: no coordinate, and no change of a helix's height or radius,
// beyond a kilometre, no sweep beyond ten thousand turns, no spiral that shrinks below radius 0,
// and no path longer than 100 km. The library refuses a move beyond them, or one it cannot read,
// when it is added or read from a file, with the reason this guard gives; where it is played, the
// placements of tool and workpiece may carry a move that was within them beyond, and it refuses it
// again there. The application refuses a program with such a move when it opens it, and the view
// draws no helix beyond them. Each refusal is worded as the library's message goes on after
// "The move is refused: ".
struct vnMoveLimits {
    using Point3f = cadcam::twTPoint3d<float>;

    static constexpr double largestLength = 1e6;                         // millimetres
    static constexpr double largestSweep = 2.0 * std::numbers::pi * 1e4; // radians
    static constexpr double longestPath = 1e8;                           // millimetres

    // The error code (misc::twException::GetErrorCode) of the library's refusal of a move where it
    // is played, during SetSimulationTime or SetProcessToMove: the placements carry it beyond the
    // limits in the stock it cuts. The message names the move as the progress events do ("Move 2 of
    // operation 0 is refused in the stock of process 0: its end point lies farther than 1000 m from
    // the origin."); the run stops where it stands, at the time GetSimulationTime gives then.
    // Every operation that changes where a cut move is carried refuses with the same code a change
    // that would carry a move so ("SetToolOrigin: with this tool origin, move 0 of operation 0 is
    // refused in the stock of process 0: ..."), AddMove a move that the placements in force where it
    // is cut carry so, keeping nothing of it ("AddMove: the placements in force where the move is cut
    // carry it beyond reach in the stock of process 0: ..."): it has no number yet.
    static constexpr int refusedMoveCode = 7105;

    // A frame as the library reads it: why the library refuses it, empty when it takes it; for a
    // frame taken, the arc of a circular or helical frame and the length of the path.
    struct FrameReading {
        std::string refusal;
        std::optional<vnArc> arc;
        double length = 0;
    };
    // A move as the library reads it: why the library refuses it, empty when it takes it; for a
    // move taken, the reading of its frame and, for a wire with an upper guide, of the guide's.
    struct MoveReading {
        std::string refusal;
        FrameReading frame;
        std::optional<FrameReading> upperGuide;
    };

    // Every point the frame passes through as the library reads it (start, end and arc centre, the
    // end a helix's sweep reaches), its orientations, its arc's axis, sweep and changes, and its
    // length. An arc or helix needs an axis and ends off it.
    static FrameReading ReadFrame(const vnFrameDef& frame);
    // A move from its parts: the speed factor, the turning axis of a turning move (null for the
    // others), the second frame of a wire move (null for the others, and for a wire without it),
    // and the frame. A wire's second frame in its constructed state means no upper guide: the wire
    // runs along the tool axis.
    static MoveReading ReadMove(const vnFrameDef* frame, float speedFactor, const Point3f* turningAxis,
                                const vnFrameDef* secondFrame);

    // Why the library refuses the move; empty when it takes it.
    static std::string Refusal(const vnMoveDef& move);

    // Whether the helix's sweep and its changes of height and radius are finite and within the
    // limits; where its points lie is checked where it is played.
    static bool IsHelixWithin(const vnFrameDefHelix& helix);

    // Why a point of the move, named as the refusal names it ("end point"), is refused; empty
    // when it is finite and within the limits.
    static std::string PointRefusal(const cadcam::twTPoint3d<double>& point, std::string_view name);
    // Why an arc's sweep in radians, or its changes of radius and of height along its axis, are
    // refused; empty when they are within the limits.
    static std::string SweepRefusal(double sweep);
    static std::string ChangeRefusal(double radiusChange, double heightChange);
    // Why an arc whose start lies `radius` from its axis is refused for shrinking below radius 0.
    static std::string SpiralRefusal(double radius, double radiusChange);
    // Why a path of that length is refused.
    static std::string PathRefusal(double length);
};

// One move of an operation. Type names: "vnMoveDefMill", "vnMoveDefTurn", "vnMoveDefWire"; readers
// also know "vnMoveDefStock". A cut has rapid and jump clear; a rapid move has rapid set; a jump
// (a positioning move that takes no time) has jump set.
class vnMoveDef {
public:
    enum Kind : std::int32_t { KindTurning = 1, KindDefault = 2 };

    virtual ~vnMoveDef();
    virtual void SetKind(int moveKind);
    virtual int GetKind() const;
    // A shared copy of the move's frame.
    virtual misc::twAutoPointer<vnFrameDef> GetFrame() const = 0;
    virtual misc::twstring GetTypeName() const = 0;

    float speedFactor = 1.0f;
    bool rapid = false;
    bool jump = false;
    // Written by the library: the move's duration, and its end measured from its operation's start.
    float duration = 0.0f;
    float endTime = 0.0f;
    std::int32_t kind = KindDefault;

protected:
    vnMoveDef() = default;
    vnMoveDef(const vnMoveDef&) = default;
    vnMoveDef& operator=(const vnMoveDef&) = default;
};

class vnMoveDefMill : public vnMoveDef {
public:
    vnMoveDefMill() = default;
    explicit vnMoveDefMill(misc::twAutoPointer<vnFrameDef> path) : frame(std::move(path)) {}
    misc::twAutoPointer<vnFrameDef> GetFrame() const override;
    misc::twstring GetTypeName() const override;

    std::int32_t mode = 0; // the library's; the application leaves it 0
    misc::twAutoPointer<vnFrameDef> frame;
};

class vnMoveDefTurn : public vnMoveDef {
public:
    vnMoveDefTurn() = default;
    explicit vnMoveDefTurn(misc::twAutoPointer<vnFrameDef> path) : frame(std::move(path)) {}
    misc::twAutoPointer<vnFrameDef> GetFrame() const override;
    misc::twstring GetTypeName() const override;

    // The first axis in which the direction is positive: x, else y, else z; (1, 0, 0) when no
    // component is positive.
    void SetTurningAxis(const cadcam::twTPoint3d<float>& axis);

    cadcam::twTPoint3d<float> direction{1.0f, 0.0f, 0.0f}; // the turning axis
    misc::twAutoPointer<vnFrameDef> frame;
};

// A wire move: the wire runs through two frames. GetFrame gives the first.
class vnMoveDefWire : public vnMoveDef {
public:
    vnMoveDefWire() = default;
    vnMoveDefWire(misc::twAutoPointer<vnFrameDef> path, misc::twAutoPointer<vnFrameDef> secondPath)
        : frame(std::move(path)), secondFrame(std::move(secondPath)) {}
    misc::twAutoPointer<vnFrameDef> GetFrame() const override;
    misc::twstring GetTypeName() const override;

    misc::twAutoPointer<vnFrameDef> frame;
    misc::twAutoPointer<vnFrameDef> secondFrame;
};

} // namespace Vornal
