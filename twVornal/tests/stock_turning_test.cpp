#include "stock_test_support.h"

#include "cadcam/tw2dPolygonizer.h"
#include "cadcam/twInsertContours.h"

#include <numbers>

namespace {

using namespace stocktest;

// An insert given by its outline in the (x, z) plane of the tool, extruded a little along y.
twCutter Insert(const std::vector<cadcam::twTPoint2d<double>>& outline) {
    cadcam::twPlanarProfileSet<double> profiles;
    cadcam::tw2dPolyLine<double> polyline;
    for (const auto& p : outline)
        polyline.AddPoint(p);
    polyline.Close();
    profiles.profiles.push_back(polyline);
    const cadcam::tw3dPoint<double> extrusion{cadcam::twTPoint3d<double>{0, 0, 0.5}};
    cadcam::twPlanarProfileSet<double> holderProfiles;
    cadcam::tw2dPolyLine<double> holder;
    for (const auto& p : std::vector<cadcam::twTPoint2d<double>>{{2, 6}, {12, 6}, {12, 40}, {2, 40}})
        holder.AddPoint(p);
    holder.Close();
    holderProfiles.profiles.push_back(holder);
    const cadcam::twGenericExtrudedTool tool(
        cadcam::twCuttingPartDefinition<double>(
            cadcam::twExtrudedSolidDefinition<double>(profiles, extrusion, 1)),
        cadcam::twHolderDefinition<double>(
            cadcam::twExtrudedSolidDefinition<double>(holderProfiles, extrusion, 1)),
        1);
    return twCutter::FromTool(tool);
}

// A bar of radius 20 along z from 0 to 80, turned about z.
std::unique_ptr<twStock> Bar(double precision = 0.1) {
    twStockOptions options;
    options.turning = twTurningAxis{{0, 0, 0}, {0, 0, 1}};
    return twStock::Create(twStockCylinder{{0, 0, 0}, {0, 0, 1}, 20, 80}, Custom(precision), options);
}

twCutRequest Turn(const twCutter& insert, double x0, double z0, double x1, double z1) {
    return Line(insert, {x0, 0, z0}, {x1, 0, z1});
}

// An insert whose corner is the control point reaches exactly where it is sent: a facing cut ends
// the bar at its plane, a profile pass leaves its diameter and its shoulder, a taper its cone.
TEST(Turning, FacingAndProfileGiveTheProgramsDiametersAndShoulders) {
    const twCutter square = Insert({{0, 0}, {30, 0}, {30, 4}, {0, 4}});
    auto bar = Bar();
    EXPECT_EQ(bar->Kind(), twStockKind::Revolved);
    EXPECT_NEAR(bar->MaterialVolume(), std::numbers::pi * 400 * 80, 1e-6 * std::numbers::pi * 400 * 80);
    bar->Cut(Turn(square, 25, 78, -1, 78)); // facing to z = 78
    bar->Cut(Turn(square, 25, 85, 15, 85));
    bar->Cut(Turn(square, 15, 85, 15, 50)); // diameter 30 down to the shoulder at z = 50
    bar->Cut(Turn(square, 15, 50, 25, 50));
    bar->Cut(Turn(square, 25, 40, 18, 40));
    bar->Cut(Turn(square, 18, 40, 12, 46)); // a cone from radius 18 at z = 40 to 12 at z = 46
    const twGridInfo& g = bar->Grid();
    std::vector<twInterval> slice;
    for (std::int32_t i = 0; i < g.nx; ++i) {
        const double z = g.CentreX(i);
        bar->ColumnIntervals(i, 0, slice);
        if (z > 78) {
            EXPECT_TRUE(slice.empty()) << z;
            continue;
        }
        ASSERT_EQ(slice.size(), 1u) << z;
        EXPECT_EQ(slice[0].lo, 0.0f);
        double radius = 20;
        if (z > 50)
            radius = 15;
        else if (z > 46)
            radius = 12; // the insert's side at the cone's end
        else if (z > 40)
            radius = 18 - (z - 40);
        EXPECT_NEAR(slice[0].hi, radius, 2e-6 * radius) << z;
    }
}

} // namespace

namespace {

// A diamond insert with a nose radius: the profile pass leaves the radius its nose reaches, and the
// shoulder the nose's round leaves behind.
TEST(Turning, DiamondNoseLeavesItsRadius) {
    const double nose = 0.8;
    const cadcam::tw2dClosedContour<double> contour = cadcam::MakeDiamondToolContour(
        nose, 12.7, measures::twAngleDegree<double>(55), measures::twAngleDegree<double>(0), 0, 0);
    cadcam::tw2dPolyLine<double> polyline;
    cadcam::Polygonize(contour, polyline, 1e-4);
    std::vector<cadcam::twTPoint2d<double>> outline(polyline.GetPoints().begin(), polyline.GetPoints().end());
    outline.pop_back();
    const twCutter diamond = Insert(outline);
    auto bar = Bar(0.05);
    bar->Cut(Turn(diamond, 25, 85, 15, 85));
    bar->Cut(Turn(diamond, 15, 85, 15, 40));
    // Mounted, the nose arc runs from 145 to 270 degrees about the control point: it reaches one nose
    // radius towards the axis and one below.
    const double reach = 15 - nose;
    const twGridInfo& g = bar->Grid();
    std::vector<twInterval> slice;
    for (std::int32_t i = 0; i < g.nx; ++i) {
        const double z = g.CentreX(i);
        bar->ColumnIntervals(i, 0, slice);
        ASSERT_EQ(slice.size(), 1u) << z;
        if (z > 40 + 2 && z < 80) {
            EXPECT_NEAR(slice[0].hi, reach, 2e-4) << z;
        } else if (z < 40 - nose) {
            EXPECT_EQ(slice[0].hi, 20.0f) << z;
        }
    }
}

// A mill reaching a turning stock turns it into a dexel field first and says so.
TEST(Turning, MillingATurnedStockConvertsItOnce) {
    const twCutter square = Insert({{0, 0}, {30, 0}, {30, 4}, {0, 4}});
    auto bar = Bar(0.5);
    bar->Cut(Turn(square, 25, 85, 15, 85));
    bar->Cut(Turn(square, 15, 85, 15, 50));
    const double turned = bar->MaterialVolume();
    const twCutter flat = EndMill(6, 30);
    const twCutReport first = bar->Cut(Line(flat, {0, 30, 70}, {0, 30, 70}));
    EXPECT_TRUE(first.convertedToDexel);
    EXPECT_EQ(bar->Kind(), twStockKind::MultiDexel);
    EXPECT_NEAR(bar->MaterialVolume(), turned, 0.01 * turned);
    const twCutReport second = bar->Cut(Line(flat, {-30, 0, 75}, {30, 0, 75}));
    EXPECT_FALSE(second.convertedToDexel);
    EXPECT_TRUE(second.changed);
    // A turning tool cannot follow onto the dexel field.
    EXPECT_THROW(bar->Cut(Turn(square, 25, 60, 10, 60)), twStockError);
    // Nor can a mill's turning stock take a turning tool... the other way round: a dexel block.
    auto block = Block({0, 0, 0}, {10, 10, 10}, 0.5);
    EXPECT_THROW(block->Cut(Turn(square, 25, 60, 10, 60)), twStockError);
}

// The holder under the check mode reports when it meets the bar; the insert still cuts.
TEST(Turning, HolderMeetingTheBarIsACollision) {
    const twCutter square = Insert({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    auto bar = Bar(0.2);
    twCutRequest deep = Turn(square, 25, 30, 15, 30);
    deep.modes.holder = twCollisionMode::Check;
    // The holder spans 2..12 across and 6..40 along the tool: at x = 15 it reaches radius 17..27.
    const twCutReport report = deep.cutter ? bar->Cut(deep) : twCutReport{};
    EXPECT_EQ(report.collisionParts, kCollisionHolder);
    EXPECT_TRUE(report.changed);
    twCutRequest shallow = Turn(square, 30, 30, 25, 30);
    shallow.modes.holder = twCollisionMode::Check;
    EXPECT_EQ(bar->Cut(shallow).collisionParts, 0u);
}

} // namespace
