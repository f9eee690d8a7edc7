/*
 * Checks OglViewer, a camera made of eye, centre, up vector and zoom factor, through its public
 * moves: Zoom, Rotate, Pan and Place. Each test starts from the default camera or a placed one and
 * compares the result with hand-worked geometry, or with a copy taken before the call when the
 * call must refuse its input. Pan reads the viewport of the current GL context, so its tests make
 * an off-screen context current and set the viewport first, and one test checks that without a
 * context Pan moves nothing. Non-finite inputs and degenerate geometry are expected to leave the
 * camera unchanged, and endless zooming to leave it finite.
 */
#include "platform/twOffscreenGL.h"
#include "view/OglViewer.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>

namespace {

using Point = OglViewer::Point;

// Default tolerance for each coordinate in ExpectNear.
constexpr float Tolerance = 1e-4f;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

void ExpectNear(const Point& actual, const Point& expected, float tolerance = Tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

bool IsFinite(const Point& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Exact comparison, for calls that must refuse their input and leave every field as it was.
void ExpectUnchanged(const OglViewer& camera, const OglViewer& before) {
    EXPECT_EQ(camera.GetEye(), before.GetEye());
    EXPECT_EQ(camera.GetCentre(), before.GetCentre());
    EXPECT_EQ(camera.GetUp(), before.GetUp());
    EXPECT_EQ(camera.GetZoomFactor(), before.GetZoomFactor());
}

float Degrees(float d) {
    return d * std::numbers::pi_v<float> / 180.0f;
}

TEST(OglViewer, StartsOnTheXAxisLookingAtTheOrigin) {
    const OglViewer camera;
    EXPECT_EQ(camera.GetEye(), (Point{10, 0, 0}));
    EXPECT_EQ(camera.GetCentre(), (Point{0, 0, 0}));
    EXPECT_EQ(camera.GetUp(), (Point{0, 0, 1}));
    EXPECT_FALSE(camera.IsOrtho());
    // As a fit at this eye distance would set it.
    EXPECT_NEAR(camera.GetZoomFactor(), 10.0f / std::sqrt(30000.0f), 1e-6f);
}

// The expected numbers fit eye distance × (1 + step / 50) and factor × (1 + step / 40): step 4
// gives 108 and 1.1, and step -20 gives 60 and 0.5.
struct ZoomCase {
    const char* name;
    float step;
    float distance; // expected eye distance from 100
    float factor;   // expected zoom factor from 1
    friend void PrintTo(const ZoomCase& c, std::ostream* os) { *os << c.name; }
};

class Zoom : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(Zoom, MovesTheEyeAlongTheLineOfSightAndScalesTheFactor) {
    const ZoomCase& c = GetParam();
    OglViewer camera;
    // The eye starts 100 units from the centre along the unit direction (0.6, 0.8, 0).
    ASSERT_TRUE(camera.Place({60, 80, 5}, {0, 0, 5}, {0, 0, 1}, 1.0f));
    camera.Zoom(c.step);
    EXPECT_NEAR(cadcam::Distance(camera.GetEye(), camera.GetCentre()), c.distance, 1e-3f);
    EXPECT_NEAR(camera.GetZoomFactor(), c.factor, 1e-6f);
    // The eye stays on the line of sight; centre and up stay where they are.
    ExpectNear(camera.GetEye(), Point{0.6f, 0.8f, 0} * c.distance + Point{0, 0, 5}, 1e-3f);
    EXPECT_EQ(camera.GetCentre(), (Point{0, 0, 5}));
    EXPECT_EQ(camera.GetUp(), (Point{0, 0, 1}));
}

INSTANTIATE_TEST_SUITE_P(Steps, Zoom,
                         ::testing::Values(ZoomCase{"Out4", 4, 108, 1.1f}, ZoomCase{"In4", -4, 92, 0.9f},
                                           ZoomCase{"In20", -20, 60, 0.5f},
                                           // Steps below -20 are taken as -20: -40 would zero the
                                           // factor, -50 put the eye on the centre.
                                           ZoomCase{"In40", -40, 60, 0.5f}, ZoomCase{"In50", -50, 60, 0.5f},
                                           ZoomCase{"In60", -60, 60, 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OglViewer, ZoomIgnoresStepsThatAreNotNumbers) {
    // NaN and both infinities must each leave the camera as it was.
    for (const float step : {NaN, Inf, -Inf}) {
        OglViewer camera;
        const OglViewer before = camera;
        camera.Zoom(step);
        ExpectUnchanged(camera, before);
    }
}

TEST(OglViewer, ZoomingInForeverStopsShortOfTheCentre) {
    OglViewer camera;
    // Each step is taken as -20, so the distance is multiplied by 0.6. After 400 steps that would
    // be 10 × 0.6^400, far below the float range, so the distance has to stop at
    // MinimumEyeDistance with a positive, finite factor.
    for (int i = 0; i < 400; ++i) {
        camera.Zoom(-60);
        ASSERT_TRUE(IsFinite(camera.GetEye()));
        ASSERT_GT(camera.GetZoomFactor(), 0.0f);
        ASSERT_TRUE(std::isfinite(camera.GetZoomFactor()));
    }
    EXPECT_NEAR(cadcam::Distance(camera.GetEye(), camera.GetCentre()), OglViewer::MinimumEyeDistance, 1e-6f);
    // and the way back out still works
    camera.Zoom(25);
    EXPECT_GT(cadcam::Distance(camera.GetEye(), camera.GetCentre()), OglViewer::MinimumEyeDistance);
}

TEST(OglViewer, ZoomingOutForeverStaysFinite) {
    OglViewer camera;
    // Taken as given, each step would multiply the distance by 21, far past the float range within
    // 3000 steps; eye and factor must still stay finite.
    for (int i = 0; i < 3000; ++i) {
        camera.Zoom(1000);
    }
    EXPECT_TRUE(IsFinite(camera.GetEye()));
    EXPECT_TRUE(std::isfinite(camera.GetZoomFactor()));
}

struct RotateCase {
    const char* name;
    float pitch, yaw, roll;
    Point eye, up;
    friend void PrintTo(const RotateCase& c, std::ostream* os) { *os << c.name; }
};

class Rotate : public ::testing::TestWithParam<RotateCase> {};

// From the starting camera: eye (10, 0, 0), centre at the origin, up (0, 0, 1); the screen's right
// is +y.
TEST_P(Rotate, FromTheStartingCamera) {
    const RotateCase& c = GetParam();
    OglViewer camera;
    camera.Rotate(c.pitch, c.yaw, c.roll);
    ExpectNear(camera.GetEye(), c.eye);
    ExpectNear(camera.GetUp(), c.up);
    // Whatever the angles, the centre never moves and up stays unit length.
    EXPECT_EQ(camera.GetCentre(), (Point{0, 0, 0}));
    EXPECT_NEAR(cadcam::Length(camera.GetUp()), 1.0f, 1e-6f);
}

// Cosine and sine of 10 degrees, used in the expected points below.
const float c10 = std::cos(Degrees(10)), s10 = std::sin(Degrees(10));

// Yaw turns the eye about up toward the screen's right, from (10, 0, 0) to (0, 10, 0). Pitch 90
// lifts the eye over the top, so up becomes -x. Roll 90 turns up to +y and leaves the eye where it
// is.
INSTANTIATE_TEST_SUITE_P(
    Angles, Rotate,
    ::testing::Values(RotateCase{"Yaw90", 0, 90, 0, {0, 10, 0}, {0, 0, 1}},
                      RotateCase{"Pitch90", 90, 0, 0, {0, 0, 10}, {-1, 0, 0}},
                      // The yaw places the eye; the pitch only tilts the up vector.
                      RotateCase{"Pitch10Yaw10", 10, 10, 0, {10 * c10, 10 * s10, 0}, {-s10, 0, c10}},
                      RotateCase{"Roll90", 0, 0, 90, {10, 0, 0}, {0, 1, 0}},
                      // A pitch replaces the up vector a roll in the same call set.
                      RotateCase{"Roll90Pitch10", 10, 0, 90, {10 * c10, 0, 10 * s10}, {-s10, 0, c10}},
                      RotateCase{"Nothing", 0, 0, 0, {10, 0, 0}, {0, 0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// After a fit the up vector is not normal to the line of sight; pitch is measured from the plane
// normal to up, so the first pitch sets the elevation outright.
TEST(OglViewer, PitchAfterAFitSetsTheElevation) {
    OglViewer camera;
    const Point centre{49.5f, 24.5f, 9.5f};
    // The view vector (250.5, 125.5, 50.5) is about 284.7 long, with an elevation of about 10.2
    // degrees. Adding 10 degrees would give about 20.2, but the pitch must leave the sine of the
    // elevation at sin 10° at the same distance, with up now normal to the view.
    ASSERT_TRUE(camera.Place({300, 150, 60}, centre, {0, 0, 1}, 1.0f));
    const float distance = cadcam::Distance(camera.GetEye(), centre);
    camera.Rotate(10, 0, 0);
    const Point view = camera.GetEye() - centre;
    EXPECT_NEAR(cadcam::Length(view), distance, 1e-3f);
    EXPECT_NEAR(view.z / distance, s10, 1e-5f);
    EXPECT_NEAR(cadcam::Dot(camera.GetUp(), view), 0.0f, 1e-3f);
}

TEST(OglViewer, RotateAndPanChangeNothingWhenUpLiesAlongTheLineOfSight) {
    // A current context with a viewport, so that Pan's refusal comes from the geometry and not
    // from a missing context.
    platform::OffscreenGLContext context(100, 100);
    context.MakeCurrent();
    OglViewer camera;
    // Place accepts an up vector along the view from (0, 0, 50). Rotate and Pan then have no
    // screen axes to work with and must leave everything as it was.
    ASSERT_TRUE(camera.Place({0, 0, 50}, {0, 0, 0}, {0, 0, 2}, 1.0f));
    const OglViewer before = camera;
    camera.Rotate(10, 20, 30);
    ExpectUnchanged(camera, before);
    camera.Pan(10, 10);
    ExpectUnchanged(camera, before);
    context.ReleaseCurrent();
}

struct PanCase {
    const char* name;
    int viewportWidth, viewportHeight;
    float dx, dy;
    Point shift;
    friend void PrintTo(const PanCase& c, std::ostream* os) { *os << c.name; }
};

class Pan : public ::testing::TestWithParam<PanCase> {};

// The eye distance is 10, so each pixel moves eye and centre together by 10 divided by the smaller
// viewport side; +dx goes to +y (screen right) and +dy to +z (up).
TEST_P(Pan, ShiftsEyeAndCentreByTheEyeDistancePerSmallerViewportSide) {
    const PanCase& c = GetParam();
    platform::OffscreenGLContext context(200, 100);
    context.MakeCurrent();
    // Pan's viewport comes from this call, not from the 200 by 100 pbuffer.
    glViewport(0, 0, c.viewportWidth, c.viewportHeight);
    OglViewer camera;
    camera.Pan(c.dx, c.dy);
    ExpectNear(camera.GetEye(), Point{10, 0, 0} + c.shift);
    ExpectNear(camera.GetCentre(), c.shift);
    EXPECT_EQ(camera.GetUp(), (Point{0, 0, 1}));
    context.ReleaseCurrent();
}

// In TallViewport the smaller side is 50, giving 0.2 per pixel: dx -25 moves -5 in y and dy 5
// moves 1 in z. A zero side or a NaN move leaves the camera where it was.
INSTANTIATE_TEST_SUITE_P(Moves, Pan,
                         ::testing::Values(PanCase{"RightBySmallerSide", 200, 100, 100, 0, {0, 10, 0}},
                                           PanCase{"UpBySmallerSide", 200, 100, 0, 100, {0, 0, 10}},
                                           PanCase{"TallViewport", 50, 300, -25, 5, {0, -5, 1}},
                                           PanCase{"ZeroWidth", 0, 100, 100, 0, {0, 0, 0}},
                                           PanCase{"ZeroHeight", 200, 0, 100, 0, {0, 0, 0}},
                                           PanCase{"NotANumber", 200, 100, NaN, 0, {0, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// No context is current here, so Pan has no viewport and must not move the camera.
TEST(OglViewer, PanWithoutAContextChangesNothing) {
    OglViewer camera;
    const OglViewer before = camera;
    camera.Pan(100, 100);
    ExpectUnchanged(camera, before);
}

struct PlaceCase {
    const char* name;
    Point eye, centre, up;
    float zoomFactor;
    friend void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }
};

class PlaceRefused : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceRefused, LeavesTheCameraAsItWas) {
    const PlaceCase& c = GetParam();
    OglViewer camera;
    const OglViewer before = camera;
    EXPECT_FALSE(camera.Place(c.eye, c.centre, c.up, c.zoomFactor));
    ExpectUnchanged(camera, before);
}

// Each case must be refused: the eye on the centre, a zero, negative or NaN zoom, a non-finite eye
// or centre, and a zero up vector.
INSTANTIATE_TEST_SUITE_P(Values, PlaceRefused,
                         ::testing::Values(PlaceCase{"EyeOnCentre", {-50, 3, 4}, {-50, 3, 4}, {0, 0, 1}, 1},
                                           PlaceCase{"ZeroZoom", {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, 0},
                                           PlaceCase{"NegativeZoom", {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, -1},
                                           PlaceCase{"NaNZoom", {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, NaN},
                                           PlaceCase{"NaNEye", {NaN, 0, 0}, {0, 0, 0}, {0, 0, 1}, 1},
                                           PlaceCase{"InfiniteCentre", {1, 0, 0}, {0, Inf, 0}, {0, 0, 1}, 1},
                                           PlaceCase{"ZeroUp", {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OglViewer, PlaceStoresAUnitUpVector) {
    OglViewer camera;
    // Up (0, 0, 4) is stored scaled to unit length, while eye and zoom are stored as given. Up
    // need not be normal to the line of sight: here the view runs along (150, 150, 150).
    ASSERT_TRUE(camera.Place({150, 150, 150}, {0, 0, 0}, {0, 0, 4}, 1.5f));
    EXPECT_EQ(camera.GetUp(), (Point{0, 0, 1}));
    EXPECT_EQ(camera.GetEye(), (Point{150, 150, 150}));
    EXPECT_EQ(camera.GetZoomFactor(), 1.5f);
}

} // namespace
