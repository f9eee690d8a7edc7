/*
 * Checks the text that the output dumps produce for operations, contours, measurement definitions
 * and stock edges. Each test fills BarsFixture's fake library (operations, moves, workpieces,
 * edges) directly. The dumps return optional text: no value means the output window is left as it
 * was, which Dump shows as "<unchanged>". Lines splits the text at CRLF, so each expected line is
 * compared whole and a missing final line end shows up.
 */
#include "BarsFixture.h"

#include "document/twOutputDumps.h"

#include "cadcam/tw3dGeometry.h"

#include "misc/twTrace.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Point = cadcam::twTPoint3d<double>;

namespace {

// Splits at "\r\n". A remainder without a line end gets "<no line end>" appended, and empty text
// gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find("\r\n", begin)) != std::string::npos; begin = end + 2)
        lines.push_back(text.substr(begin, end - begin));
    if (begin < text.size())
        lines.push_back(text.substr(begin) + "<no line end>");
    return lines;
}

// Every move gets a duration of 1.5 and an end time of 2.0. The dump's end column is therefore the
// operation start plus 2.0: 1.25 + 2.0 = 3.25.
misc::twAutoPointer<Vornal::vnMoveDef> Mill(Vornal::vnFrameDef* frame, bool rapid = false,
                                            bool jump = false) {
    auto* move = new Vornal::vnMoveDefMill(misc::twAutoPointer<Vornal::vnFrameDef>(frame));
    move->rapid = rapid;
    move->jump = jump;
    move->duration = 1.5f;
    move->endTime = 2.0f;
    return misc::twAutoPointer<Vornal::vnMoveDef>(move);
}

// A linear frame along x. Its orientations keep their defaults, which the dump writes as
// ori(0.00/0.00/1.00).
Vornal::vnFrameDefLinear* Linear(float x0, float x1) {
    auto* frame = new Vornal::vnFrameDefLinear();
    frame->startPosition = {x0, 0.0f, 0.0f};
    frame->endPosition = {x1, 0.0f, 0.0f};
    return frame;
}

// A contour list of closed squares with the side lengths given.
Vornal::vnContourListPointer Squares(std::initializer_list<double> sides) {
    Vornal::vnContourListPointer list(new Vornal::vnContourList());
    for (double a : sides) {
        auto* contour = new cadcam::tw3dContour<double>();
        // The corners run counter-clockwise in the xy plane, and (k + 1) % 4 joins the last corner
        // back to the first.
        const Point corners[] = {{0, 0, 0}, {a, 0, 0}, {a, a, 0}, {0, a, 0}};
        for (int k = 0; k < 4; ++k)
            contour->AddGeometry(misc::twAutoPointer<cadcam::tw3dGeometry<double>>(
                new cadcam::tw3dLine<double>(corners[k], corners[(k + 1) % 4])));
        list->push_back(misc::twAutoPointer<cadcam::tw3dGeometry<double>>(contour));
    }
    return list;
}

class OperationDumpTest : public BarsFixture {
protected:
    // Operation 3 starts at 1.25 and lasts 2.5, so its header ends at 3.75.
    void SetUp() override { AddOperation(3, 1.25f, 2.5f, 5, 0); }
    std::vector<std::string> Dump(int operation = 3) {
        SimulationIndex index;
        index.operation = Vornal::vnOperationID(operation);
        const std::optional<std::string> text = DumpOperationText(&doc, index);
        // No text, as opposed to empty text, means the window is left unchanged.
        return text ? Lines(*text) : std::vector<std::string>{"<unchanged>"};
    }
};

} // namespace

TEST_F(OperationDumpTest, AnOperationWithoutMovesGivesItsHeader) {
    EXPECT_THAT(Dump(),
                ElementsAre("Operation ID 3 has 0 moves \t Start 1.2500000000  End 3.7500000000 \t Duration "
                            "2.5000000000"));
}

TEST_F(OperationDumpTest, NoOperationOrAnUnknownOneLeavesTheWindow) {
    // An ID the library does not know, the unset ID -1, an empty operation list and a null
    // document all leave the window unchanged.
    EXPECT_THAT(Dump(4), ElementsAre("<unchanged>"));
    EXPECT_THAT(Dump(-1), ElementsAre("<unchanged>"));
    library.operations.clear();
    EXPECT_THAT(Dump(), ElementsAre("<unchanged>"));
    EXPECT_FALSE(DumpOperationText(nullptr, SimulationIndex()));
}

TEST_F(OperationDumpTest, KindColumnsFramesAndMoveNumbers) {
    library.moves[3] = {
        Mill(Linear(0, 10)),
        Mill(nullptr),
        Mill(new Vornal::vnFrameDefCircular({1, 2, 3}, {0, 0, -1}), true),
        Mill(new Vornal::vnFrameDefHelix(90, {4, 5, 6}, {0, 0, 1}, 2.5f, -0.5f), true, true),
    };
    const auto* wire = new Vornal::vnMoveDefWire(misc::twAutoPointer<Vornal::vnFrameDef>(Linear(0, 1)), {});
    library.moves[3].push_back(
        misc::twAutoPointer<Vornal::vnMoveDef>(const_cast<Vornal::vnMoveDefWire*>(wire)));
    const std::vector<std::string> lines = Dump();
    // Five moves give seven lines: the header, one line for the linear move, none for the move
    // without a frame, two each for the circular and helix moves (the second carrying centre and
    // normal), and one for the wire move.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].substr(0, 27), "Operation ID 3 has 5 moves ");
    EXPECT_EQ(lines[1], "MILL  linear  cut    mvID 0\tfrom 0.0000/0.0000/0.0000 ori(0.00/0.00/1.00) "
                        "axis(0.00/0.00/1.00) angle 0.00 \t to 10.0000/0.0000/0.0000 ori(0.00/0.00/1.00) "
                        "axis(0.00/0.00/1.00) angle 0.00 \t dur 1.5000 end 3.250000");
    // The empty frame gives no line, and the next move keeps its own number.
    EXPECT_THAT(lines[2], StartsWith("MILL  circular rapid  mvID 2\t"));
    EXPECT_EQ(lines[3], "                  \tcenter 1.0000/2.0000/3.0000 normal(0.00/0.00/-1.00)");
    // With both rapid and jump set, the helix is listed as jump.
    EXPECT_THAT(lines[4], StartsWith("MILL  helix    jump   mvID 3\t"));
    EXPECT_EQ(
        lines[5],
        "                  \tcenter 4.0000/5.0000/6.0000 normal(0.00/0.00/1.00) hchange 2.50 rchange -0.50");
    EXPECT_THAT(lines[6], StartsWith("WIRE  linear  cut    mvID 4\t"));
}

TEST_F(OperationDumpTest, ATurnedOrientationIsWrittenAsAxisAndAngle) {
    auto* frame = Linear(0, 1);
    // A quarter turn about x: the tool's axis +z turns into -y.
    const float h = std::sqrt(0.5f);
    frame->endOrientation = Quaternion(h, h, 0.0f, 0.0f);
    library.moves[3] = {Mill(frame)};
    EXPECT_THAT(Dump()[1],
                HasSubstr("to 1.0000/0.0000/0.0000 ori(0.00/-1.00/0.00) axis(1.00/0.00/0.00) angle 90.00"));
}

TEST_F(OperationDumpTest, AMillionMovesAreCutAtTheLimitWithALastLineSayingSo) {
    // Every entry shares the same move object; only the count matters for the cut.
    library.moves[3].assign(100000, Mill(Linear(0, 1)));
    SimulationIndex index;
    index.operation = Vornal::vnOperationID(3);
    // The limit is 64 << 10 = 65536 bytes. The text may run past it by no more than 200 bytes, so
    // the cut happens near the limit.
    const std::string text = *DumpOperationText(&doc, index, 64 << 10);
    EXPECT_LE(text.size(), (64u << 10) + 200);
    const std::vector<std::string> lines = Lines(text);
    EXPECT_EQ(lines.back(), "*** Output cut: the dump is longer than 64 KiB; the rest is not shown. ***");
    // The third line from the end is still a whole move line.
    EXPECT_THAT(lines[lines.size() - 3], StartsWith("MILL  linear  cut    mvID "));
}

TEST(ContourDump, SelectionsPickContoursAndElements) {
    const Vornal::vnContourListPointer list = Squares({1.0, 2.0});
    // Each case gives the contour index in the list and the element index in each contour, with -1
    // meaning all. With squares of sides 1 and 2, element 2 of each contour runs from (a, a) to
    // (0, a). An element index past the four elements, or a negative one such as -7, leaves only
    // the contour headers. A contour index past the list, or below -1, gives nothing.
    const struct {
        int inList, inContour;
        std::vector<std::string> lines;
    } cases[] = {
        {0,
         -1,
         {"0 --------------------------------------------------------------------------",
          "0\t0\t line from 0.00000000/0.00000000/0.00000000\t to 1.00000000/0.00000000/0.00000000 ",
          "0\t1\t line from 1.00000000/0.00000000/0.00000000\t to 1.00000000/1.00000000/0.00000000 ",
          "0\t2\t line from 1.00000000/1.00000000/0.00000000\t to 0.00000000/1.00000000/0.00000000 ",
          "0\t3\t line from 0.00000000/1.00000000/0.00000000\t to 0.00000000/0.00000000/0.00000000 "}},
        {-1,
         2,
         {"0 --------------------------------------------------------------------------",
          "0\t2\t line from 1.00000000/1.00000000/0.00000000\t to 0.00000000/1.00000000/0.00000000 ",
          "1 --------------------------------------------------------------------------",
          "1\t2\t line from 2.00000000/2.00000000/0.00000000\t to 0.00000000/2.00000000/0.00000000 "}},
        {1, 4, {"1 --------------------------------------------------------------------------"}},
        {3, -1, {}},
        {-2, -1, {}},
        {-1,
         -7,
         {"0 --------------------------------------------------------------------------",
          "1 --------------------------------------------------------------------------"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inList << " " << c.inContour);
        twDumpText text;
        DumpContour(*list, text, c.inList, c.inContour);
        EXPECT_EQ(Lines(text.Text()), c.lines);
    }
}

TEST(ContourDump, ArcsAndUnknownElements) {
    Vornal::vnContourList list;
    auto* contour = new cadcam::tw3dContour<double>();
    auto* arc = new cadcam::tw3dArc<double>({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    // Reversing swaps the start and end and flips the normal. The arc is therefore written from
    // (0,1,0) to (1,0,0), with normal -0,-0,-1 and a 90 degree sweep.
    arc->Reverse();
    contour->AddGeometry(misc::twAutoPointer<cadcam::tw3dGeometry<double>>(arc));
    contour->AddGeometry(misc::twAutoPointer<cadcam::tw3dGeometry<double>>(new cadcam::tw3dPoint<double>()));
    list.push_back(misc::twAutoPointer<cadcam::tw3dGeometry<double>>(contour));
    twDumpText text;
    misc::twTraceCapture trace;
    // The dump does not know a point element: it writes a "Contour type unknown" line and a single
    // trace line naming twVNOutputBar.
    DumpContour(list, text, -1, -1);
    EXPECT_THAT(
        Lines(text.Text()),
        ElementsAre("0 --------------------------------------------------------------------------",
                    "0\t0\t arc from 0.00000000/1.00000000/0.00000000 to 1.00000000/0.00000000/0.00000000"
                    "\tcenter 0.00000000,0.00000000,0.00000000 normale -0.0000,-0.0000,-1.0000\tsweep angle  "
                    "90.00 ",
                    "1\t Contour type unknown "));
    ASSERT_EQ(trace.Lines().size(), 1u);
    EXPECT_THAT(trace.Lines()[0], HasSubstr("twVNOutputBar"));
    EXPECT_THAT(trace.Lines()[0], HasSubstr("Contour type unknown"));
}

namespace {

class MeasurementDumpTest : public BarsFixture {
protected:
    void Define(cadcam::twTPoint3d<float> normal) {
        // A unit square as the initial contour, on a plane through the origin with the given
        // normal.
        doc.m_measurementDefinition =
            misc::twAutoPointer<Vornal::vnRemainingStockAreaDef>(new Vornal::vnRemainingStockAreaDef(
                Squares({1.0}),
                misc::twAutoPointer<Vornal::vnPlaneDef>(new Vornal::vnPlaneDef({0, 0, 0}, normal))));
    }
};

} // namespace

TEST_F(MeasurementDumpTest, PlaneInitialContourAndAnEmptyResult) {
    // The normal (0, 0, 2) is written scaled to length 1.
    Define({0, 0, 2});
    doc.m_measurementResult = misc::twAutoPointer<Vornal::vnRemainingStockAreaDef>(
        new Vornal::vnRemainingStockAreaDef(Vornal::vnContourListPointer(new Vornal::vnContourList()),
                                            doc.m_measurementDefinition->GetPlane()));
    const std::vector<std::string> lines = Lines(*DumpMeasurementText(&doc));
    // The lines are: a blank at 0, the plane at 1, the initial heading at 3, the contour header
    // and four element lines at 4 to 8, a blank at 9 and the result heading at 10. The empty
    // result adds nothing after it.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1],
              "Measurement plane: point 0.000000,0.000000,0.000000\t normale 0.000000,0.000000,1.000000 ");
    EXPECT_EQ(lines[3], "Measurement initial contour: ");
    EXPECT_THAT(lines[4], StartsWith("0 ---"));
    EXPECT_THAT(lines[8], StartsWith("0\t3\t line from "));
    EXPECT_EQ(lines[9], "");
    EXPECT_EQ(lines[10], "Measurement result contour: ");
}

TEST_F(MeasurementDumpTest, WithoutAMeasurementTheTextIsEmptyAndANullNormalThrows) {
    EXPECT_EQ(*DumpMeasurementText(&doc), "");
    Define({0, 0, 0});
    try {
        // A zero normal makes the dump throw twException with code 2189 instead of writing a
        // plane.
        DumpMeasurementText(&doc);
        FAIL() << "no exception";
    } catch (const misc::twException& e) {
        EXPECT_EQ(e.GetErrorCode(), 2189);
    }
}

TEST_F(MeasurementDumpTest, StockEdgesOfAProcess) {
    AddProcess(0);
    AddProcess(1);
    AddProcess(2);
    // Process 1 is marked invalid even though it gets a workpiece. Process 2 gets no workpiece,
    // and process 7 does not exist. All three end in the same message.
    doc.m_processSettings.Get(Vornal::vnProcessID(1)).Set(L"IsValid", false);
    library.workpieces[0].emplace_back();
    library.workpieces[1].emplace_back();
    doc.m_processSettings.Get(Vornal::vnProcessID(0)).Set(L"StockEdges Threshold", 0.25f);
    // Only element 1 of process 0's contour is shown: the square's second side, from (3, 0) to (3,
    // 3).
    doc.m_processSettings.Get(Vornal::vnProcessID(0)).Set(L"StockEdges Position in contour", 1);
    library.edges[0] = Squares({3.0});
    const struct {
        int process;
        std::vector<std::string> lines;
    } cases[] = {
        {0,
         {"", "Stock edge lines for process 0",
          "0 --------------------------------------------------------------------------",
          "0\t1\t line from 3.00000000/0.00000000/0.00000000\t to 3.00000000/3.00000000/0.00000000 "}},
        {1, {"", "Stock edge lines for process 1", "", "Process is not valid or has no stock!"}},
        {2, {"", "Stock edge lines for process 2", "", "Process is not valid or has no stock!"}},
        {7, {"", "Stock edge lines for process 7", "", "Process is not valid or has no stock!"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.process);
        SimulationIndex index;
        index.process = Vornal::vnProcessID(c.process);
        EXPECT_EQ(Lines(*DumpStockEdgesText(&doc, index)), c.lines);
    }
    // Only process 0, which is valid and has a workpiece, asks the library for edges, passing its
    // threshold of 0.25.
    EXPECT_THAT(library.edgeRequests, ElementsAre(std::pair<int, double>(0, 0.25)));

    // An empty contour list from the library gives its own message instead of a contour.
    library.edges[0] = Vornal::vnContourListPointer(new Vornal::vnContourList());
    SimulationIndex index;
    index.process = Vornal::vnProcessID(0);
    EXPECT_THAT(Lines(*DumpStockEdgesText(&doc, index)),
                ElementsAre("", "Stock edge lines for process 0", "", "Contour is empty!"));
}
