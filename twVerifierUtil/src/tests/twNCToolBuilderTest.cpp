/*
 * Checks how NC tool statements become typed tool objects. `ToolProgram` writes a program to a
 * scratch file, loads the in-memory NC grammar, interprets the file and keeps the interpreter so
 * tests can inspect its tools and adding modes. The tests cover milling cutters chosen by their
 * arguments, the refusal of a non-positive diameter, lathe inserts, trapezoid contours and their
 * checks, generic revolved tools built from inline profiles, and unknown profile elements. Errors
 * arrive as `misc::twException` and are compared by message text or by code.
 */
#include "twNCToolBuilder.h"
#include "twNCFileInterpreter.h"
#include "twNCGrammarResource.h"

#include "cadcam/twSolidDefinition.h"
#include "cadcam/twTool.h"
#include "cadcam/twToolPartDefinition.h"
#include "misc/twException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

using VerifierUtil::twNCFileInterpreter;

namespace {

namespace fs = std::filesystem;

// Interprets one program (written to a scratch file) and hands back its tools.
class ToolProgram {
public:
    // Interpretation runs inside the constructor, so a program the interpreter rejects makes
    // construction throw, and the tests catch that at the point of declaration.
    explicit ToolProgram(const std::string& program)
        : nc_(L"", L""),
          path_(fs::temp_directory_path() / ("ncinterp-tools-" + std::to_string(::getpid()) + ".nc")) {
        // The grammar must be in place before Interpret runs.
        nc_.inMemoryGrammarTable = VerifierUtil::GetNCGrammarData();
        nc_.inMemoryGrammarTableLength = static_cast<std::int32_t>(VerifierUtil::GetNCGrammarSize());
        {
            // The inner scope closes and flushes the stream before the interpreter opens the file.
            std::ofstream out(path_, std::ios::binary);
            out << program;
        }
        try {
            nc_.Interpret(misc::FromUtf8(path_.string()), -0.1f, 0.1f, false);
        } catch (...) {
            fs::remove(path_);
            throw;
        }
        fs::remove(path_);
    }

    // at() throws on an index past the last tool rather than reading out of range.
    const cadcam::twTool& Tool(std::size_t index = 0) const { return *nc_.tools.at(index); }
    std::size_t Count() const { return nc_.tools.size(); }
    const twNCFileInterpreter& Interpreter() const { return nc_; }

private:
    twNCFileInterpreter nc_;
    fs::path path_;
};

// Converts the wide error text to UTF-8 so it can be compared with the narrow literals below.
std::string Message(const misc::twException& e) {
    return misc::ToUtf8(e.GetErrorMessage());
}

double SolidHeight(const cadcam::twToolPartDefinition<double>& part) {
    return part.GetSolid()->GetHeight();
}

} // namespace

TEST(NCToolBuilderMills, TypedMillsFromTheirStatements) {
    {
        // With corner radius 0 the statement yields a bull mill. The shoulder equals the flute
        // length, 20, the arbor is 10 high and the holder 40, four times the arbor.
        ToolProgram p("TOOL 10 0 20 ;\n");
        const auto* mill = dynamic_cast<const cadcam::twBullMill*>(&p.Tool());
        ASSERT_NE(mill, nullptr);
        EXPECT_DOUBLE_EQ(mill->GetDiameter(), 10.0);
        EXPECT_DOUBLE_EQ(mill->GetCornerRadius(), 0.0);
        EXPECT_DOUBLE_EQ(mill->GetFluteLength(), 20.0);
        EXPECT_DOUBLE_EQ(mill->GetShoulderLength(), 20.0);
        EXPECT_NEAR(SolidHeight(mill->GetArbor()), 10.0, 1e-9);
        EXPECT_NEAR(SolidHeight(mill->GetHolder()), 40.0, 1e-9);
        EXPECT_EQ(mill->GetUnits(), 1);
    }
    {
        // A corner radius of 5 with a diameter of 10 is half the diameter, and that gives a
        // spherical mill.
        ToolProgram p("TOOL 10 5 20 ;\n");
        EXPECT_NE(dynamic_cast<const cadcam::twSpherMill*>(&p.Tool()), nullptr);
    }
    {
        // With five arguments the result is a taper mill. The expected angle has sine 2 over the
        // hypotenuse of legs 2 and 20, which is sqrt(404), so about 5.71 degrees. The arbor is 14
        // high and the holder 56, again four times the arbor.
        ToolProgram p("TOOL 10 2 20 30 4 ;\n");
        const auto* mill = dynamic_cast<const cadcam::twTaperMill*>(&p.Tool());
        ASSERT_NE(mill, nullptr);
        EXPECT_EQ(mill->GetCornerRadiusKind(), 1);
        EXPECT_DOUBLE_EQ(mill->GetShoulderLength(), 30.0);
        EXPECT_NEAR(mill->GetTaperAngle(), std::asin(2.0 / std::sqrt(404.0)) * 180.0 / 3.14159265358979,
                    1e-5);
        EXPECT_NEAR(SolidHeight(mill->GetArbor()), 14.0, 1e-9);
        EXPECT_NEAR(SolidHeight(mill->GetHolder()), 56.0, 1e-9);
    }
}

TEST(NCToolBuilderMills, NonPositiveDiameterIsRefusedBeforeAnythingIsBuilt) {
    // Both zero and a negative diameter must throw before any tool is built.
    for (const char* program : {"TOOL 0 0 20 ;\n", "TOOL -3 0 20 ;\n"}) {
        try {
            ToolProgram p(program);
            ADD_FAILURE() << program;
        } catch (const misc::twException& e) {
            EXPECT_EQ(Message(e), "Radius of cutter is <= 0. Can't create tool!");
        }
    }
}

TEST(NCToolBuilderLathe, CylinderInsertTakesItsThicknessFromItsSize) {
    // The holder is expected to be twice the insert's thickness, which is about 1. Its planar
    // extent runs from 5 to 10 in X and from 1.5 to 15 in Y.
    ToolProgram p("LATHETOOL CYLINDER 10 X 0 Y 0 Z 7 ;\n");
    const auto* tool = dynamic_cast<const cadcam::twGenericExtrudedTool*>(&p.Tool());
    ASSERT_NE(tool, nullptr);
    const double thickness = SolidHeight(tool->GetCuttingPart());
    EXPECT_NEAR(thickness, 1.0, 0.01);
    EXPECT_NEAR(SolidHeight(tool->GetHolder()), 2.0 * thickness, 1e-12);
    const auto box = tool->GetHolder().GetSolid()->GetPlanarBoundingBox();
    EXPECT_NEAR(box.maxX, 10.0, 0.01);
    EXPECT_NEAR(box.minX, 5.0, 0.01);
    EXPECT_NEAR(box.minY, 1.5, 0.01);
    EXPECT_NEAR(box.maxY, 15.0, 0.01);
}

TEST(NCToolBuilderLathe, InsertShapes) {
    // One program holds all four insert kinds, one per line, and each must come out as an extruded
    // tool.
    ToolProgram p("LATHETOOL DIAMOND 0.8 12.7 55 0 X 0 Y 0 Z 5 ;\n"
                  "LATHETOOL DRILL 1 1.1 90 X 0 Y 0 Z 5 ;\n"
                  "LATHETOOL TRAPEZ 4 2 90 90 0 0 0 0 X 0 Y 0 Z 5 ;\n"
                  "LATHETOOL GENERIC LINE ps 0 0 pe 4 0 LINE ps 4 0 pe 4 3 LINE ps 4 3 pe 0 0 ;\n");
    ASSERT_EQ(p.Count(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NE(dynamic_cast<const cadcam::twGenericExtrudedTool*>(&p.Tool(i)), nullptr) << i;
    try {
        // The same drill as above but with 1 in place of 1.1 is rejected, and the check looks only
        // at the error code.
        ToolProgram bad("LATHETOOL DRILL 1 1 90 X 0 Y 0 Z 5 ;\n");
        ADD_FAILURE();
    } catch (const misc::twException& e) {
        EXPECT_EQ(e.GetErrorCode(), 2225);
    }
}

TEST(NCToolBuilderLathe, TrapezoidContours) {
    // Both side angles at 90 and no radius give a plain rectangle from (0,0) to (4,2) with four
    // elements.
    const auto rectangle = VerifierUtil::CreateTrapezoidContour(4, 2, measures::twAngleDegree<double>(90),
                                                                measures::twAngleDegree<double>(90), 0,
                                                                measures::twAngleDegree<double>(0), 0, 0);
    const auto& box = rectangle->GetBoundingBox();
    EXPECT_NEAR(box.minX, 0.0, 1e-9);
    EXPECT_NEAR(box.minY, 0.0, 1e-9);
    EXPECT_NEAR(box.maxX, 4.0, 1e-9);
    EXPECT_NEAR(box.maxY, 2.0, 1e-9);
    EXPECT_EQ(rectangle->GetElementCount(), 4u);

    struct Case {
        double length, height, angle1, angle2, radius;
        // rfind(message, 0) == 0 tests for a prefix, so trailing detail in the real text, such as
        // the limit values, may vary.
        const char* message; // prefix of the failure text
    } failures[] = {
        {4, 2, 0, 90, 0, "Cannot create trapezoid! Please assure 0 < sideAngle1 < 180!"},
        {4, 2, 90, 180, 0, "Cannot create trapezoid! Please assure 0 < sideAngle2 < 180!"},
        {4, 0, 90, 90, 0, "Cannot create trapezoid! Please assure verticalHeight > 0!"},
        {0, 2, 90, 90, 0, "Cannot create trapezoid! Please assure horizontalLength > 0!"},
        {1.5, 3, 90, 90, 1, "Cannot create trapezoid! Please assure horizontalLength >= 2"},
        {4, 1.5, 90, 90, 1, "Cannot create trapezoid! Please assure verticalHeight >= 2"},
        {1, 4, 30, 30, 0, "Cannot create trapezoid! Please assure, that point 4 is left of point 3!"},
    };
    // Each case breaks one rule. An angle of 0 or 180 falls outside the open range, and a zero
    // height or length is refused. With radius 1 both the length and the height must be at least
    // 2, so 1.5 fails either way. Sides at 30 degrees on a base of 1 and a height of 4 lean inward
    // so far that point 4 ends up right of point 3.
    for (const Case& c : failures) {
        try {
            VerifierUtil::CreateTrapezoidContour(c.length, c.height,
                                                 measures::twAngleDegree<double>(c.angle1),
                                                 measures::twAngleDegree<double>(c.angle2), c.radius,
                                                 measures::twAngleDegree<double>(0), 0, 0);
            ADD_FAILURE() << c.message;
        } catch (const misc::twException& e) {
            EXPECT_EQ(Message(e).rfind(c.message, 0), 0u) << Message(e);
        }
    }
    // Length exactly twice the radius: the bottom line between arcs 1 and 2 has length 0.
    const auto rounded = VerifierUtil::CreateTrapezoidContour(2, 3, measures::twAngleDegree<double>(90),
                                                              measures::twAngleDegree<double>(90), 1,
                                                              measures::twAngleDegree<double>(0), 0, 0);
    // This is twice the plain rectangle's four elements, and the arcs reach one radius below the
    // base, down to -1.
    EXPECT_EQ(rounded->GetElementCount(), 8u);
    EXPECT_NEAR(rounded->GetBoundingBox().minY, -1.0, 1e-9);
}

TEST(NCToolBuilderGeneric, PartsFromInlineProfiles) {
    // The CUT line between the two tool statements adds no tool, as the count of 2 shows.
    ToolProgram p(
        "GENERICTOOL CUTTING LINE ps 0 0 pe 5 0 LINE ps 5 0 pe 5 10 LINE ps 5 10 pe 0 10 "
        "SHAFT LINE ps 0 0 pe 3 0 LINE ps 3 0 pe 3 20 LINE ps 3 20 pe 0 20 ADDING ;\n"
        "CUT ;\n"
        "GENERICTOOL CUTTING LINE ps 0 0 pe 4 0 LINE ps 4 0 pe 4 8 LINE ps 4 8 pe 0 8 NONCUTTING ;\n");
    ASSERT_EQ(p.Count(), 2u);
    const auto* first = dynamic_cast<const cadcam::twGenericRevolvedTool*>(&p.Tool(0));
    ASSERT_NE(first, nullptr);
    // An inline shaft is a cutting part.
    EXPECT_NEAR(first->GetFluteLength(), 30.0, 1e-6);
    EXPECT_NEAR(first->GetDiameter(), 10.0, 1e-6);
    const auto* second = dynamic_cast<const cadcam::twGenericRevolvedTool*>(&p.Tool(1));
    ASSERT_NE(second, nullptr);
    // The empty non-cutting part adds nothing.
    EXPECT_NEAR(second->GetShoulderLength(), 8.0, 1e-6);
    // There is one flag per tool, in program order: ADDING gives true and NONCUTTING gives false.
    const auto& modes = p.Interpreter().toolAddingModes;
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_TRUE(modes.at(0));
    EXPECT_FALSE(modes.at(1));
}

TEST(NCToolBuilderGeneric, UnknownElementKind) {
    std::vector<VerifierUtil::twNCProfileElement> elements(1);
    // Kind 7 is not a known element kind, and building the contour reports it only as a generic
    // error.
    elements[0].kind = 7;
    cadcam::tw2dClosedContour<double> contour;
    try {
        VerifierUtil::BuildProfileContour(elements, contour);
        ADD_FAILURE();
    } catch (const misc::twException& e) {
        EXPECT_EQ(Message(e), "Unknown error.");
    }
    std::vector<misc::twAutoPointer<cadcam::twToolPartDefinition<double>>> parts;
    // An empty element list must leave the output vector empty rather than adding an empty part.
    VerifierUtil::BuildToolPart({}, parts, true);
    EXPECT_TRUE(parts.empty());
}
