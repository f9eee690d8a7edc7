#include "stock_test_support.h"

#include <algorithm>
#include <numbers>
#include <random>

namespace {

using namespace stocktest;

// The lowest point of a ball of radius r whose tip runs from a to b, on the vertical line at
// (x, y): the minimum over the move of the sphere's bottom there, or NaN where it never reaches.
double BallFloor(const twVec3& a, const twVec3& b, double r, double x, double y) {
    auto distance2 = [&](double t) {
        const double px = a.x + (b.x - a.x) * t - x;
        const double py = a.y + (b.y - a.y) * t - y;
        return px * px + py * py;
    };
    // The parameters where the column lies under the ball: distance2(t) <= r^2, a quadratic.
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double A = dx * dx + dy * dy;
    const double B = 2 * ((a.x - x) * dx + (a.y - y) * dy);
    const double C = (a.x - x) * (a.x - x) + (a.y - y) * (a.y - y) - r * r;
    double t0 = 0;
    double t1 = 1;
    if (A > 0) {
        const double disc = B * B - 4 * A * C;
        if (disc < 0)
            return std::nan("");
        t0 = std::max(0.0, (-B - std::sqrt(disc)) / (2 * A));
        t1 = std::min(1.0, (-B + std::sqrt(disc)) / (2 * A));
        if (t0 > t1)
            return std::nan("");
    } else if (C > 0) {
        return std::nan("");
    }
    return MinimizeConvex(
        [&](double t) { return a.z + (b.z - a.z) * t + r - std::sqrt(std::max(r * r - distance2(t), 0.0)); },
        t0, t1);
}

struct BallCase {
    const char* name;
    twVec3 from;
    twVec3 to;
};

class BallFloorTest : public ::testing::TestWithParam<BallCase> {};

// The floor a ball leaves at every column centre is the analytic one, rounded to float.
TEST_P(BallFloorTest, FloorAtEveryColumnCentreIsAnalytic) {
    const BallCase& c = GetParam();
    const double radius = 3;
    const twCutter ball = BallMill(2 * radius, 20);
    for (twDataModel model : {twDataModel::ThreeAxis, twDataModel::FiveAxis}) {
        auto stock = Block({0, 0, 0}, {40, 20, 20}, 0.1, model);
        // A plunge from above, then the move under test.
        stock->Cut(Line(ball, {c.from.x, c.from.y, 30}, c.from));
        stock->Cut(Line(ball, c.from, c.to));
        const twGridInfo& g = stock->Grid();
        int checked = 0;
        for (std::int32_t j = 0; j < g.ny; ++j)
            for (std::int32_t i = 0; i < g.nx; ++i) {
                const double x = g.CentreX(i);
                const double y = g.CentreY(j);
                double floor = BallFloor(c.from, c.to, radius, x, y);
                const double plunge = BallFloor({c.from.x, c.from.y, 30}, c.from, radius, x, y);
                if (std::isnan(floor) || plunge < floor)
                    floor = plunge;
                if (std::isnan(floor) || floor >= 20)
                    continue;
                ++checked;
                ASSERT_NEAR(Top(*stock, i, j), floor, Ulp(floor)) << c.name << " at " << x << ", " << y;
            }
        EXPECT_GT(checked, 1000);
    }
}

INSTANTIATE_TEST_SUITE_P(Moves, BallFloorTest,
                         ::testing::Values(BallCase{"drag", {10, 10, 15}, {30, 10, 15}},
                                           BallCase{"ramp down", {10, 10, 17}, {30, 8, 12}},
                                           BallCase{"ramp up", {30, 12, 12}, {10, 9, 18.5}},
                                           BallCase{"diagonal", {8, 4, 16}, {33, 16, 16}},
                                           BallCase{"steep", {20, 10, 19}, {20.3, 10.2, 11}}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// A 10 mm end mill around a square leaves a floor exactly at its tip height wherever a column centre
// lies within its radius of the path, and nothing anywhere else.
TEST(FlatPocket, FloorExactAndWallsAtTheToolRadius) {
    const twCutter mill = EndMill(10, 25);
    auto stock = Block({0, 0, 0}, {50, 50, 20}, 0.25);
    const std::vector<twVec3> path{{15, 15, 12}, {35, 15, 12}, {35, 35, 12}, {15, 35, 12}, {15, 15, 12}};
    stock->Cut(Line(mill, {15, 15, 30}, path[0]));
    for (std::size_t k = 0; k + 1 < path.size(); ++k)
        stock->Cut(Line(mill, path[k], path[k + 1]));
    auto distanceToPath = [&](double x, double y) {
        double best = 1e9;
        for (std::size_t k = 0; k + 1 < path.size(); ++k) {
            const double dx = path[k + 1].x - path[k].x;
            const double dy = path[k + 1].y - path[k].y;
            const double t =
                std::clamp(((x - path[k].x) * dx + (y - path[k].y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            best = std::min(best, std::hypot(x - path[k].x - t * dx, y - path[k].y - t * dy));
        }
        return best;
    };
    const twGridInfo& g = stock->Grid();
    for (std::int32_t j = 0; j < g.ny; ++j)
        for (std::int32_t i = 0; i < g.nx; ++i) {
            const double d = distanceToPath(g.CentreX(i), g.CentreY(j));
            if (std::fabs(d - 5) < 1e-9)
                continue;
            ASSERT_EQ(Top(*stock, i, j), d < 5 ? 12.0 : 20.0) << i << ", " << j;
        }
    // The island in the middle stands; the pocket's volume is the swept area times the depth.
    EXPECT_EQ(Top(*stock, 100, 100), 20.0);
}

// A bull-nose mill dragged through a block: the groove's floor is flat under the flat part of the
// tip and follows the torus beyond it.
TEST(BullGroove, CrossSectionFollowsTheCorner) {
    const double radius = 5;
    const double corner = 2;
    const twCutter bull = BullMill(2 * radius, corner, 20);
    for (double drop : {0.0, -2.0}) {
        auto stock = Block({0, 0, 0}, {40, 20, 20}, 0.1);
        stock->Cut(Line(bull, {5, 10, 30}, {5, 10, 15}));
        stock->Cut(Line(bull, {5, 10, 15}, {35, 10, 15 + drop}));
        const twGridInfo& g = stock->Grid();
        for (std::int32_t j = 0; j < g.ny; ++j) {
            const double e = std::fabs(g.CentreY(j) - 10);
            if (e >= radius)
                continue;
            // Far from both ends the line's section: on a slope the lowest point of the swept
            // torus is found by minimising over the move, on the level by the offset alone.
            const double x = 20;
            const std::int32_t i = std::int32_t((x - g.originX) / g.spacing);
            const double cx = g.CentreX(i);
            auto low = [&](double t) {
                const double px = 5 + 30 * t;
                const double d = std::hypot(cx - px, e);
                if (d > radius)
                    return 1e9;
                const double lift =
                    d <= radius - corner
                        ? 0.0
                        : corner - std::sqrt(corner * corner - (d - radius + corner) * (d - radius + corner));
                return 15 + drop * t + lift;
            };
            const double reach = std::sqrt(radius * radius - e * e);
            const double t0 = std::max(0.0, (cx - 5 - reach) / 30);
            const double t1 = std::min(1.0, (cx - 5 + reach) / 30);
            const double expected = MinimizeConvex(low, t0, t1);
            ASSERT_NEAR(Top(*stock, i, j), expected, 2 * Ulp(expected)) << "drop " << drop << " offset " << e;
        }
    }
}

// Cutting is a union: the same moves in any order give the same stock, bit for bit.
TEST(CutUnion, ShuffledMovesGiveTheIdenticalStock) {
    const twCutter ball = BallMill(6, 20);
    const twCutter flat = EndMill(4, 20);
    const twCutter bull = BullMill(8, 1.5, 20);
    std::vector<twCutRequest> moves;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(-2, 42);
    std::uniform_real_distribution<double> y(-2, 32);
    std::uniform_real_distribution<double> z(8, 22);
    const twCutter* cutters[] = {&ball, &flat, &bull};
    for (int k = 0; k < 60; ++k)
        moves.push_back(
            Line(*cutters[k % 3], {x(random), y(random), z(random)}, {x(random), y(random), z(random)}));
    for (twDataModel model : {twDataModel::ThreeAxis, twDataModel::FiveAxis}) {
        auto first = Block({0, 0, 0}, {40, 30, 20}, 0.2, model);
        for (const auto& m : moves)
            first->Cut(m);
        for (int round = 0; round < 3; ++round) {
            std::shuffle(moves.begin(), moves.end(), random);
            auto other = Block({0, 0, 0}, {40, 30, 20}, 0.2, model);
            for (const auto& m : moves)
                other->Cut(m);
            ASSERT_TRUE(Dump(*first) == Dump(*other)) << "round " << round;
        }
    }
}

} // namespace

namespace {

// A ball mill ramping down a helix: the floor at every column centre is the lowest point of the
// swept sphere, found here by minimising over the angle. Chords stay within a tenth of a cell of the
// helix, so where the sphere's slope is at most 1 the floor is within a tenth of a cell too.
TEST(HelixRamp, FloorFollowsTheSweptSphere) {
    const double radius = 2;
    const twCutter ball = BallMill(2 * radius, 20);
    const twVec3 centre{20, 20, 0};
    const double helixRadius = 8;
    const double sweep = 3 * std::numbers::pi;
    const double drop = -4.5;
    const double top = 16;
    auto stock = Block({0, 0, 0}, {40, 40, 20}, 0.1);
    twCutRequest ramp;
    ramp.cutter = &ball;
    ramp.path = twToolPath::Arc(At(centre.x + helixRadius, centre.y, top), {}, {centre.x, centre.y, top},
                                {0, 0, 1}, sweep, 0, drop);
    stock->Cut(ramp);
    EXPECT_NEAR(Length(ramp.path.PositionAt(1) - twVec3{centre.x - helixRadius, centre.y, top + drop}), 0,
                1e-9);
    auto floor = [&](double x, double y) {
        auto low = [&](double phi) {
            const double px = centre.x + helixRadius * std::cos(phi);
            const double py = centre.y + helixRadius * std::sin(phi);
            const double d2 = (x - px) * (x - px) + (y - py) * (y - py);
            return d2 > radius * radius ? 1e9
                                        : top + drop * phi / sweep + radius - std::sqrt(radius * radius - d2);
        };
        // Coarse scan for the best bracket, then a fine search inside it.
        double best = 1e9;
        double at = 0;
        const int n = 1000;
        for (int k = 0; k <= n; ++k)
            if (low(sweep * k / n) < best) {
                best = low(sweep * k / n);
                at = sweep * k / n;
            }
        if (best >= 1e9)
            return best;
        return MinimizeConvex(low, std::max(0.0, at - sweep / n), std::min(sweep, at + sweep / n));
    };
    const twGridInfo& g = stock->Grid();
    int checked = 0;
    for (std::int32_t j = 0; j < g.ny; j += 4)
        for (std::int32_t i = 0; i < g.nx; i += 4) {
            const double expected = floor(g.CentreX(i), g.CentreY(j));
            // The sphere's slope is at most 1 within r / sqrt 2 of its centre: where the floor lies
            // at least r (1 - 1 / sqrt 2) below the centre.
            const double distance =
                std::fabs(std::hypot(g.CentreX(i) - centre.x, g.CentreY(j) - centre.y) - helixRadius);
            if (expected >= 20 || distance > radius / std::sqrt(2.0))
                continue;
            ++checked;
            ASSERT_NEAR(Top(*stock, i, j), expected, 0.1 * stock->Resolution())
                << g.CentreX(i) << ", " << g.CentreY(j);
        }
    EXPECT_GT(checked, 300);
}

// Cutting an arc in pieces gives the stock the whole arc gives: the chords belong to the move.
TEST(HelixRamp, PiecesOfAnArcEqualTheWholeArc) {
    const twCutter bull = BullMill(5, 1, 20);
    twCutRequest arc;
    arc.cutter = &bull;
    arc.path = twToolPath::ArcThrough(At(30, 20, 12), At(20, 30, 10), {20, 20, 0}, {0, 0, 1});
    EXPECT_NEAR(arc.path.Sweep(), std::numbers::pi / 2, 1e-12);
    auto once = Block({0, 0, 0}, {40, 40, 20}, 0.1);
    auto pieces = Block({0, 0, 0}, {40, 40, 20}, 0.1);
    once->Cut(arc);
    double f = 0;
    for (double next : {0.21, 0.5, 0.77, 1.0}) {
        twCutRequest part = arc;
        part.from = f;
        part.to = next;
        pieces->Cut(part);
        f = next;
    }
    EXPECT_TRUE(Dump(*once) == Dump(*pieces));
}

} // namespace

namespace {

// The lowest height of a tool's profile at a radius, as the test knows the tool.
using LowProfile = std::function<double(double)>;

struct ProfileCase {
    const char* name;
    std::function<twCutter()> make;
    double radius;
    LowProfile low;
};

cadcam::tw2dContour<double> Lines(const std::vector<cadcam::twTPoint2d<double>>& points) {
    cadcam::tw2dContour<double> contour;
    for (std::size_t k = 1; k < points.size(); ++k)
        contour.AddGeometry(misc::twAutoPointer<cadcam::tw2dGeometry<double>>(
            new cadcam::tw2dLine<double>(points[k - 1], points[k])));
    return contour;
}

std::vector<ProfileCase> ProfileCases() {
    std::vector<ProfileCase> cases;
    // The form tool of the examples: flat to radius 5, a chamfer out to 8 over 5 mm, then straight.
    cases.push_back(
        {"generic chamfer tool",
         [] {
             cadcam::twToolShaft::PartList parts;
             parts.emplace_back(
                 new cadcam::twCuttingPartDefinition<double>(cadcam::twRevolvedSolidDefinition<double>(
                     Lines({{0, 0}, {5, 0}, {8, 5}, {8, 15}, {0, 15}}), 1)));
             parts.emplace_back(new cadcam::twNonCuttingPartDefinition<double>(
                 cadcam::twRevolvedSolidDefinition<double>(Lines({{0, 0}, {4, 0}, {4, 25}, {0, 25}}), 1)));
             return twCutter::FromTool(cadcam::twGenericRevolvedTool(Holder(), Arbor(), parts, 1));
         },
         8, [](double d) { return d <= 5 ? 0.0 : (d - 5) * 5.0 / 3.0; }});
    // A taper mill widening upwards by 10 degrees with a 1 mm corner.
    cases.push_back(
        {"taper mill",
         [] { return twCutter::FromTool(cadcam::twTaperMill(6, Holder(), 20, 15, Arbor(), 1, 10, 1, 1)); },
         3 + 14 * std::tan(10 * std::numbers::pi / 180) + 0.0,
         [](double d) {
             const double a = 10 * std::numbers::pi / 180;
             const double c = 3 - 1 + std::cos(a);
             const double h = 1 - std::sin(a);
             if (d <= 2)
                 return 0.0;
             if (d <= c)
                 return 1 - std::sqrt(1 - (d - 2) * (d - 2));
             return h + (d - c) / std::tan(a);
         }});
    return cases;
}

class ProfileTool : public ::testing::TestWithParam<std::size_t> {};

// Free profiles and tapers along level and sloped lines: the floor at each column centre is the
// lowest the profile reaches over the move.
TEST_P(ProfileTool, FloorFollowsTheProfile) {
    const ProfileCase c = ProfileCases()[GetParam()];
    const twCutter tool = c.make();
    for (const auto& [a, b] :
         {std::pair{twVec3{8, 15, 10}, twVec3{32, 15, 10}}, {twVec3{8, 14, 12}, twVec3{32, 17, 8}}}) {
        auto stock = Block({0, 0, 0}, {40, 30, 20}, 0.1);
        stock->Cut(Line(tool, {a.x, a.y, 30}, a));
        stock->Cut(Line(tool, a, b));
        const twGridInfo& g = stock->Grid();
        const double x = 20;
        const std::int32_t i = std::int32_t((x - g.originX) / g.spacing);
        for (std::int32_t j = 0; j < g.ny; ++j) {
            const double cx = g.CentreX(i);
            const double cy = g.CentreY(j);
            auto low = [&, &a = a, &b = b](double t) {
                const double px = a.x + (b.x - a.x) * t;
                const double py = a.y + (b.y - a.y) * t;
                const double d = std::hypot(cx - px, cy - py);
                return d > c.radius ? 1e9 : a.z + (b.z - a.z) * t + c.low(d);
            };
            // The parameters where the column is under the tool, then the lowest point there.
            double t0 = 1;
            double t1 = 0;
            for (int k = 0; k <= 2000; ++k)
                if (low(k / 2000.0) < 1e9) {
                    t0 = std::min(t0, k / 2000.0);
                    t1 = std::max(t1, k / 2000.0);
                }
            if (t0 > t1)
                continue;
            const double expected = MinimizeConvex(low, std::max(0.0, t0 - 5e-4), std::min(1.0, t1 + 5e-4));
            if (expected >= 20)
                continue;
            ASSERT_NEAR(Top(*stock, i, j), expected, 1e-5) << c.name << " at y " << cy;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, ProfileTool, ::testing::Range<std::size_t>(0, 2));

} // namespace
