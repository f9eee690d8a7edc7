#include "ViewFixture.h"

#include "twVornalInterface/vnGeometrieDef.h"

#include "misc/twTrace.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Point = OglViewer::Point;
using Geometry = misc::twAutoPointer<Vornal::vnGeometrieDef>;

Geometry Cube(Point min, Point max) {
    auto* cube = new Vornal::vnGeometrieDefCube();
    cube->box.SetFromPoints(min, max);
    return Geometry(cube);
}

Geometry Cylinder(float height, float radius, Point base) {
    auto* cylinder = new Vornal::vnGeometrieDefCylinder();
    cylinder->SetCylinder(height, radius, base, {0, 0, 1});
    return Geometry(cylinder);
}

// A mesh whose box is given; the empty box when none is.
Geometry Mesh(std::optional<cadcam::tw3dBoundingBox<float>> box = std::nullopt) {
    misc::twAutoPointer<cadcam::twTMesh<float>> mesh(new cadcam::twTMesh<float>(1));
    if (box) {
        mesh->SetBoundingBox(*box);
    }
    return Geometry(new Vornal::vnGeometrieDefMesh(mesh));
}

class Empty : public Vornal::vnGeometrieDef {
public:
    misc::twstring GetTypeName() const override { return L"vnGeometrieDefEmpty"; }
};

class Unknown : public Vornal::vnGeometrieDef {
public:
    misc::twstring GetTypeName() const override { return L"vnGeometrieDefSweep"; }
};

cadcam::tw3dBoundingBox<float> Box(Point min, Point max) {
    cadcam::tw3dBoundingBox<float> box;
    box.SetFromPoints(min, max);
    return box;
}

struct FitCase {
    const char* name;
    std::vector<std::function<Geometry()>> workpieces; // processes 0, 1, ...
    Point centre;
    Point eye;
    bool traced;
    // The zoom factor; 0 for the eye's distance from the origin over |(100, 100, 100)|.
    float zoom = 0.0f;
    friend void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }
};

class Fits : public ViewFixture {
protected:
    void Workpieces(const std::vector<std::function<Geometry()>>& makers) {
        for (std::size_t i = 0; i < makers.size(); ++i) {
            scene.processes.push_back(static_cast<int>(i));
            scene.geometries[static_cast<int>(i)] = makers[i]();
        }
    }
    // Every fit leaves a camera that looks up the z axis; unless another zoom is given, it sets the
    // zoom from the eye's distance to the origin.
    void ExpectCamera(Point centre, Point eye, float zoom = 0.0f) {
        const OglViewer& camera = view.GetViewer();
        ExpectNear(camera.GetCentre(), centre);
        ExpectNear(camera.GetEye(), eye);
        EXPECT_EQ(camera.GetUp(), (Point{0, 0, 1}));
        EXPECT_NEAR(camera.GetZoomFactor(), zoom != 0.0f ? zoom : cadcam::Length(eye) / std::sqrt(30000.0f),
                    1e-5f);
    }
    // Within a millionth of the coordinate, and 1e-4 near 0.
    static void ExpectNear(Point actual, Point expected) {
        const auto tolerance = [](float value) { return std::max(1e-4f, std::fabs(value) * 1e-6f); };
        EXPECT_NEAR(actual.x, expected.x, tolerance(expected.x));
        EXPECT_NEAR(actual.y, expected.y, tolerance(expected.y));
        EXPECT_NEAR(actual.z, expected.z, tolerance(expected.z));
    }
};

class ResetViewer : public Fits, public ::testing::WithParamInterface<FitCase> {};

// A machine's chains are in the fit as well, where their origins put them; a hidden chain is not.
TEST_F(Fits, ResetViewerTakesTheVisibleChainsWhereTheyStand) {
    Workpieces({[] { return Cube({0, 0, 0}, {100, 50, 20}); }});
    SceneVornal::Chain bed;
    bed.id = 1;
    bed.elements = {{1, {1, 1, 1, 1}}, {2, {1, 1, 1, 1}}};
    bed.box = Box({-200, -150, -60}, {200, 150, 0});
    // Turned a quarter about z and lifted by 10: x runs -150..150, y -200..200, z -50..10.
    bed.origin = Vornal::vnOrigin({0, 0, 10}, 90.0f, {0, 0, 1});
    SceneVornal::Chain hidden;
    hidden.id = 2;
    hidden.elements = {{1, {1, 1, 1, 1}}};
    hidden.box = Box({0, 0, 0}, {5000, 5000, 5000});
    hidden.visible = false;
    SceneVornal::Chain boxless;
    boxless.id = 3;
    boxless.elements = {{1, {1, 1, 1, 1}}};
    scene.chains = {bed, hidden, boxless};

    view.ResetViewer();

    // The fit box (-150, -200, -50)..(150, 200, 20), of size (300, 400, 70): as far from its centre
    // on the diagonal as (750, 1000, 175) from (150, 200, 35).
    ExpectCamera({0, 0, -15}, {728.7261f, 728.7261f, 713.7261f}, 8.744713f);
}

TEST_P(ResetViewer, LooksFromTheDiagonalAtABoxAroundEveryWorkpiece) {
    const FitCase& c = GetParam();
    Workpieces(c.workpieces);
    misc::twTraceCapture capture;

    view.ResetViewer();

    ExpectCamera(c.centre, c.eye, c.zoom);
    EXPECT_EQ(capture.Lines().size(), c.traced ? 1u : 0u);
}

const auto Huge = [] { return Mesh(Box({0, 0, 0}, {3e38f, 1, 1})); };

INSTANTIATE_TEST_SUITE_P(
    Workpieces, ResetViewer,
    ::testing::Values(FitCase{"NoProcess", {}, {0, 0, 0}, {150, 150, 150}, false},
                      // The start box reaches below the cube.
                      FitCase{"Cube",
                              {[] {
                                  return Cube({0, 0, 0}, {100, 50, 20});
                              }},
                              {49.5f, 24.5f, 9.5f},
                              {300, 150, 60},
                              false},
                      // About the z axis, so reaching below 0 in x and y.
                      FitCase{"Cylinder",
                              {[] {
                                  return Cylinder(30, 10, {0, 0, 0});
                              }},
                              {0, 0, 14.5f},
                              {60.57021f, 60.57021f, 75.07021f},
                              false,
                              0.7268425f},
                      // Reaching below 0: on the diagonal through the centre, 2.5 sizes away, of size
                      // (10, 10, 7).
                      FitCase{"MeshBox",
                              {[] {
                                  return Mesh(Box({-5, -5, -5}, {5, 5, 2}));
                              }},
                              {0, 0, -1.5f},
                              {22.77608f, 22.77608f, 21.27608f},
                              false,
                              0.2733130f},
                      FitCase{
                          "EmptyMeshLeavesTheStartBox", {[] { return Mesh(); }}, {0, 0, 0}, {3, 3, 3}, false},
                      FitCase{"NoStockShowsAHundredCube",
                              {[] { return Geometry(new Empty()); }},
                              {0, 0, 0},
                              {150, 150, 150},
                              false},
                      FitCase{"UnknownShapeIsWarnedAbout",
                              {[] { return Geometry(new Unknown()); }},
                              {0, 0, 0},
                              {150, 150, 150},
                              true},
                      FitCase{"AllProcessesTogether",
                              {[] {
                                   return Cube({0, 0, 0}, {10, 10, 10});
                               },
                               [] {
                                   return Cube({-20, 5, 5}, {0, 30, 8});
                               }},
                              {-5, 14.5f, 4.5f},
                              {59.25859f, 78.75859f, 68.75859f},
                              false,
                              0.7711031f},
                      // Three times a far side beyond the range of float: the view falls back to its default.
                      FitCase{"BeyondFloatFallsBackToTheDefault", {Huge}, {0, 0, 0}, {150, 150, 150}, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct BoxCase {
    const char* name;
    Point min;
    Point max;
    friend void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }
};

// The fit to all for a stock that reaches below 0, or that three times its maximum would see along
// its longest sides, seen through the projection the view sets up for its window.
class ResetViewerFromTheDiagonal : public Fits, public ::testing::WithParamInterface<BoxCase> {
protected:
    // Window pixels of the point, and its depth from 0 at the near plane to 1 at the far one.
    Point Projected(const Point& p) {
        view.GetHelper().SetupProjection();
        return InWindow(p);
    }
};

// Most programs put the stock's top at 0: the first view looks down onto it from the diagonal, and
// shows the whole stock in either projection, however large a stock the library takes.
TEST_P(ResetViewerFromTheDiagonal, LooksDownOntoTheTopFromTheDiagonalAndShowsTheWholeBox) {
    const BoxCase& c = GetParam();
    Workpieces({[&] { return Cube(c.min, c.max); }});

    view.ResetViewer();

    const OglViewer& camera = view.GetViewer();
    EXPECT_GT(camera.GetEye().z, c.max.z);
    const Point toEye = camera.GetEye() - camera.GetCentre();
    EXPECT_NEAR(toEye.x / toEye.z, 1.0f, 1e-5f);
    EXPECT_NEAR(toEye.y / toEye.z, 1.0f, 1e-5f);
    EXPECT_GT(toEye.z, 0.0f);
    for (const bool ortho : {false, true}) {
        view.GetViewer().SetOrtho(ortho);
        for (int corner = 0; corner < 8; ++corner) {
            const Point p{(corner & 1) ? c.max.x : c.min.x, (corner & 2) ? c.max.y : c.min.y,
                          (corner & 4) ? c.max.z : c.min.z};
            const Point window = Projected(p);
            SCOPED_TRACE(::testing::Message()
                         << (ortho ? "orthographic" : "perspective") << ", corner " << corner);
            EXPECT_GT(window.x, 0.0f);
            EXPECT_LT(window.x, float(WindowSize));
            EXPECT_GT(window.y, 0.0f);
            EXPECT_LT(window.y, float(WindowSize));
            EXPECT_GT(window.z, 0.0f);
            EXPECT_LT(window.z, 1.0f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Stocks, ResetViewerFromTheDiagonal,
                         ::testing::Values(BoxCase{"TopAtZero", {0, 0, -20}, {100, 80, 0}},
                                           BoxCase{"TopBelowZero", {0, 0, -60}, {100, 80, -10}},
                                           BoxCase{"TopAboveZero", {-50, -40, -10}, {50, 40, 25}},
                                           BoxCase{
                                               "FarBelowTheOrigin", {-900, -700, -300}, {-820, -640, -290}},
                                           BoxCase{"Thin", {0, 0, -0.5f}, {600, 20, 0}},
                                           BoxCase{"PlateFromTheOrigin", {0, 0, 0}, {10000, 8000, 30}},
                                           BoxCase{"BarFromTheOrigin", {0, 0, 0}, {10000, 30, 30}},
                                           BoxCase{"KilometreFromTheOrigin", {0, 0, 0}, {1e6f, 1e6f, 1e6f}},
                                           BoxCase{"Largest", {-1e6f, -1e6f, -1e6f}, {1e6f, 1e6f, 1e6f}}),
                         [](const auto& info) { return std::string(info.param.name); });

class FitToLastWorkpiece : public Fits, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FitToLastWorkpiece, LooksAlongMinusXAtTheLastProcessOrFitsAllWhenThatGivesNoCamera) {
    const FitCase& c = GetParam();
    Workpieces(c.workpieces);
    misc::twTraceCapture capture;

    view.FitToLastWorkpiece();

    ExpectCamera(c.centre, c.eye, c.zoom);
    EXPECT_EQ(capture.Lines().size(), c.traced ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Workpieces, FitToLastWorkpiece,
    ::testing::Values(
        FitCase{"Cube",
                {[] {
                     return Cube({-100, -100, -100}, {0, 0, 0});
                 },
                 [] {
                     return Cube({0, 0, 0}, {100, 50, 20});
                 }},
                {50, 25, 10},
                {500, 25, 10},
                false},
        FitCase{"Cylinder",
                {[] {
                    return Cylinder(30, 10, {0, 0, 0});
                }},
                {0, 0, 15},
                {50, 0, 15},
                false},
        // The fits to all that stand in for a camera at infinity or on the centre: one warning each.
        FitCase{"EmptyMesh", {[] { return Mesh(); }}, {0, 0, 0}, {3, 3, 3}, true},
        FitCase{"NoStock", {[] { return Geometry(new Empty()); }}, {0, 0, 0}, {150, 150, 150}, true},
        FitCase{"EyeOnTheCentre",
                {[] {
                    return Cube({-90, 0, 0}, {-10, 10, 10});
                }},
                {-44.5f, 4.5f, 4.5f},
                {88.75258f, 137.75258f, 137.75258f},
                true,
                1.5990310f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Fits, WithoutAProcessFitToLastLeavesTheCamera) {
    view.GetViewer().Place({1, 2, 3}, {0, 0, 0}, {0, 0, 1}, 2.0f);
    view.FitToLastWorkpiece();
    ExpectNear(view.GetViewer().GetEye(), {1, 2, 3});
    EXPECT_EQ(view.GetViewer().GetZoomFactor(), 2.0f);
}

TEST_F(Fits, AFitCameraCanBeZoomedRotatedAndPannedFromAtOnce) {
    Workpieces({[] { return Cube({-90, 0, 0}, {-10, 10, 10}); }});
    view.FitToLastWorkpiece();
    OglViewer& camera = view.GetViewer();
    camera.Zoom(-60);
    camera.Rotate(10, 20, 30);
    camera.Pan(5, 5);
    for (const Point& p : {camera.GetEye(), camera.GetCentre(), camera.GetUp()}) {
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
    EXPECT_GT(camera.GetZoomFactor(), 0.0f);
    EXPECT_GT(cadcam::Distance(camera.GetEye(), camera.GetCentre()), 0.0f);
}

TEST_F(Fits, AWorkpieceTheLibraryHandsBackEmptyFailsBothFits) {
    scene.processes = {0};
    for (const auto& fit : std::vector<std::function<void()>>{[&] { view.ResetViewer(); },
                                                              [&] { view.FitToLastWorkpiece(); }}) {
        try {
            fit();
            ADD_FAILURE() << "no exception";
        } catch (const misc::twException& e) {
            EXPECT_EQ(e.GetErrorMessage(), L"Accessing TW_NULL pointer");
        }
    }
}

// The planes follow the scene's box at every frame; a library that cannot tell it fails no frame,
// and the planes stay about the box it told last.
TEST_F(Fits, AFrameKeepsThePlanesOfTheLastSceneWhenTheLibraryCannotTellIt) {
    Workpieces({[] { return Cube({0, 0, 0}, {1e5f, 1e5f, 1e5f}); }});
    view.ResetViewer();
    const OglClipPlanes fitted = view.GetHelper().GetClipPlanes();
    ASSERT_GT(fitted.farPlane, 25000.0);
    scene.geometryFailure = misc::twException(0, L"no geometry");

    view.OnDraw();

    EXPECT_FALSE(view.IsReportingFailure());
    EXPECT_EQ(window.Swaps(), 1);
    EXPECT_EQ(view.GetHelper().GetClipPlanes(), fitted);
}

TEST_F(Fits, WithoutADocumentNeitherFitMovesTheCamera) {
    view.SetDocument(nullptr);
    view.ResetViewer();
    view.FitToLastWorkpiece();
    ExpectNear(view.GetViewer().GetEye(), {0, 0, 100});
}

} // namespace
