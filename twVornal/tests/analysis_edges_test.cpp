#include "stock_test_support.h"

#include "analysis/twEdgeLines.h"

#include "cadcam/tw3dGeometry.h"

#include <numbers>

namespace {

using namespace stocktest;

// The lines that lie in the plane z = height.
std::vector<twPolyline3> At(const std::vector<twPolyline3>& lines, double z) {
    std::vector<twPolyline3> out;
    for (const twPolyline3& line : lines)
        if (std::all_of(line.begin(), line.end(), [&](const twVec3& p) { return std::fabs(p.z - z) < 1e-4; }))
            out.push_back(line);
    return out;
}

bool Closed(const twPolyline3& line) {
    return line.size() > 2 && line.front() == line.back();
}

// A round pocket's rim at the top is one closed line within one cell of the circle, its floor edge
// another; the block keeps its twelve straight edges; nothing of the pocket's staircase walls shows
// as a line of its own.
TEST(EdgeLines, RoundPocketRimWithinOneCell) {
    const double cell = 0.25;
    auto stock = Block({0, 0, 0}, {40, 40, 10}, cell);
    const twCutter flat = EndMill(16, 30);
    stock->Cut(Line(flat, {20, 20, 20}, {20, 20, 4}));
    const std::vector<twPolyline3> lines = ExtractEdgeLines(*stock, {}, {});
    for (double z : {10.0, 4.0}) {
        const auto rims = At(lines, z);
        std::vector<const twPolyline3*> round;
        for (const twPolyline3& line : rims)
            if (Closed(line) && std::hypot(line[0].x - 20, line[0].y - 20) < 9)
                round.push_back(&line);
        ASSERT_EQ(round.size(), 1u) << "z " << z;
        double worst = 0;
        for (const twVec3& p : *round[0])
            worst = std::max(worst, std::fabs(std::hypot(p.x - 20, p.y - 20) - 8));
        EXPECT_LE(worst, cell) << "z " << z;
        EXPECT_GT(round[0]->size(), 40u);
    }
    // The block: four top edges, four bottom edges, four vertical ones, as straight lines.
    std::size_t straight = 0;
    for (const twPolyline3& line : lines) {
        const bool outer = std::all_of(line.begin(), line.end(), [](const twVec3& p) {
            return (p.x == 0 || p.x == 40) + (p.y == 0 || p.y == 40) + (p.z == 0 || p.z == 10) >= 2;
        });
        if (outer)
            for (std::size_t k = 0; k + 1 < line.size(); ++k)
                straight += Length(line[k + 1] - line[k]) > 9.99;
    }
    EXPECT_EQ(straight, 12u);
    // No short vertical pieces from the pocket's staircase.
    for (const twPolyline3& line : lines)
        for (std::size_t k = 0; k + 1 < line.size(); ++k) {
            const twVec3 d = line[k + 1] - line[k];
            if (d.x == 0 && d.y == 0) {
                EXPECT_GT(std::hypot(line[k].x - 20, line[k].y - 20), 9) << line[k].x << ", " << line[k].y;
            }
        }
}

// A square pocket keeps its sharp corners; the raw mode keeps every surface edge; the placement
// moves the lines into the world.
TEST(EdgeLines, SquarePocketCornersRawModeAndPlacement) {
    auto stock = Block({0, 0, 0}, {40, 40, 10}, 0.5);
    std::array<twRevolvedShape, twCutter::kPartCount> parts;
    parts[0] = twCutter::FlatShape(0.25, 0, 30); // a thin tool draws sharp corners
    const twCutter thin = twCutter::FromShapes(parts);
    for (double y = 10.25; y <= 29.75; y += 0.25)
        stock->Cut(Line(thin, {10.25, y, 5}, {29.75, y, 5}));
    // The rim: four straight lines between the corners (each corner also starts a vertical edge).
    std::size_t sides = 0;
    for (const twPolyline3& line : At(ExtractEdgeLines(*stock, {}, {}), 10)) {
        if (!(line[0].x > 5 && line[0].x < 35 && line[0].y > 5 && line[0].y < 35))
            continue;
        ++sides;
        ASSERT_EQ(line.size(), 2u);
        EXPECT_DOUBLE_EQ(Length(line[1] - line[0]), 20.0);
        for (const twVec3& p : line) {
            EXPECT_TRUE(p.x == 10 || p.x == 30);
            EXPECT_TRUE(p.y == 10 || p.y == 30);
        }
    }
    EXPECT_EQ(sides, 4u);
    twEdgeLineOptions raw;
    raw.tolerance = -1;
    std::size_t rawSegments = 0;
    for (const twPolyline3& line : At(ExtractEdgeLines(*stock, {}, raw), 10))
        rawSegments += line.size() - 1;
    EXPECT_GE(rawSegments, 4u * 40u + 4u * 80u); // one per cell along pocket and block rims
    twRigidTransform shift;
    shift.translation = {100, 0, -10};
    const auto moved = At(ExtractEdgeLines(*stock, shift, {}), 0);
    EXPECT_FALSE(moved.empty());
    for (const twPolyline3& line : moved)
        for (const twVec3& p : line)
            EXPECT_GE(p.x, 100.0);
}

// The contour list holds one contour of lines per polyline, end to end.
TEST(EdgeLines, ContourListOfLines) {
    const std::vector<twPolyline3> lines{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{5, 5, 5}, {6, 5, 5}}};
    const vnContourListPointer list = ToContourList(lines);
    ASSERT_EQ(list->size(), 2u);
    const auto* first = dynamic_cast<const cadcam::tw3dContour<double>*>((*list)[0].Get());
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->GetElementCount(), 2u);
    EXPECT_TRUE(first->IsContinuous(0));
    EXPECT_EQ(first->GetEndPoint(), (cadcam::twTPoint3d<double>{1, 1, 0}));
    EXPECT_TRUE(ToContourList({})->empty());
}

// Simplifying keeps the ends and every point that stands out by more than the tolerance.
TEST(EdgeLines, SimplifyWithinTolerance) {
    twPolyline3 arc;
    for (int k = 0; k <= 90; ++k) {
        const double a = k * std::numbers::pi / 180;
        arc.push_back({10 * std::cos(a), 10 * std::sin(a), 0});
    }
    for (double tolerance : {0.01, 0.1, 1.0}) {
        const twPolyline3 s = SimplifyPolyline(arc, tolerance);
        EXPECT_EQ(s.front(), arc.front());
        EXPECT_EQ(s.back(), arc.back());
        EXPECT_LT(s.size(), arc.size());
        for (const twVec3& p : arc) {
            double nearest = 1e9;
            for (std::size_t k = 0; k + 1 < s.size(); ++k) {
                const twVec3 d = s[k + 1] - s[k];
                const double t = std::clamp(Dot(p - s[k], d) / Dot(d, d), 0.0, 1.0);
                nearest = std::min(nearest, Length(p - (s[k] + d * t)));
            }
            EXPECT_LE(nearest, tolerance + 1e-12);
        }
    }
}

// A turned bar shows the rims of its end faces and its shoulder as closed circles; the lines come
// out the same whether the drawing's surface meshes are passed in or made anew.
TEST(EdgeLines, TurnedBarRimsAndSharedSurface) {
    twStockOptions options;
    options.turning = twTurningAxis{{0, 0, 0}, {0, 0, 1}};
    auto stock = twStock::Create(twStockCylinder{{0, 0, 0}, {0, 0, 1}, 10, 30}, Custom(0.2), options);
    const auto lines = ExtractEdgeLines(*stock, {}, {});
    std::size_t circles = 0;
    for (const twPolyline3& line : lines) {
        ASSERT_GE(line.size(), 2u);
        if (line.front() == line.back() && line.size() > 8) {
            ++circles;
            for (const twVec3& p : line)
                EXPECT_NEAR(std::hypot(p.x, p.y), 10, 0.2);
        }
    }
    EXPECT_EQ(circles, 2u);
    auto block = Block({0, 0, 0}, {40, 40, 10}, 0.5);
    block->Cut(Line(EndMill(10, 30), {10, 10, 20}, {30, 25, 4}));
    twSurfaceCache surface;
    surface.Update(*block);
    EXPECT_EQ(ExtractEdgeLines(*block, {}, {}, &surface), ExtractEdgeLines(*block, {}, {}));
}

} // namespace
