/*
 * Tests the STL translator that turns triangles read from a file into a mesh. The tests cover
 * which normal a triangle keeps, which triangles are dropped, when non-finite corners make the
 * read fail, and how corners merge within the mesh's precision. Each test sets the translator's
 * public corner and normal fields, then calls Setup, AddTriangle once per triangle, and
 * FinishMesh. It then inspects the mesh's points and triangles. Translate wraps that sequence for
 * a list of triangles; two tests call the translator directly to reuse fixed corners or to give
 * the mesh its own precision.
 */
#include "cadcam/twSTLTranslator.h"
#include "cadcam/twMesh.h"
#include "misc/twException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

template <class T>
using Point = cadcam::twTPoint3d<T>;
template <class T>
using Translator = cadcam::twTSTLTranslator<T, Point<T>, Point<T>>;

// One input triangle as the file gives it: the file normal first, then the three corners in file
// order.
template <class T>
struct Tri {
    Point<T> normal, a, b, c;
};

// Runs the triangles through a translator into a fresh mesh.
template <class T, bool useFileNormals>
cadcam::twTMesh<T> Translate(const std::vector<Tri<T>>& triangles, bool merge = false) {
    cadcam::twTMesh<T> mesh(1);
    Translator<T> translator;
    // Setup takes the mesh and the number of triangles before any AddTriangle; FinishMesh later
    // fills that same mesh.
    translator.Setup(mesh, triangles.size());
    for (const Tri<T>& t : triangles) {
        translator.normal = t.normal;
        translator.corner1 = t.a;
        translator.corner2 = t.b;
        translator.corner3 = t.c;
        // The `template` keyword is required because the translator's type depends on T; the flag
        // picks whether AddTriangle may keep the file normal.
        translator.template AddTriangle<useFileNormals>();
    }
    // With merge off, each kept triangle brings three points of its own; with merge on, corners
    // within the tolerance share one point.
    translator.FinishMesh(mesh, merge);
    return mesh;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

} // namespace

// The computed normal is not normalised, so it is (0,0,2) for these corners. A file normal is kept
// only when it is finite and not tiny: components of 1e-6 are replaced, while 2e-6 on one axis is
// kept.
TEST(STLTranslator, NormalRules) {
    struct Case {
        const char* what;
        bool useFileNormals;
        Point<float> fileNormal;
        Point<float> expected;
    } cases[] = {
        {"computed, file normal ignored", false, {0, 0, 5}, {0, 0, 2}},
        {"file normal kept", true, {0, 0, 5}, {0, 0, 5}},
        {"zero file normal replaced", true, {0, 0, 0}, {0, 0, 2}},
        {"tiny file normal replaced", true, {1e-6f, -1e-6f, 1e-6f}, {0, 0, 2}},
        {"2e-6 is a direction", true, {0, 0, 2e-6f}, {0, 0, 2e-6f}},
        {"NaN file normal replaced", true, {kNaN, 0, 1}, {0, 0, 2}},
        {"infinite file normal replaced", true, {0, -kInf, 1}, {0, 0, 2}},
    };
    // Corners (0,0,0), (1,0,0), (0,2,0): (c3 - c2) x (c1 - c2) = (-1,2,0) x (-1,0,0) = (0,0,2).
    for (const Case& c : cases) {
        const std::vector<Tri<float>> t = {{c.fileNormal, {0, 0, 0}, {1, 0, 0}, {0, 2, 0}}};
        // The template argument must be known at compile time, so the run-time flag selects one of
        // two instantiations.
        const auto mesh = c.useFileNormals ? Translate<float, true>(t) : Translate<float, false>(t);
        ASSERT_EQ(mesh.GetTriangleCount(), 1u) << c.what;
        EXPECT_EQ(mesh.GetTriangles()[0].normal, c.expected) << c.what;
    }
}

// A triangle is dropped when two of its corners lie within 5e-7 of each other, or when its normal
// is zero. A collinear triangle survives only when a usable file normal is kept, as the last case
// shows.
TEST(STLTranslator, DropRules) {
    struct Case {
        const char* what;
        bool useFileNormals;
        Tri<float> t;
        bool kept;
    } cases[] = {
        {"ordinary", false, {{}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true},
        {"corners 1 and 2 within 5e-7", false, {{}, {0, 0, 0}, {0, 0, 5e-7f}, {1, 0, 0}}, false},
        {"corners 2 and 3 within 5e-7", false, {{}, {1, 0, 0}, {0, 0, 0}, {0, 0, 5e-7f}}, false},
        {"corners 3 and 1 within 5e-7", false, {{}, {0, 0, 0}, {1, 0, 0}, {0, 0, 5e-7f}}, false},
        {"1e-6 apart is not coincident", true, {{1, 0, 0}, {0, 0, 0}, {0, 0, 1e-6f}, {1, 0, 0}}, true},
        {"collinear, computed normal", false, {{0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false},
        {"collinear, zero file normal", true, {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false},
        {"collinear, file normal kept", true, {{0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, true},
    };
    for (const Case& c : cases) {
        const std::vector<Tri<float>> t = {c.t};
        const auto mesh = c.useFileNormals ? Translate<float, true>(t) : Translate<float, false>(t);
        EXPECT_EQ(mesh.GetTriangleCount(), c.kept ? 1u : 0u) << c.what;
        // A dropped triangle leaves no points behind.
        EXPECT_EQ(mesh.GetPoints().size(), c.kept ? 3u : 0u) << c.what;
    }
}

// The limit is 3.0e38 for float and 1e308 for double; beyond it, and at negative infinity or NaN,
// the read fails with 3514 rather than putting a non-finite point into a mesh.
TEST(STLTranslator, InfinityCheck) {
    struct Case {
        float value;
        bool refused;
    } floats[] = {{2.9e38f, false}, {3.1e38f, true}, {-3.1e38f, false},
                  {kInf, true},     {-kInf, true},   {kNaN, true}};
    // Each value is written to y of each corner in turn. Every corner position therefore goes
    // through the check, and -3.1e38, though large, passes.
    for (const Case& c : floats) {
        for (int corner = 0; corner < 3; ++corner) {
            Tri<float> t{{}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
            Point<float>* p[] = {&t.a, &t.b, &t.c};
            p[corner]->y = c.value;
            if (c.refused) {
                try {
                    Translate<float, false>({t});
                    // Reached only if Translate returned; the catch checks both the code and the
                    // wording.
                    ADD_FAILURE() << c.value << " passed";
                } catch (const misc::twException& e) {
                    EXPECT_EQ(e.GetErrorCode(), 3514);
                    EXPECT_EQ(e.GetErrorMessage(), L"Operation failed because meshes have infinity points");
                }
            } else {
                // The extra parentheses stop the preprocessor from splitting the macro argument at
                // the comma in <float, false>.
                EXPECT_NO_THROW((Translate<float, false>({t}))) << c.value;
            }
        }
    }
    // For double the limit is 1e308, so 1.1e308 in z fails like the non-finite values, while
    // 0.9e308 is accepted.
    const double big[] = {1.1e308, std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    for (double v : big) {
        const Tri<double> t{{}, {0, 0, 0}, {1, 0, v}, {0, 1, 0}};
        EXPECT_THROW((Translate<double, false>({t})), misc::twException) << v;
    }
    EXPECT_NO_THROW((Translate<double, false>({{{}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0.9e308}}})));
}

TEST(STLTranslator, AllDroppedGivesEmptyVectors) {
    cadcam::twTMesh<float> mesh(1);
    Translator<float> translator;
    translator.Setup(mesh, 2);
    // All three corners are equal, so both triangles are degenerate and dropped.
    translator.corner1 = translator.corner2 = translator.corner3 = {1, 1, 1};
    translator.AddTriangle<false>();
    translator.AddTriangle<false>();
    // Even with merge on, a mesh with no kept triangle ends with empty point and triangle vectors.
    translator.FinishMesh(mesh, true);
    EXPECT_EQ(mesh.GetTriangleCount(), 0u);
    EXPECT_TRUE(mesh.GetPoints().empty());
}

// Corners at 0, 0.6 and 1.2 tolerances on x: the second merges into the first; the third is
// compared with the first only and becomes a point of its own.
TEST(STLTranslator, MergeFollowsTheToleranceWalk) {
    const float e = 1e-6f;
    std::vector<Tri<float>> t = {
        {{}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {{}, {0.6f * e, 0, 0}, {0, 0, 1}, {1, 0, 0}},
        {{}, {1.2f * e, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    const auto mesh = Translate<float, false>(t, true);
    const auto& points = mesh.GetPoints();
    // Trace: triangle 0 gives points 0, 1 and 2. Triangle 1 maps 0.6e-6 onto point 0, adds (0,0,1)
    // as point 3 and reuses point 1. Triangle 2 adds 1.2e-6 as point 4 and reuses points 2 and 3,
    // giving 5 points.
    ASSERT_EQ(points.size(), 5u);
    EXPECT_EQ(points[4], (Point<float>{1.2f * e, 0, 0}));
    const auto& tris = mesh.GetTriangles();
    EXPECT_EQ(tris[1].indices[0], 0u); // merged into the first corner
    EXPECT_EQ(tris[2].indices[0], 4u);
    // Points keep the order of their first use, triangle by triangle, corner by corner.
    EXPECT_EQ(points[0], (Point<float>{0, 0, 0}));
    EXPECT_EQ(points[1], (Point<float>{1, 0, 0}));
    EXPECT_EQ(points[2], (Point<float>{0, 1, 0}));
    EXPECT_EQ(points[3], (Point<float>{0, 0, 1}));
}

// The tolerance is the mesh's precision when the read starts, not a fixed value.
TEST(STLTranslator, MergeToleranceComesFromTheMesh) {
    cadcam::twTMesh<double> mesh(1);
    // The precision is set before Setup, which is where the translator takes its tolerance.
    mesh.SetPrecision(0.01);
    Translator<double> translator;
    translator.Setup(mesh, 2);
    translator.corner1 = {0, 0, 0};
    translator.corner2 = {1, 0, 0};
    translator.corner3 = {0, 1, 0};
    translator.AddTriangle<false>();
    translator.corner1 = {0.005, 0, 0};
    translator.corner2 = {0, 0, 1};
    translator.corner3 = {1.005, 0, 0};
    translator.AddTriangle<false>();
    translator.FinishMesh(mesh, true);
    // With tolerance 0.01, (0.005,0,0) merges into (0,0,0) and (1.005,0,0) merges into (1,0,0).
    // That leaves 4 points instead of 6.
    EXPECT_EQ(mesh.GetPoints().size(), 4u);
}
