#include "stock_test_support.h"

#include "analysis/twAnalysisError.h"
#include "analysis/twContourFit.h"
#include "analysis/twMeasurement.h"

#include "cadcam/tw3dGeometry.h"
#include "cadcam/tw3dPolygonizer.h"

#include <numbers>

namespace {

using namespace stocktest;

using Geometry = misc::twAutoPointer<cadcam::tw3dGeometry<double>>;

// The square constrain contour of the given half side around (cx, cy) at height z.
vnContourList Square(double cx, double cy, double half, double z) {
    auto* contour = new cadcam::tw3dContour<double>;
    Geometry held(contour);
    const double xs[4] = {cx + half, cx - half, cx - half, cx + half};
    const double ys[4] = {cy - half, cy - half, cy + half, cy + half};
    for (int k = 0; k < 4; ++k)
        contour->AddGeometry(
            Geometry(new cadcam::tw3dLine<double>({xs[k], ys[k], z}, {xs[(k + 1) % 4], ys[(k + 1) % 4], z})));
    return {held};
}

vnPlaneDef Plane(double z, const cadcam::twTPoint3d<float>& normal = {0, 0, 1}) {
    return vnPlaneDef({0, 0, float(z)}, normal);
}

// The contour's points (arcs followed closely) as loops in the plane z = const.
std::vector<std::vector<twVec3>> Points(const vnContourList& list) {
    std::vector<std::vector<twVec3>> out;
    for (const auto& entry : list) {
        cadcam::tw3dPolyLine<double> polyline;
        cadcam::Polygonize(*entry, polyline, 0.001);
        std::vector<twVec3> loop;
        for (const auto& p : polyline.GetPoints())
            loop.push_back({p.x, p.y, p.z});
        out.push_back(loop);
    }
    return out;
}

twMaterialProbe ProbeOf(const twStock& stock) {
    return twMaterialProbe(std::vector<twPlacedStock>{{&stock, {}}});
}

// A block of 20 x 20 x 10 whose half x > 10 is cut down to 4: a known step.
std::unique_ptr<twStock> Step(double cell) {
    auto stock = Block({0, 0, 0}, {20, 20, 10}, cell);
    const twCutter flat = EndMill(6, 30);
    for (double x = 13; x <= 25; x += 4)
        stock->Cut(Line(flat, {x, -5, 4}, {x, 25, 4}));
    return stock;
}

struct StepCase {
    const char* name;
    double planeZ;
    double xMax;   // of the section rectangle
    double height; // above the plane
};

class MeasureStep : public ::testing::TestWithParam<StepCase> {};

// Below the step the section is the whole block, above it only the high half; the height is the
// stock above the plane inside the section.
TEST_P(MeasureStep, ContourAndHeight) {
    const StepCase& c = GetParam();
    const double cell = 0.25;
    auto stock = Step(cell);
    const twMaterialProbe probe = ProbeOf(*stock);
    const vnContourListPointer result =
        MeasurementContours(probe, Plane(c.planeZ), Square(10, 10, 15, 0), 30, 0.1f);
    ASSERT_EQ(result->size(), 1u) << c.name;
    const auto loops = Points(*result);
    double xMin = 1e9, xMax = -1e9, yMin = 1e9, yMax = -1e9;
    for (const twVec3& p : loops[0]) {
        EXPECT_NEAR(p.z, c.planeZ, 1e-9);
        xMin = std::min(xMin, p.x);
        xMax = std::max(xMax, p.x);
        yMin = std::min(yMin, p.y);
        yMax = std::max(yMax, p.y);
    }
    EXPECT_NEAR(xMin, 0, cell) << c.name;
    EXPECT_NEAR(xMax, c.xMax, cell) << c.name;
    EXPECT_NEAR(yMin, 0, cell) << c.name;
    EXPECT_NEAR(yMax, 20, cell) << c.name;
    // A rectangle: a few lines, not a line per cell.
    const auto* contour = dynamic_cast<const cadcam::tw3dContour<double>*>((*result)[0].Get());
    ASSERT_NE(contour, nullptr);
    EXPECT_LE(contour->GetElementCount(), 8u);
    EXPECT_TRUE(contour->IsClosed());
    EXPECT_NEAR(MeasurementHeight(probe, Plane(c.planeZ), *result), c.height, 1e-4) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Planes, MeasureStep,
                         ::testing::Values(StepCase{"below the step", 2, 20, 8},
                                           StepCase{"above the step", 6, 10, 4}));

// The constrain contour clips the section; a plane above the stock or no stock leaves nothing.
TEST(Measurement, ConstrainClipsAndEmptyCases) {
    auto stock = Step(0.25);
    const twMaterialProbe probe = ProbeOf(*stock);
    const auto clipped = Points(*MeasurementContours(probe, Plane(6), Square(5, 10, 3, 6), 30, 0.1f));
    ASSERT_EQ(clipped.size(), 1u);
    for (const twVec3& p : clipped[0]) {
        EXPECT_GE(p.x, 2 - 0.25);
        EXPECT_LE(p.x, 8 + 0.25);
        EXPECT_GE(p.y, 7 - 0.25);
        EXPECT_LE(p.y, 13 + 0.25);
    }
    EXPECT_TRUE(MeasurementContours(probe, Plane(12), Square(10, 10, 15, 0), 30, 0.1f)->empty());
    const twMaterialProbe none(std::vector<twPlacedStock>{});
    const auto nothing = MeasurementContours(none, Plane(6), Square(10, 10, 15, 0), 30, 0.1f);
    ASSERT_TRUE(nothing);
    EXPECT_TRUE(nothing->empty());
    EXPECT_EQ(MeasurementHeight(none, Plane(6), Square(10, 10, 15, 0)), 0.0f);
    // No constrain contour: the whole section.
    EXPECT_EQ(MeasurementContours(probe, Plane(6), {}, 30, 0.1f)->size(), 1u);
}

// A cylinder cut across comes back as arcs of its radius; below the largest radius lines only.
TEST(Measurement, RoundSectionAsArcs) {
    auto stock = twStock::Create(twStockCylinder{{0, 0, 0}, {0, 0, 1}, 12, 10}, Custom(0.1));
    const twMaterialProbe probe = ProbeOf(*stock);
    const auto result = MeasurementContours(probe, Plane(5), Square(0, 0, 20, 5), 30, 0.05f);
    ASSERT_EQ(result->size(), 1u);
    const auto* contour = dynamic_cast<const cadcam::tw3dContour<double>*>((*result)[0].Get());
    std::size_t arcs = 0;
    for (const auto& e : contour->GetElements())
        if (const auto* arc = dynamic_cast<const cadcam::tw3dArc<double>*>(e.Get())) {
            ++arcs;
            const auto& v = arc->GetStartVector();
            EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 12, 0.1);
        }
    EXPECT_GE(arcs, 1u);
    EXPECT_LE(contour->GetElementCount(), 40u);
    const auto small = MeasurementContours(probe, Plane(5), Square(0, 0, 20, 5), 5, 0.05f);
    const auto* smallContour = dynamic_cast<const cadcam::tw3dContour<double>*>((*small)[0].Get());
    for (const auto& e : smallContour->GetElements())
        if (const auto* arc = dynamic_cast<const cadcam::tw3dArc<double>*>(e.Get())) {
            const auto& v = arc->GetStartVector();
            EXPECT_LE(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 5 + 1e-9);
        }
}

// A plane without a direction and contours with points that are not numbers are refused, naming
// what is wrong.
TEST(Measurement, RefusesBadPlanesAndContours) {
    auto stock = Step(0.5);
    const twMaterialProbe probe = ProbeOf(*stock);
    auto code = [&](auto&& call) {
        try {
            call();
        } catch (const twAnalysisError& e) {
            return std::make_pair(e.GetErrorCode(), misc::ToUtf8(e.GetErrorMessage()));
        }
        return std::make_pair(0, std::string());
    };
    auto zero = code([&] {
        MeasurementContours(probe, Plane(5, {0, 0, 0}), Square(10, 10, 5, 5), 30, 0.1f);
    });
    EXPECT_EQ(zero.first, twAnalysisError::BadPlane);
    EXPECT_NE(zero.second.find("(0, 0, 0)"), std::string::npos);
    EXPECT_EQ(code([&] {
                  MeasurementHeight(probe, Plane(5, {0, 0, 0}), Square(10, 10, 5, 5));
              }).first,
              twAnalysisError::BadPlane);

    vnContourList bad = Square(10, 10, 5, 5);
    auto* contour = new cadcam::tw3dContour<double>;
    contour->AddGeometry(Geometry(new cadcam::tw3dLine<double>({0, 0, 5}, {std::nan(""), 1, 5})));
    bad.push_back(Geometry(contour));
    auto nan = code([&] { MeasurementContours(probe, Plane(5), bad, 30, 0.1f); });
    EXPECT_EQ(nan.first, twAnalysisError::BadContour);
    EXPECT_NE(nan.second.find("contour 2"), std::string::npos);
    EXPECT_NE(nan.second.find("element 1"), std::string::npos);
    EXPECT_EQ(code([&] { MeasurementHeight(probe, Plane(5), bad); }).first, twAnalysisError::BadContour);
    vnContourList empty{Geometry()};
    EXPECT_EQ(code([&] { MeasurementContours(probe, Plane(5), empty, 30, 0.1f); }).first,
              twAnalysisError::BadContour);
    EXPECT_EQ(code([&] { MeasurementContours(probe, Plane(5), {}, std::nanf(""), 0.1f); }).first,
              twAnalysisError::BadArgument);
}

// Fitting: a square stays four lines, a circle becomes arcs within the tolerance, both closed.
TEST(ContourFit, LinesAndArcsWithinTolerance) {
    std::vector<twPoint2> square;
    for (int k = 0; k < 10; ++k)
        square.push_back({double(k), 0});
    for (int k = 0; k < 10; ++k)
        square.push_back({10, double(k)});
    for (int k = 0; k < 10; ++k)
        square.push_back({10 - double(k), 10});
    for (int k = 0; k < 10; ++k)
        square.push_back({0, 10 - double(k)});
    const auto lines = FitLinesAndArcs(square, 0.01, 30);
    ASSERT_EQ(lines.size(), 4u);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        EXPECT_FALSE(lines[k].arc);
        EXPECT_EQ(lines[k].end, lines[(k + 1) % lines.size()].start);
    }
    std::vector<twPoint2> circle;
    for (int k = 0; k < 360; ++k)
        circle.push_back(
            {5 * std::cos(k * std::numbers::pi / 180), 5 * std::sin(k * std::numbers::pi / 180)});
    const auto arcs = FitLinesAndArcs(circle, 0.01, 30);
    ASSERT_GE(arcs.size(), 2u);
    for (const auto& e : arcs) {
        ASSERT_TRUE(e.arc);
        EXPECT_NEAR(e.radius, 5, 0.01);
        EXPECT_TRUE(e.counterClockwise);
    }
    EXPECT_EQ(arcs.back().end, arcs.front().start);
    EXPECT_EQ(FitLinesAndArcs(circle, 0.01, 4).front().arc, false); // radius above the largest allowed
    EXPECT_EQ(FitLinesAndArcs(circle, 0, 30).size(), 360u);         // no tolerance: every segment
}

} // namespace
