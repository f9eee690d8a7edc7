// The guard every move passes before the library takes it: the reason it gives for each move it
// refuses, word for word as the library reports it, and nothing for a move within the limits.

#include "twVornalInterface/vnMoveDef.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace {

using Point = cadcam::twTPoint3d<float>;
using Vornal::vnFrameDef;
using Vornal::vnMoveDef;
using Vornal::vnMoveLimits;
using FramePointer = misc::twAutoPointer<vnFrameDef>;
using MovePointer = misc::twAutoPointer<vnMoveDef>;

// Values that are not finite; each case built from them must be refused as not finite rather than
// measured.
const float inf = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();
const Point up{0, 0, 1};
// Double precision, since the closed-form lengths below are compared to within 1e-9 of themselves.
constexpr double pi = std::numbers::pi;

// The auto pointer takes the new frame before its ends are written, and the writes go through the
// raw pointer onto that same object, so the pointer returned carries them.
FramePointer Linear(const Point& from, const Point& to) {
    auto* frame = new Vornal::vnFrameDefLinear;
    FramePointer shared(frame);
    frame->startPosition = from;
    frame->endPosition = to;
    return shared;
}

// Centre and normal go to the constructor; the ends are written afterwards, as in Linear.
FramePointer Circular(const Point& from, const Point& to, const Point& centre, const Point& normal) {
    auto* frame = new Vornal::vnFrameDefCircular(centre, normal);
    FramePointer shared(frame);
    frame->startPosition = from;
    frame->endPosition = to;
    return shared;
}

// No end point is set. The helix is given by its start, a sweep in degrees (3600360 below is 10001
// turns of 360), its axis through centre along normal, the height it climbs and the change of its
// radius.
FramePointer Helix(const Point& from, float sweep, const Point& centre, const Point& normal, float height,
                   float radiusChange) {
    auto* frame = new Vornal::vnFrameDefHelix(sweep, centre, normal, height, radiusChange);
    FramePointer shared(frame);
    frame->startPosition = from;
    return shared;
}

// The pointer comes by value but shares the frame, so the frame passed in is changed as well; the
// cases pass only freshly built frames.
FramePointer WithStartOrientation(FramePointer frame, const Quaternion& orientation) {
    frame->startOrientation = orientation;
    return frame;
}

// A speed of 1 unless a case sets one; 0 and NaN are refused as not positive.
MovePointer Mill(const FramePointer& frame, float speed = 1.0f) {
    MovePointer move(new Vornal::vnMoveDefMill(frame));
    move->speedFactor = speed;
    return move;
}

MovePointer Turn(const FramePointer& frame, const Point& axis) {
    auto* move = new Vornal::vnMoveDefTurn(frame);
    MovePointer shared(move);
    move->direction = axis;
    return shared;
}

// An empty upper guide and a default linear one are both taken, as the table shows.
MovePointer Wire(const FramePointer& frame, const FramePointer& upperGuide) {
    return MovePointer(new Vornal::vnMoveDefWire(frame, upperGuide));
}

// A frame of a class the library does not know.
class OtherFrame : public vnFrameDef {
public:
    // Only the type name is given, so the guard meets a frame of a kind it does not handle.
    misc::twstring GetTypeName() const override { return L"OtherFrame"; }
};

// Each case builds a move, asks vnMoveLimits::Refusal about it and compares the text exactly, so
// one changed word fails the case. The limit is 1000 m, that is 1e6 mm: an end at x = 1e6 is taken
// and one at x = 1000001 is refused, and a helix climbing 1000001 mm is refused as a change that
// is not a finite length.
TEST(MoveLimits, EveryReasonTheLibraryRefusesAMoveForIsTheGuards) {
    // from lies 20 mm from centre in the plane z = 30, so the arcs and helices about centre and up
    // start at radius 20.
    const Point from{20, 0, 30};
    const Point centre{0, 0, 30};
    const FramePointer line = Linear(from, {30, 0, 30});
    // The suffix of every distance refusal; the wire case repeats the frame's own reason after the
    // upper-guide prefix.
    const std::string far = " lies farther than 1000 m from the origin";
    // Worked numbers: radius 20 with a radius change of -21 ends at radius -1. A start at (0, 0,
    // 10) lies on the axis at radius 0. 3600000 degrees are 10000 turns, about 62.8 km at radius
    // 1000 mm (taken) and about 6283 km at radius 100000 mm (refused). The spiral grows from
    // radius 5 by 900000 mm, so it averages about 450 m and runs near 28000 km.
    const struct {
        const char* name;
        MovePointer move;
        std::string refusal; // empty: taken
    } cases[] = {
        {"a line", Mill(line), ""},
        {"a line to the limit", Mill(Linear(from, {1e6f, 0, 30})), ""},
        {"a line beyond the limit", Mill(Linear(from, {1000001, 0, 30})), "its end point" + far},
        {"a line from beyond the limit", Mill(Linear({0, -2e6f, 0}, from)), "its start point" + far},
        {"a line from no number", Mill(Linear({nan, 0, 0}, from)), "its start point is not a finite point"},
        {"a line to infinity", Mill(Linear(from, {inf, 0, 0})), "its end point is not a finite point"},
        {"a start orientation of length 0",
         Mill(WithStartOrientation(Linear(from, {30, 0, 30}), Quaternion{0, 0, 0, 0})),
         "its start orientation is not a rotation"},
        {"a frame of an unknown kind", Mill(FramePointer(new OtherFrame)), "its frame is of an unknown kind"},
        {"a move without frame", Mill(FramePointer()), "it has no frame"},
        {"a speed factor of 0", Mill(line, 0.0f), "its speed factor is not a positive number"},
        {"a speed factor of no number", Mill(line, nan), "its speed factor is not a positive number"},
        {"a turning move", Turn(line, {0, 1, 0}), ""},
        {"a turning axis of length 0", Turn(line, {0, 0, 0}), "its turning axis has length 0"},
        {"a wire without taper", Wire(line, FramePointer(new Vornal::vnFrameDefLinear)), ""},
        {"a wire without second frame", Wire(line, FramePointer()), ""},
        {"a wire with an upper guide", Wire(line, Linear({20, 0, 80}, {30, 0, 80})), ""},
        {"a wire whose upper guide ends beyond the limit", Wire(line, Linear({20, 0, 80}, {20, 0, 3e38f})),
         "its upper guide frame is unusable: its end point" + far},
        {"an arc", Mill(Circular(from, {0, 20, 30}, centre, up)), ""},
        {"an arc starting on its axis", Mill(Circular({0, 0, 10}, {0, 20, 30}, centre, up)),
         "an end of its arc lies on the arc's axis"},
        {"an arc ending on its axis", Mill(Circular(from, {0, 0, 50}, centre, up)),
         "an end of its arc lies on the arc's axis"},
        {"an arc without axis", Mill(Circular(from, {0, 20, 30}, centre, {0, 0, 0})),
         "its arc has no plane (a normal of length 0)"},
        {"an arc about an infinite normal", Mill(Circular(from, {0, 20, 30}, centre, {inf, 0, 1})),
         "its arc has no plane (a normal of length 0)"},
        {"an arc about no centre", Mill(Circular(from, {0, 20, 30}, {nan, 0, 0}, up)),
         "its arc centre is not a finite point"},
        {"an arc about a centre beyond the limit", Mill(Circular(from, {20, -20, 30}, {2e6f, 0, 30}, up)),
         "its arc centre" + far},
        {"a helix", Mill(Helix(from, 720, centre, up, -5, 0)), ""},
        {"a helix starting on its axis", Mill(Helix({0, 0, 10}, 90, centre, up, 0, 0)),
         "its helix starts on its axis"},
        {"a helix without axis", Mill(Helix(from, 90, centre, {0, 0, 0}, 0, 0)),
         "its helix has no axis (a normal of length 0)"},
        {"a helix of infinite sweep", Mill(Helix(from, inf, centre, up, 0, 0)),
         "its helix has a value that is not a finite number"},
        {"a helix climbing beyond the limit", Mill(Helix(from, 90, centre, up, 1000001, 0)),
         "its helix change is not a finite length"},
        {"a helix of ten thousand turns and one", Mill(Helix(from, 3600360, centre, up, 0, 0)),
         "its arc sweep is not a finite angle below ten thousand turns"},
        {"a spiral shrinking below radius 0", Mill(Helix(from, 90, centre, up, 0, -21)),
         "its spiral shrinks below radius 0"},
        // 2 pi 1000 mm a turn: 62.8 km, and 100 times that at a radius of 100 m.
        {"ten thousand turns of radius 1 m", Mill(Helix({20, 0, 30}, 3600000, {-980, 0, 30}, up, -5, 0)), ""},
        {"ten thousand turns of radius 100 m", Mill(Helix({20, 0, 30}, 3600000, {-99980, 0, 30}, up, -5, 0)),
         "its path is longer than 100 km"},
        {"a spiral out to 900 m in ten thousand turns",
         Mill(Helix({20, 0, 30}, 3600000, {15, 0, 30}, up, -25, 900000)), "its path is longer than 100 km"},
        {"a wire whose upper guide is 100 km long",
         Wire(line, Helix({20, 0, 80}, 3600000, {-99980, 0, 80}, up, 0, 0)),
         "its upper guide frame is unusable: its path is longer than 100 km"},
    };
    // SCOPED_TRACE names the case in any failure, and EXPECT_EQ lets the remaining cases run after
    // one fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vnMoveLimits::Refusal(*c.move), c.refusal);
    }
}

// The length the guard measures is the one the library times: the path's own, sampled finely.
TEST(MoveLimits, AnArcsLengthIsItsPathsLength) {
    // A length of 0 marks a path with no closed form here, checked only against the sampled
    // length.
    const struct {
        const char* name;
        FramePointer frame;
        double length;
    } cases[] = {
        {"a quarter of radius 20", Circular({20, 0, 0}, {0, 20, 0}, {0, 0, 0}, up), 10 * pi},
        {"a full turn of radius 10", Circular({10, 0, 0}, {10, 0, 0}, {0, 0, 0}, up), 20 * pi},
        {"a turn climbing 30", Helix({10, 0, 0}, 360, {0, 0, 0}, up, 30, 0), std::hypot(20 * pi, 30)},
        {"a spiral out to twice its radius", Helix({10, 0, 0}, 360, {0, 0, 0}, up, 0, 10), 0}, // sampled only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // ReadFrame gives the guard's reading of a frame: its refusal, the arc it derives and the
        // length it measures.
        const vnMoveLimits::FrameReading reading = vnMoveLimits::ReadFrame(*c.frame);
        // ASSERT returns from the whole test body, so a failure here also skips the cases after
        // it.
        ASSERT_EQ(reading.refusal, "");
        ASSERT_TRUE(reading.arc.has_value());
        double sampled = 0;
        // Each chord falls short of its arc by about θ²/24 of its length. A full turn in 200000
        // steps has θ ≈ 3.1e-5 rad, about 4e-11 short, well inside the 1e-6 allowed.
        constexpr int samples = 200000;
        const Vornal::vnArc& arc = *reading.arc;
        // A copy whose sweep, radius change and height change are scaled by f ends at the point a
        // fraction f along the arc, so End gives each sample.
        Vornal::vnArc part = arc;
        cadcam::twTPoint3d<double> previous = arc.start;
        for (int i = 1; i <= samples; ++i) {
            const double f = static_cast<double>(i) / samples;
            part.sweep = arc.sweep * f;
            part.radiusChange = arc.radiusChange * f;
            part.heightChange = arc.heightChange * f;
            const cadcam::twTPoint3d<double> p = part.End();
            sampled += cadcam::Length(p - previous);
            previous = p;
        }
        EXPECT_NEAR(reading.length, sampled, 1e-6 * sampled);
        if (c.length > 0) {
            // A quarter of radius 20 is 2π·20/4 = 10π. Equal start and end read as a full turn,
            // 20π at radius 10. A turn climbing 30 unrolls to hypot(20π, 30) ≈ 69.6.
            EXPECT_NEAR(reading.length, c.length, 1e-9 * c.length);
        }
    }
}

} // namespace
