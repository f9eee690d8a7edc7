/*
 * Checks that stock creation, moves and tool construction refuse bad input with the matching
 * twStockError code instead of building or cutting. CodeOf runs each attempt and turns its outcome
 * into a number, so every test compares codes: the error's own code, -1 when nothing was thrown,
 * -2 for any other exception. Grid checks also read the error text for the word precision, a size
 * in MB and the column counts. One test confirms that whole spacings give exact column counts with
 * no empty edge column. Refused moves are shown to leave every column as it was.
 */
#include "stock_test_support.h"

#include "misc/twException.h"

#include <limits>
#include <string>

namespace {

using namespace stocktest;

// Non-finite inputs fed below to precisions, coordinates, lengths and move parameters.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Runs f and reports how it ended. The message is written only when a twStockError is caught and a
// pointer is given, so a reused string keeps its earlier text if the call did not throw.
int CodeOf(const std::function<void()>& f, std::string* message = nullptr) {
    try {
        f();
    } catch (const twStockError& e) {
        if (message)
            *message = misc::ToUtf8(e.GetErrorMessage());
        return e.GetErrorCode();
    } catch (...) {
        // -2 keeps an exception of any other type apart from both a stock error code and success.
        return -2;
    }
    // -1 means f returned normally, which tests use to assert that a build was accepted.
    return -1;
}

struct PrecisionCase {
    double precision;
};

// Parameterised over the precision alone; the block is fixed at 10 mm a side, so only the
// precision can be at fault.
class BadPrecision : public ::testing::TestWithParam<double> {};

TEST_P(BadPrecision, IsRefused) {
    std::string message;
    EXPECT_EQ(CodeOf(
                  [&] {
                      Block({0, 0, 0}, {10, 10, 10}, GetParam());
                  },
                  &message),
              twStockError::BadPrecision);
    // The text must name the precision, not just carry the right code.
    EXPECT_NE(message.find("precision"), std::string::npos) << message;
}

// NaN, zero, a negative spacing and both infinities: none is a finite positive spacing.
INSTANTIATE_TEST_SUITE_P(Values, BadPrecision, ::testing::Values(kNaN, 0.0, -0.5, kInf, -kInf));

// A grid beyond the memory limit is refused up front with the size it would need; a grid of a
// trillion columns would take hours to allocate, so a prompt answer shows nothing was allocated.
TEST(GridSize, TooLargeIsRefusedBeforeAllocatingWithTheNeededSize) {
    std::string message;
    EXPECT_EQ(CodeOf(
                  [&] {
                      // 1000 mm at 0.001 mm makes 1e6 columns a side, so the message must show
                      // 1e+06 x 1e+06 and a size in MB.
                      Block({0, 0, 0}, {1000, 1000, 10}, 1e-3);
                  },
                  &message),
              twStockError::GridTooLarge);
    EXPECT_NE(message.find("MB"), std::string::npos) << message;
    EXPECT_NE(message.find("1e+06 x 1e+06"), std::string::npos) << message;

    // A trillion columns a side need at least a byte each: the figure is named, not wrapped round.
    EXPECT_EQ(CodeOf(
                  [&] {
                      // 1000 mm at 1e-9 mm is 1e12 columns a side, 1e24 columns in all.
                      Block({0, 0, 0}, {1000, 1000, 10}, 1e-9);
                  },
                  &message),
              twStockError::GridTooLarge);
    const std::size_t need = message.find("would need ");
    ASSERT_NE(need, std::string::npos) << message;
    // The figure follows "would need " (11 characters); at one byte a column, 1e24 bytes is 1e24 /
    // 1048576 MB, so a smaller number means the count wrapped.
    EXPECT_GT(std::stod(message.substr(need + 11)), 1e24 / 1048576.0) << message;

    twStockOptions options;
    // A 1 MiB limit cannot hold the 1000 x 1000 grid that 100 mm at 0.1 mm gives; the 1 GiB limit
    // set next must accept the same grid, -1 meaning Create returned.
    options.memoryLimit = 1 << 20;
    EXPECT_EQ(CodeOf([&] {
                  twStock::Create(twStockBox{{0, 0, 0}, {100, 100, 10}}, Custom(0.1), options);
              }),
              twStockError::GridTooLarge);
    options.memoryLimit = 1 << 30;
    EXPECT_EQ(CodeOf([&] {
                  twStock::Create(twStockBox{{0, 0, 0}, {100, 100, 10}}, Custom(0.1), options);
              }),
              -1);
}

// A side that is a whole number of spacings but for rounding gets exactly that many columns, and no
// side gets a column whose centre lies beyond it: that row or column would stay without material.
TEST(GridSize, WholeSpacingsGiveThatManyColumnsAndNoEmptyOne) {
    twStockSettings medium;
    medium.accuracy = twAccuracy::Medium;
    twStockSettings moved = medium;
    // The test expects the same 500 x 500 from the translated stock as from the plain one.
    moved.transform.translation = {0.3, -7.1, 2};
    struct Case {
        const char* what;
        twStockBox box;
        twStockSettings settings;
        std::int32_t nx, ny;
    };
    // Worked cases: 7 mm over the float 0.7 is not exactly 10 spacings yet must give 10; 100.1 /
    // 0.2 is 500.5, and a 501st column would centre at 100.1, on the edge, so 500; 100.15 / 0.2 is
    // 500.75, its 501st centre 100.1 lies inside, so 501.
    const Case cases[] = {
        {"100 mm at Medium (0.2 mm)", {{0, 0, 0}, {100, 100, 30}}, medium, 500, 500},
        {"the same moved by the transform", {{0, 0, 0}, {100, 100, 30}}, moved, 500, 500},
        {"a float precision of 0.7 on 7 mm", {{0, 0, 0}, {7, 3.5, 2}}, Custom(double(0.7f)), 10, 5},
        {"a float precision of 0.1 on 80 mm", {{0, 0, 0}, {80, 40, 20}}, Custom(double(0.1f)), 800, 400},
        {"a side half a spacing longer", {{0, 0, 0}, {100.1, 50, 30}}, Custom(0.2), 500, 250},
        {"a side more than half a spacing longer", {{0, 0, 0}, {100.15, 50.25, 30}}, Custom(0.2), 501, 251},
    };
    for (const Case& c : cases) {
        const auto stock = twStock::Create(c.box, c.settings);
        EXPECT_EQ(stock->Grid().nx, c.nx) << c.what;
        EXPECT_EQ(stock->Grid().ny, c.ny) << c.what;
        std::vector<twInterval> column;
        // Only the four corner columns are checked: a column past the material would show up there
        // as an empty one.
        for (std::int32_t i : {0, c.nx - 1})
            for (std::int32_t j : {0, c.ny - 1}) {
                stock->ColumnIntervals(i, j, column);
                EXPECT_EQ(column.size(), 1u) << c.what << ": column " << i << ", " << j;
            }
    }
    // The slices of a turned stock likewise.
    twStockOptions turning;
    turning.turning = twTurningAxis{{0, 0, 0}, {0, 0, 1}};
    const auto bar =
        twStock::Create(twStockCylinder{{0, 0, 0}, {0, 0, 1}, 10, 7}, Custom(double(0.7f)), turning);
    // The bar is 7 long at the float 0.7 spacing along its axis, so it must get 10 slices, not 9
    // or 11.
    EXPECT_EQ(bar->Grid().nx, 10);
}

TEST(Geometry, WithoutExtentIsRefused) {
    const twStockSettings settings = Custom(1);
    // Each build lacks a usable extent: a zero or NaN side, a box whose hi lies below its lo, a
    // zero radius, a zero axis, an infinite length, or no mesh.
    const std::vector<std::function<void()>> builds{
        [&] {
            twStock::Create(twStockBox{{0, 0, 0}, {10, 0, 10}}, settings);
        },
        [&] {
            twStock::Create(twStockBox{{0, 0, 0}, {10, kNaN, 10}}, settings);
        },
        [&] {
            twStock::Create(twStockBox{{3e38, 3e38, 3e38}, {-3e38, -3e38, -3e38}}, settings);
        },
        [&] {
            twStock::Create(twStockCylinder{{0, 0, 0}, {0, 0, 1}, 0, 10}, settings);
        },
        [&] {
            twStock::Create(twStockCylinder{{0, 0, 0}, {0, 0, 0}, 5, 10}, settings);
        },
        [&] {
            twStock::Create(twStockCylinder{{0, 0, 0}, {0, 0, 1}, 5, kInf}, settings);
        },
        [&] { twStock::Create(twStockMesh{nullptr}, settings); },
    };
    // k in the failure text names which build was accepted or gave another code.
    for (std::size_t k = 0; k < builds.size(); ++k)
        EXPECT_EQ(CodeOf(builds[k]), twStockError::BadGeometry) << k;
}

// Malformed moves are refused before anything is cut: the stock stays as it was.
TEST(Moves, MalformedAreRefusedAndChangeNothing) {
    const twCutter ball = BallMill(6, 20);
    // A real cut first gives the stock uneven columns, so the comparison after the refused moves
    // can tell a change.
    auto stock = Block({0, 0, 0}, {40, 40, 20}, 0.5);
    stock->Cut(Line(ball, {10, 10, 30}, {30, 30, 15}));
    const Columns before = Dump(*stock);
    twCutRequest noTool = Line(ball, {0, 0, 0}, {10, 10, 10});
    noTool.cutter = nullptr;
    // from 0.6 and to 0.4: the range runs backwards.
    twCutRequest backwards = Line(ball, {0, 0, 0}, {10, 10, 10}, 0.6, 0.4);
    twCutRequest zeroRotation = Line(ball, {20, 20, 10}, {10, 10, 10});
    // An all-zero orientation where a rotation is expected.
    zeroRotation.path = twToolPath::Line({{20, 20, 10}, {0, 0, 0, 0}}, {{10, 10, 10}, {}});
    twCutRequest noAxis;
    noAxis.cutter = &ball;
    // The arc's axis is the zero vector.
    noAxis.path = twToolPath::Arc(At(20, 20, 10), {}, {10, 20, 10}, {0, 0, 0}, 1, 0, 0);
    twCutRequest onAxis;
    onAxis.cutter = &ball;
    // With (20, 20, 5) and axis z, the start (20, 20, 10) lies on the axis itself.
    onAxis.path = twToolPath::Arc(At(20, 20, 10), {}, {20, 20, 5}, {0, 0, 1}, 1, 0, 0);
    twCutRequest endlessArc;
    endlessArc.cutter = &ball;
    // An infinite value where the other arcs pass 1.
    endlessArc.path = twToolPath::Arc(At(20, 20, 10), {}, {10, 20, 10}, {0, 0, 1}, kInf, 0, 0);
    // NaN and infinite ends, an end 1e9 away, a from below 0 and a NaN to.
    const std::vector<twCutRequest> bad{Line(ball, {kNaN, 0, 0}, {10, 10, 10}),
                                        Line(ball, {0, 0, 0}, {10, kInf, 10}),
                                        Line(ball, {0, 0, 0}, {10, 10, 1e9}),
                                        Line(ball, {0, 0, 0}, {10, 10, 10}, -0.1, 1),
                                        Line(ball, {0, 0, 0}, {10, 10, 10}, 0, kNaN),
                                        backwards,
                                        noTool,
                                        zeroRotation,
                                        noAxis,
                                        onAxis,
                                        endlessArc};
    for (std::size_t k = 0; k < bad.size(); ++k) {
        // Validate and Cut must agree: both refuse each move with BadMove.
        EXPECT_EQ(CodeOf([&] { stock->Validate(bad[k]); }), twStockError::BadMove) << k;
        EXPECT_EQ(CodeOf([&] { stock->Cut(bad[k]); }), twStockError::BadMove) << k;
    }
    // Columns compares every interval, so any partial cut made before the refusal fails here.
    EXPECT_TRUE(Dump(*stock) == before);
}

// Tools that cannot cut are refused when the cutter is made.
TEST(Tools, WithoutSizeAreRefused) {
    // A zero or NaN wire diameter.
    EXPECT_EQ(CodeOf([] { twCutter::Wire(0, 10); }), twStockError::BadTool);
    EXPECT_EQ(CodeOf([] { twCutter::Wire(kNaN, 10); }), twStockError::BadTool);
    // No shapes at all, then a single part whose profile runs along x = 0 and so sweeps no volume.
    EXPECT_EQ(CodeOf([] { twCutter::FromShapes({}); }), twStockError::BadTool);
    std::array<twRevolvedShape, twCutter::kPartCount> parts;
    parts[0] = twCutter::ProfileShape({{0, 0}, {0, 5}}, 0);
    EXPECT_EQ(CodeOf([&] { twCutter::FromShapes(parts); }), twStockError::BadTool);
    // A generic tool whose cutting profile lies on the axis has nothing to cut with.
    cadcam::twToolShaft::PartList list;
    cadcam::tw2dPolyLine<double> line;
    line.AddPoint({0, 0});
    line.AddPoint({0, 5});
    list.emplace_back(
        new cadcam::twCuttingPartDefinition<double>(cadcam::twRevolvedSolidDefinition<double>(line, 1)));
    EXPECT_EQ(CodeOf([&] { twCutter::FromTool(cadcam::twGenericRevolvedTool(Holder(), Arbor(), list, 1)); }),
              twStockError::BadTool);
}

} // namespace
