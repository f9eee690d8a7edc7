// The translator's action routines driven directly, the way the grammar table fires them, without a
// table: numbers and names are pushed byte by byte, then the actions named in the script run.
#include "twNCTranslatorActions.h"
#include "twNCRecordingSink.h"
#include "twNCTestLocale.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace VerifierUtil;

namespace {

// Drives twNCTranslatorActions by hand, the way a grammar table would: Fire calls a routine named
// in twNCTranslatorActionTable, and Script mixes such calls with bytes given to PushCurrentSymbol.
// A typical statement runs in a fixed order. A Create action picks the instruction type,
// GetSingleFP, GetDoubleFP or GetFileName turn the pushed bytes into a value, and a setter stores
// it. OutputInstruction then hands the instruction to the RecordingSink, which keeps it with its
// handler slot. Checks read back those records, the pending state and the errors thrown for
// misplaced words and bad names, and compare number parsing and narrowing with the C library.
void Fire(twNCTranslatorActions& actions, std::string_view name) {
    // A linear search by name; each routine is a pointer to an argument-free member function,
    // called on the given object.
    for (const twNCTranslatorActionEntry& entry : twNCTranslatorActionTable)
        if (entry.name == name) {
            (actions.*entry.routine)();
            // The first match wins; NamesAreUniqueAndComplete checks that there is only one.
            return;
        }
    // FAIL() ends only this helper, not the calling test, so a misspelt step is reported and
    // Script goes on with the next step.
    FAIL() << "no action " << name;
}

// A script step "=text" pushes the bytes of text; any other step fires the action of that name.
void Script(twNCTranslatorActions& actions, std::initializer_list<std::string_view> script) {
    for (std::string_view step : script) {
        // An empty step is not a push: it reaches Fire and is reported as an unknown action.
        if (!step.empty() && step[0] == '=') {
            // Each byte goes through unsigned char so bytes above 0x7F arrive as 128 to 255 rather
            // than as negative char values.
            for (char c : step.substr(1))
                actions.PushCurrentSymbol(static_cast<unsigned char>(c));
        } else {
            Fire(actions, step);
        }
    }
}

// Each test gets a fresh translator bound to a fresh sink, so record indices start at 0 in every
// test.
class twNCTranslatorActionsTest : public ::testing::Test {
protected:
    RecordingSink sink;
    // Declared after sink so the sink exists when the translator takes a reference to it, and the
    // translator is destroyed first.
    twNCTranslatorActions actions{sink};
};

} // namespace

// Runs without the fixture: it only inspects the static table.
TEST(twNCTranslatorActionTable, NamesAreUniqueAndComplete) {
    std::set<std::string_view> names;
    for (const twNCTranslatorActionEntry& entry : twNCTranslatorActionTable) {
        // insert returns false for a name already seen, which flags a duplicate entry.
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
        EXPECT_NE(entry.routine, nullptr) << entry.name;
    }
    // PushCurrentSymbol needs the byte as an argument, so it cannot be an entry among
    // argument-free routines.
    EXPECT_EQ(names.count("PushCurrentSymbol"), 0u) << "takes the byte, bound separately";
    // The entries plus PushCurrentSymbol must make 153, the same count the real grammar table
    // names in twNCTranslatorTest.
    EXPECT_EQ(names.size() + 1, 153u);
}

TEST_F(twNCTranslatorActionsTest, StartsWithAnIdleCubeStock) {
    // Before any Create action the current type is the cube stock, with nothing pending and an
    // instruction that is not valid.
    EXPECT_EQ(actions.GetCurrentType(), twNCInstructionType::CubeStockDef);
    EXPECT_FALSE(actions.IsPending());
    // The cast matches the type only because the check above shows a cube stock is current.
    EXPECT_FALSE(static_cast<const twCubeStockDefInstruction&>(actions.GetCurrentInstruction()).IsValid());
}

TEST_F(twNCTranslatorActionsTest, EachCreationReachesItsHandlerSlot) {
    struct Case {
        std::string_view action;
        // The twNCInstructionType value as a plain number.
        int type;
        // The handler slot the RecordingSink stores with each record; it does not follow simply
        // from the type, e.g. profile stock (type 2) goes to 24 while file stock (type 3) goes to
        // 25.
        int slot;
    };
    // Thirty-eight cases whose index is also the record index: wire is record 11, laser record 12
    // and the ten move creators records 20 to 29. Wire and laser share a type and slot, as do all
    // ten move creators.
    const Case cases[] = {
        {"CreateCubeStock", 0, 27},
        {"CreateCylinderStock", 1, 26},
        {"CreateProfileStock", 2, 24},
        {"CreateFileStock", 3, 25},
        {"CreateTool", 4, 23},
        {"CreateCylinderLatheTool", 5, 20},
        {"CreateDiamondLatheTool", 6, 19},
        {"CreateDrillLatheTool", 7, 18},
        {"CreateTrapezLatheTool", 8, 17},
        {"CreateGenericLatheTool", 9, 16},
        {"CreateGenericTool", 10, 15},
        {"CreateWireTool", 11, 14},
        {"CreateLaserTool", 11, 14},
        {"CreateTurningRotaryAxis", 12, 9},
        {"CreateTargetFile", 13, 10},
        {"CreateStockCombineFile", 14, 12},
        {"CreateStockSubstractFile", 15, 11},
        {"CreateCollisionFile", 16, 13},
        {"CreateEngagementOutput", 17, 8},
        {"CreateEngagementPrecision", 18, 7},
        {"CreateClockwiseCircularCut", 19, 22},
        {"CreateCounterClockwiseCircularCut", 19, 22},
        {"CreateLinearCut", 19, 22},
        {"CreateToolMove", 19, 22},
        {"CreateRapidMove", 19, 22},
        {"CreateTurnMove", 19, 22},
        {"CreateThreadMove", 19, 22},
        {"CreateWireCut", 19, 22},
        {"CreateWireMove", 19, 22},
        {"CreateMoveCollisionMesh", 19, 22},
        {"CreateArcMove", 20, 21},
        {"CreateTurningSpindleMode", 21, 6},
        {"CreateMaxMoveLength", 22, 5},
        {"CreateAddCollisionMesh", 23, 4},
        {"CreateCollisionMeshSafety", 24, 3},
        {"CreateWirePlanes", 25, 2},
        {"CreateEccentricToolSpindleMode", 26, 1},
        {"CreateAdditiveBox", 27, 0},
    };
    // Each pass creates and outputs one instruction, so record i belongs to case i.
    for (const Case& c : cases) {
        Fire(actions, c.action);
        // A Create action alone leaves the instruction pending under its type; only
        // OutputInstruction hands it on.
        EXPECT_TRUE(actions.IsPending()) << c.action;
        EXPECT_EQ(static_cast<int>(actions.GetCurrentType()), c.type) << c.action;
        EXPECT_EQ(static_cast<int>(actions.GetCurrentInstruction().GetType()), c.type) << c.action;
        Fire(actions, "OutputInstruction");
        EXPECT_FALSE(actions.IsPending()) << c.action;
        ASSERT_FALSE(sink.records.empty());
        EXPECT_EQ(sink.records.back().slot, c.slot) << c.action;
        // which() is the variant's alternative index and must equal the type number, so the
        // variant's alternatives follow the order of twNCInstructionType.
        EXPECT_EQ(sink.records.back().instruction.which(), c.type) << c.action;
    }
    // Exactly one record per case: no creation hands anything on by itself.
    ASSERT_EQ(sink.records.size(), std::size(cases));
    // Move kinds follow the creating action, in table order from 0.
    for (int kind = 0; kind < 10; ++kind)
        EXPECT_EQ(sink.Get<twMoveInstruction>(20 + kind).GetMoveKind(), kind);
    // Wire and laser share type and slot; only IsWire tells them apart.
    EXPECT_TRUE(sink.Get<twWireToolDefInstruction>(11).IsWire());
    EXPECT_FALSE(sink.Get<twWireToolDefInstruction>(12).IsWire());
}

TEST_F(twNCTranslatorActionsTest, OutputKeepsTheInstructionAndCanRepeat) {
    // =2 read by GetSingleFP gives 2.0f for tool tip X; the two outputs hand on the same filled
    // move twice.
    Script(actions, {"CreateToolMove", "=2", "GetSingleFP", "SetToolTipPosX", "OutputInstruction",
                     "OutputInstruction"});
    // Output does not reset the instruction, so the second record carries the same X and the
    // current type stays Move.
    ASSERT_EQ(sink.records.size(), 2u);
    EXPECT_EQ(sink.Get<twMoveInstruction>(1).GetToolTipPosX(), 2.0f);
    EXPECT_EQ(actions.GetCurrentType(), twNCInstructionType::Move);
}

// Setters for a type they do not serve: a plain error with a readable text, nothing changed and
// nothing handed on.
TEST_F(twNCTranslatorActionsTest, WordsThatDoNotFitTheInstructionAreRejected) {
    struct Case {
        std::string_view create;
        std::string_view action;
    };
    const Case cases[] = {
        {"CreateCubeStock", "AddStraightLine"},
        {"CreateCubeStock", "AddArc"},
        {"CreateCylinderLatheTool", "SetInlineHolderToolPart"},
        {"CreateGenericLatheTool", "SetInlineShaftToolPart"},
        {"CreateGenericLatheTool", "SetFileArborToolPart"},
        {"CreateFileStock", "SetInlineCuttingToolPart"},
        {"CreateLinearCut", "SetSweepAngle"},
        {"CreateArcMove", "SetToolTipPosX"},
        {"CreateTool", "SetRadius"},
        {"CreateCubeStock", "SetStartPoint"},
        {"CreateTool", "SetEndPoint"},
        {"CreateCylinderStock", "SetStartAngle"},
        {"CreateMaxMoveLength", "SetFilename"},
        {"CreateCubeStock", "SetHeight"},
        {"CreateWireTool", "SetCornerRadius"},
        {"CreateGenericLatheTool", "SetExtrusionVectorX"},
        {"CreateDiamondLatheTool", "SetLength"},
        {"CreateDrillLatheTool", "SetMountAngle"},
        {"CreateTargetFile", "SetEngagementPrecision"},
        {"CreateAdditiveBox", "SetBottomLeftX"},
        {"CreateCubeStock", "SetAdditiveBottomLeftX"},
        {"CreateProfileStock", "SetToolAddingMode"},
        {"CreateGenericLatheTool", "SetToolAddingMode"},
        {"CreateLinearCut", "SetClockwise"},
        {"CreateWirePlanes", "SetMoveToRapid"},
        {"CreateCubeStock", "SetTurningRotaryAxisZ"},
        {"CreateTurningSpindleMode", "SetEccentricToolSpindleModeToOn"},
    };
    for (const Case& c : cases) {
        // Both number registers are loaded before the misplaced setter, so a refusal cannot come
        // from a missing value. GetSingleFP consumes the pushed 1, so GetDoubleFP reads an empty
        // text and gives 0.
        Script(actions, {c.create, "=1", "GetSingleFP", "GetDoubleFP"});
        // Records counted before the setter, to show below that a refused word hands nothing on.
        const std::size_t before = sink.records.size();
        try {
            Fire(actions, c.action);
            // Reached only if the setter returned normally; ADD_FAILURE lets the remaining cases
            // still run.
            ADD_FAILURE() << c.action << " accepted for " << c.create;
        } catch (const twNCTranslatorError& e) {
            const std::string what = e.what();
            // The message must name the action and the current type as 'type N', e.g. 'type 0' for
            // AddStraightLine on a cube stock.
            EXPECT_NE(what.find(std::string(c.action)), std::string::npos) << what;
            EXPECT_NE(what.find("type " + std::to_string(static_cast<int>(actions.GetCurrentType()))),
                      std::string::npos)
                << what;
        }
        EXPECT_EQ(sink.records.size(), before);
        // The refused word leaves the statement pending, still open for OutputInstruction.
        EXPECT_TRUE(actions.IsPending()) << c.action;
    }
}

TEST_F(twNCTranslatorActionsTest, RejectedSetterLeavesTheInstructionUnchanged) {
    // =5 through GetSingleFP sets the cube's bottom-left X to 5.0f before the two misplaced words.
    Script(actions, {"CreateCubeStock", "=5", "GetSingleFP", "SetBottomLeftX"});
    EXPECT_THROW(Fire(actions, "SetToolTipPosX"), twNCTranslatorError);
    EXPECT_THROW(Fire(actions, "AddStraightLine"), twNCTranslatorError);
    // Output after two refusals: the record must still show the earlier value.
    Fire(actions, "OutputInstruction");
    const auto& cube = sink.Get<twCubeStockDefInstruction>();
    EXPECT_EQ(cube.GetBottomLeftX(), 5.0f);
    // A field no setter reached reads as NaN, so NaN here shows the refused words wrote nothing
    // into Y.
    EXPECT_TRUE(std::isnan(cube.GetBottomLeftY()));
}

TEST_F(twNCTranslatorActionsTest, TranslatorErrorIsNotAFoundationException) {
    // The interpreter lets this error through as it is; it must stay outside that hierarchy.
    static_assert(std::is_base_of_v<std::exception, twNCTranslatorError>);
    Fire(actions, "CreateCubeStock");
    try {
        Fire(actions, "AddArc");
        FAIL();
    } catch (const std::exception& e) {
        // The text must be the error's own message, neither empty nor the base class's default
        // what() text.
        EXPECT_STRNE(e.what(), "");
        EXPECT_STRNE(e.what(), "std::exception");
    }
}

// --- profile elements and tool parts -----------------------------------------------------------------

TEST_F(twNCTranslatorActionsTest, ProfileStockElements) {
    // A line whose start is the scratch point (0,0) and whose end is (10,0), then an arc with
    // centre (10,5), radius 5, start angle 270 and sweep 180. SetDoublePointX and SetDoublePointY
    // fill a scratch point that SetStartPoint, SetEndPoint and SetCenterPoint copy into the
    // current element.
    Script(actions, {"CreateProfileStock",
                     "SetTurningRotaryAxisZ",
                     "AddStraightLine", //
                     "=0",
                     "GetDoubleFP",
                     "SetDoublePointX",
                     "=0",
                     "GetDoubleFP",
                     "SetDoublePointY",
                     "SetStartPoint",
                     "=10",
                     "GetDoubleFP",
                     "SetDoublePointX",
                     "=0",
                     "GetDoubleFP",
                     "SetDoublePointY",
                     "SetEndPoint", //
                     "AddArc",
                     "=10",
                     "GetDoubleFP",
                     "SetDoublePointX",
                     "=5",
                     "GetDoubleFP",
                     "SetDoublePointY",
                     "SetCenterPoint",
                     "=5",
                     "GetDoubleFP",
                     "SetRadius",
                     "=270",
                     "GetDoubleFP",
                     "SetStartAngle",
                     "=180",
                     "GetDoubleFP",
                     "SetSweepAngle",
                     "OutputInstruction"});
    const auto& stock = sink.Get<twProfileStockDefInstruction>();
    EXPECT_EQ(stock.GetRotationAxis(), twNCAxis::Z);
    // Two elements, one per AddStraightLine or AddArc.
    ASSERT_EQ(stock.GetElements().size(), 2u);
    EXPECT_EQ(stock.GetElements()[0].kind, twNCProfileElement::Line);
    // A line's five values are start x, start y, end x, end y and an unused 0.
    EXPECT_EQ(stock.GetElements()[0].values, (std::array<double, 5>{0, 0, 10, 0, 0}));
    EXPECT_EQ(stock.GetElements()[1].kind, twNCProfileElement::Arc);
    // An arc's five values are centre x, centre y, radius, start angle and sweep angle.
    EXPECT_EQ(stock.GetElements()[1].values, (std::array<double, 5>{10, 5, 5, 270, 180}));
    // Profile stock goes to slot 24.
    EXPECT_EQ(sink.records[0].slot, 24);
}

// The current element is found by position: it survives the element list growing, and a parameter
// that comes before any element of the statement touches nothing, least of all the last statement.
TEST_F(twNCTranslatorActionsTest, ParameterAfterManyElementsChangesTheLastOne) {
    // One hundred arcs make the element list grow well past its first size; the parameter after
    // them must still reach element 99.
    Fire(actions, "CreateProfileStock");
    for (int i = 0; i < 100; ++i)
        Fire(actions, "AddArc");
    Script(actions, {"=7", "GetDoubleFP", "SetRadius", "OutputInstruction"});
    const auto& stock = sink.Get<twProfileStockDefInstruction>();
    ASSERT_EQ(stock.GetElements().size(), 100u);
    // Value(3) reads the entry SetRadius writes, the third of the five.
    EXPECT_EQ(stock.GetElements()[99].Value(3), 7.0);
    // New arcs start with zero values, so element 98 keeps 0.
    EXPECT_EQ(stock.GetElements()[98].Value(3), 0.0);
}

TEST_F(twNCTranslatorActionsTest, ParameterBeforeAnyElementIsIgnored) {
    // First statement: one arc whose radius becomes 1, giving {0,0,1,0,0}.
    Script(actions, {"CreateProfileStock", "AddArc", "=1", "GetDoubleFP", "SetRadius", "OutputInstruction"});
    // A new statement: its parameter words before its first element have no element to change.
    Script(actions,
           {"CreateProfileStock", "=9", "GetDoubleFP", "SetRadius", "SetStartAngle", "SetSweepAngle",
            "SetDoublePointX", "SetDoublePointY", "SetCenterPoint", "SetEndPoint", "OutputInstruction"});
    // Two records: the orphan parameters in the second statement neither throw nor alter record 0.
    ASSERT_EQ(sink.records.size(), 2u);
    EXPECT_EQ(sink.Get<twProfileStockDefInstruction>(0).GetElements()[0].values,
              (std::array<double, 5>{0, 0, 1, 0, 0}));
    EXPECT_TRUE(sink.Get<twProfileStockDefInstruction>(1).GetElements().empty());

    // A cutting part declared but without an element: SetRadius and SetEndPoint find nothing to
    // change.
    Script(actions, {"CreateGenericTool", "SetInlineCuttingToolPart", "=9", "GetDoubleFP", "SetRadius",
                     "SetEndPoint", "OutputInstruction"});
    EXPECT_TRUE(sink.Get<twGenericToolDefInstruction>(2).GetCuttingPart().elements.empty());
}

namespace {
// The part codes in declaration order, the first GetPartCount entries of GetPartOrder. Codes seen
// in these checks: 0 arbor, 1 cutting, 2 non-cutting, 3 holder, 4 shaft.
std::vector<std::uint32_t> Order(const twGenericToolDefInstruction& tool) {
    return {tool.GetPartOrder().begin(), tool.GetPartOrder().begin() + tool.GetPartCount()};
}
} // namespace

TEST_F(twNCTranslatorActionsTest, GenericToolPartWordFirst) {
    // The cutting part gets no element before HOLDER, and the expected order then holds the holder
    // alone.
    Script(actions,
           {"CreateGenericTool", "SetInlineCuttingToolPart", "SetInlineHolderToolPart", "AddStraightLine",
            "=3", "GetDoubleFP", "SetDoublePointX", "SetDoublePointY", "SetEndPoint", "OutputInstruction"});
    const auto& tool = sink.Get<twGenericToolDefInstruction>();
    EXPECT_EQ(Order(tool), (std::vector<std::uint32_t>{3}));
    ASSERT_EQ(tool.GetHolderPart().elements.size(), 1u);
    // =3 goes to both scratch coordinates, SetEndPoint copies (3,3) to the end, and the start
    // stays (0,0).
    EXPECT_EQ(tool.GetHolderPart().elements[0].values, (std::array<double, 5>{0, 0, 3, 3, 0}));
    EXPECT_TRUE(tool.GetCuttingPart().elements.empty());
}

TEST_F(twNCTranslatorActionsTest, GenericToolPartWordTwice) {
    // The second SetInlineHolderToolPart drops the holder's two arcs; the line and the radius
    // after it belong to the new holder.
    Script(actions, {"CreateGenericTool", "SetInlineCuttingToolPart", "SetInlineHolderToolPart", "AddArc",
                     "AddArc", "SetInlineHolderToolPart", "AddStraightLine", "=2", "GetDoubleFP", "SetRadius",
                     "OutputInstruction"});
    const auto& tool = sink.Get<twGenericToolDefInstruction>();
    EXPECT_EQ(Order(tool), (std::vector<std::uint32_t>{3}));
    ASSERT_EQ(tool.GetHolderPart().elements.size(), 1u) << "the second HOLDER replaces the first";
    EXPECT_EQ(tool.GetHolderPart().elements[0].kind, twNCProfileElement::Line);
    // SetRadius writes the third entry even on a line, so this line reads 2 there.
    EXPECT_EQ(tool.GetHolderPart().elements[0].Value(3), 2.0);
}

TEST_F(twNCTranslatorActionsTest, GenericToolPartWordAfterALine) {
    // The cutting line receives radius 4, the arc after the holder word receives radius 6, and
    // SetToolAddingMode turns the adding mode on.
    Script(actions,
           {"CreateGenericTool", "SetInlineCuttingToolPart", "AddStraightLine", "SetInlineHolderToolPart",
            // Still the cutting line: the holder has no element yet.
            "=4", "GetDoubleFP", "SetRadius", "AddArc", "=6", "GetDoubleFP", "SetRadius", "SetToolAddingMode",
            "OutputInstruction"});
    const auto& tool = sink.Get<twGenericToolDefInstruction>();
    // Cutting, which holds a line here, comes before holder: {1, 3}, unlike the order {3} when
    // cutting stayed empty.
    EXPECT_EQ(Order(tool), (std::vector<std::uint32_t>{1, 3}));
    ASSERT_EQ(tool.GetCuttingPart().elements.size(), 1u);
    EXPECT_EQ(tool.GetCuttingPart().elements[0].Value(3), 4.0);
    ASSERT_EQ(tool.GetHolderPart().elements.size(), 1u);
    EXPECT_EQ(tool.GetHolderPart().elements[0].Value(3), 6.0);
    EXPECT_TRUE(tool.GetAddingMode());
}

TEST_F(twNCTranslatorActionsTest, RedeclaredPartDropsTheElementPosition) {
    // After CUTTING is declared again its former elements are gone; a parameter then has nothing to
    // change instead of writing through a stale position.
    Script(actions, {"CreateGenericTool", "SetInlineCuttingToolPart", "AddStraightLine", "AddStraightLine",
                     "SetInlineCuttingToolPart", "=4", "GetDoubleFP", "SetRadius", "OutputInstruction"});
    // Both lines went with the earlier cutting declaration, and the radius after the second
    // declaration finds no element.
    EXPECT_TRUE(sink.Get<twGenericToolDefInstruction>().GetCuttingPart().elements.empty());
}

TEST_F(twNCTranslatorActionsTest, FilePartsGetTheirNames) {
    // An empty inline cutting part, then shaft and arbor from files; the expected order is {4, 0},
    // shaft before arbor as declared.
    Script(actions, {"CreateGenericTool", "SetInlineCuttingToolPart", "SetFileShaftToolPart", "=shaft.stl",
                     "GetFileName", "SetFilename", "SetFileArborToolPart", "=arbor.stl", "GetFileName",
                     "SetFilename", "OutputInstruction"});
    const auto& tool = sink.Get<twGenericToolDefInstruction>();
    EXPECT_EQ(Order(tool), (std::vector<std::uint32_t>{4, 0}));
    // A file part records its source as File and keeps its name as a UTF-32 string.
    EXPECT_EQ(tool.GetShaftPart().source, twNCToolPart::File);
    EXPECT_EQ(tool.GetShaftPart().fileName, U"shaft.stl");
    EXPECT_EQ(tool.GetArborPart().fileName, U"arbor.stl");

    // A generic lathe tool takes the same part words; its holder name holds non-ASCII bytes that
    // must come out as the code points checked below.
    Script(actions, {"CreateGenericLatheTool", "SetInlineCuttingToolPart", "AddArc", "SetFileHolderToolPart",
                     "=h\xC3\xBClle.stl", "GetFileName", "SetFilename", "OutputInstruction"});
    const auto& lathe = sink.Get<twGenericLatheToolDefInstruction>(1);
    EXPECT_EQ(lathe.GetCuttingPart().elements.size(), 1u);
    EXPECT_EQ(lathe.GetHolderPart().source, twNCToolPart::File);
    EXPECT_EQ(lathe.GetHolderPart().fileName, U"h\u00FClle.stl");
    // Generic lathe tools go to slot 16, generic tools to 15.
    EXPECT_EQ(sink.records[1].slot, 16);
}

TEST_F(twNCTranslatorActionsTest, ToolPartIsClearedByOutput) {
    Script(actions, {"CreateGenericTool", "SetInlineCuttingToolPart", "OutputInstruction"});
    // The statement is finished: an element word now has no part to go to.
    EXPECT_THROW(Fire(actions, "AddArc"), twNCTranslatorError);
}

// --- file names -------------------------------------------------------------------------------------

TEST_F(twNCTranslatorActionsTest, FileNamesAreReadAsUtf8) {
    // Name bytes pushed one by one are decoded as UTF-8 into the u32string the instruction
    // returns.
    Script(actions, {"CreateFileStock", "=a b\xE2\x82\xAC\xF0\x9F\x98\x80.stl", "GetFileName", "SetFilename",
                     "OutputInstruction"});
    EXPECT_EQ(sink.Get<twFileStockDefInstruction>().GetFilename(), U"a b\u20AC\U0001F600.stl");
}

TEST_F(twNCTranslatorActionsTest, InvalidUtf8NamesRaiseAndHandNothingOn) {
    const std::string_view names[] = {
        "\xFF.stl",         // never a UTF-8 byte
        "a\xC3",            // truncated sequence at the end
        "\xC0\xAF.stl",     // overlong
        "\xED\xA0\x80.stl", // surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\x80",             // lone continuation byte
    };
    // Each name starts a new combine-file statement; the bytes are pushed directly, without
    // Script.
    for (std::string_view name : names) {
        Fire(actions, "CreateStockCombineFile");
        for (char c : name)
            actions.PushCurrentSymbol(static_cast<unsigned char>(c));
        try {
            // The decoding happens in GetFileName, so the error is thrown there, before any setter
            // runs.
            Fire(actions, "GetFileName");
            ADD_FAILURE() << "accepted";
        } catch (const twNCTranslatorError& e) {
            // The message must name the encoding so the reader sees why the name was refused.
            EXPECT_NE(std::string(e.what()).find("UTF-8"), std::string::npos) << e.what();
        }
    }
    // No statement was output, so the sink stays empty.
    EXPECT_TRUE(sink.records.empty());
    // The collected bytes are gone: the next name starts afresh.
    Script(actions, {"=ok.stl", "GetFileName", "SetFilename", "OutputInstruction"});
    // The current type is still the combine file from the last loop pass, so this name lands
    // there.
    EXPECT_EQ(sink.Get<twFileCombineStockInstruction>().GetFilename(), U"ok.stl");
}

TEST_F(twNCTranslatorActionsTest, FileNamesGoToEveryNamedType) {
    // The seven creators whose instruction derives from twFilenameData.
    const std::string_view creators[] = {
        "CreateFileStock",     "CreateTargetFile",       "CreateStockCombineFile", "CreateStockSubstractFile",
        "CreateCollisionFile", "CreateEngagementOutput", "CreateAddCollisionMesh"};
    for (std::string_view create : creators)
        Script(actions, {create, "=n.stl", "GetFileName", "SetFilename", "OutputInstruction"});
    ASSERT_EQ(sink.records.size(), std::size(creators));
    // The visitor yields the twFilenameData base when the alternative has one and nullptr
    // otherwise; if constexpr keeps the pointer conversion from being compiled for types without
    // that base.
    for (const auto& record : sink.records) {
        const auto* named = boost::apply_visitor(
            [](const auto& i) -> const twFilenameData* {
                if constexpr (std::is_base_of_v<twFilenameData, std::decay_t<decltype(i)>>)
                    return &i;
                else
                    return nullptr;
            },
            record.instruction);
        ASSERT_NE(named, nullptr);
        EXPECT_EQ(named->GetFilename(), U"n.stl");
    }
}

// --- numbers ----------------------------------------------------------------------------------------

TEST(twNCNumbers, LongestValidPrefix) {
    struct Case {
        const char* text;
        double value;
    };
    // Each text keeps its longest prefix that is a number: '1-2+e' stops at the minus and gives 1,
    // '1E-3e2' stops at the second e and gives 0.001, '1.2.3' gives 1.2, and texts with no digits
    // before the first bad byte, such as '+-1' or 'e5', give 0. '1e400' overflows to HUGE_VAL.
    const Case cases[] = {
        {"1-2+e", 1.0}, {"", 0.0},      {"+", 0.0},   {"-", 0.0},      {".", 0.0},
        {"e5", 0.0},    {"1e", 1.0},    {"1e+", 1.0}, {"-.5e1", -5.0}, {"1.5E+2", 150.0},
        {"..1", 0.0},   {"1.2.3", 1.2}, {"+-1", 0.0}, {"007", 7.0},    {"1E-3e2", 0.001},
        {"12-", 12.0},  {"-0", -0.0},   {"3.", 3.0},  {"0.1", 0.1},    {"1e400", HUGE_VAL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseNCNumber(c.text), c.value) << c.text;
        // atof follows the C library's current locale, which reads '.' here because no other
        // locale has been set.
        EXPECT_EQ(ParseNCNumber(c.text), std::atof(c.text)) << c.text << " (as the C library reads it)";
    }
    // -0.0 == 0.0, so the EXPECT_EQ above cannot see the sign; signbit checks that '-0' keeps it.
    EXPECT_TRUE(std::signbit(ParseNCNumber("-0")));
}

TEST(twNCNumbers, AgreesWithTheCLibraryToTheLastBit) {
    // Rounding ties, the ends of the normal range, subnormals, overflow and long digit strings: the
    // value must be the one the C library gives, bit for bit.
    const char* const texts[] = {
        "0.1",
        "123.456",
        "-44.999",
        "9007199254740993",
        "9007199254740995",
        "1e23",
        "8.5e-1",
        ".000001",
        "2.2250738585072014e-308",
        "2.2250738585072011e-308",
        "4.9e-324",
        "1e-320",
        "1e-400",
        "1.7976931348623157e308",
        "1.7976931348623159e308",
        "0.0",
        "-0.000",
        "00000.5000",
        "123456789012345678901234567890.123456789",
        "0.30000000000000000000000000000000000000000000001",
        "7.0000000000000008881784197001252323389053344726562",
        // Around the limits of the quick conversion of plain decimals.
        "9007199254740992",
        "-9007199254740992",
        "9007199254740993.0",
        "1234567890123456789",
        "12345678901234567890",
        "0.0000000000000000000001",
        "0.00000000000000000000001",
        "-1.000000000000000000000",
        "4503599627370497.5",
    };
    for (const char* text : texts) {
        // strtod is the reference value; its end pointer is not needed.
        const double expected = std::strtod(text, nullptr);
        const double actual = ParseNCNumber(text);
        // memcmp on the bytes, not ==, so -0.0 against 0.0 counts as a difference.
        EXPECT_EQ(std::memcmp(&expected, &actual, sizeof actual), 0) << text;
    }
}

// Plain decimals of every length and point position, as NC programs write them: bit for bit the
// C library's value, in double and narrowed to single precision.
TEST(twNCNumbers, PlainDecimalsAgreeWithTheCLibrary) {
    // A fixed seed gives the same 200000 texts on every run, so a failure can be reproduced.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    // A xorshift step: three shift-and-xor operations on the 64-bit state, which is then returned
    // as the next value.
    const auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 200000; ++i) {
        // From 1 to 24 digits.
        const std::size_t length = 1 + next() % 24;
        // About one text in three is negative.
        std::string text = next() % 3 == 0 ? "-" : "";
        for (std::size_t k = 0; k < length; ++k)
            text += static_cast<char>('0' + next() % 10);
        // point ranges over 0 to length+1; length+1 means no point, so whole numbers are included.
        const std::size_t point = next() % (length + 2);
        if (point <= length)
            text.insert(text.size() - length + point, ".");
        const double expected = std::strtod(text.c_str(), nullptr);
        const double actual = ParseNCNumber(text.c_str());
        // ASSERT stops at the first differing text instead of reporting thousands.
        ASSERT_EQ(std::memcmp(&expected, &actual, sizeof actual), 0) << text;
        // Narrowing the parsed double must match the C cast of the reference value.
        ASSERT_EQ(NarrowToFloat(actual), static_cast<float>(expected)) << text;
    }
}

TEST(twNCNumbers, NarrowingToSinglePrecision) {
    // 0.1 narrows to the float nearest the double 0.1, the same as the literal 0.1f.
    EXPECT_EQ(NarrowToFloat(0.1), 0.1f);
    EXPECT_EQ(NarrowToFloat(-2.5), -2.5f);
    // 1e39 is above the float range, so it narrows to infinity with its sign.
    EXPECT_EQ(NarrowToFloat(1e39), std::numeric_limits<float>::infinity());
    EXPECT_EQ(NarrowToFloat(-1e39), -std::numeric_limits<float>::infinity());
    // Above the largest float but closer to it than to the overflow threshold: rounds to FLT_MAX.
    EXPECT_EQ(NarrowToFloat(static_cast<double>(FLT_MAX) + 0x1p102), FLT_MAX);
    EXPECT_EQ(NarrowToFloat(-(static_cast<double>(FLT_MAX) + 0x1p102)), -FLT_MAX);
    // FLT_MAX plus 2^103 lies exactly halfway to the next step of 2^104; round-to-nearest-even
    // picks the even neighbour, the overflow value, so the result is infinity.
    EXPECT_EQ(NarrowToFloat(static_cast<double>(FLT_MAX) + 0x1p103), std::numeric_limits<float>::infinity());
    // 1e-50 is far below the smallest float subnormal, so it becomes zero.
    EXPECT_EQ(NarrowToFloat(1e-50), 0.0f);
    // NaN narrows to NaN; isnan is used because NaN never compares equal.
    EXPECT_TRUE(std::isnan(NarrowToFloat(std::numeric_limits<double>::quiet_NaN())));
}

TEST_F(twNCTranslatorActionsTest, SingleAndDoubleConversions) {
    // 0.1 and 16777217 are not floats: the single number is the double result narrowed.
    Script(actions, {"=0.1", "GetSingleFP", "=0.1", "GetDoubleFP"});
    // The single value is 0.1 parsed as a double and then narrowed, which equals 0.1f.
    EXPECT_EQ(actions.GetSingleNumber(), 0.1f);
    EXPECT_EQ(actions.GetDoubleNumber(), 0.1);
    // 16777217 is 2^24 + 1, halfway between the floats 16777216 and 16777218; the tie goes to the
    // even 16777216, while the double keeps it exactly.
    Script(actions, {"=16777217", "GetSingleFP", "=16777217", "GetDoubleFP"});
    EXPECT_EQ(actions.GetSingleNumber(), 16777216.0f);
    EXPECT_EQ(actions.GetDoubleNumber(), 16777217.0);
    // Each conversion starts from an empty text.
    Script(actions, {"=2", "GetSingleFP", "GetSingleFP"});
    // The second GetSingleFP reads an empty text, and an empty text gives 0.
    EXPECT_EQ(actions.GetSingleNumber(), 0.0f);
    // Single values reach float fields, double values double fields.
    Script(actions, {"CreateDrillLatheTool", "=0.1", "GetDoubleFP", "SetRadius", "CreateCylinderStock",
                     "=0.1", "GetSingleFP", "SetRadius"});
    // The current instruction is now the cylinder stock.
    EXPECT_EQ(static_cast<const twCylinderStockDefInstruction&>(actions.GetCurrentInstruction()).GetRadius(),
              0.1f);
}

TEST_F(twNCTranslatorActionsTest, CommaDecimalProcessLocaleGivesTheSameValues) {
    // An empty name means no decimal-comma locale is available.
    const nctest::CommaLocale& comma = nctest::SharedCommaLocale();
    if (comma.Name().empty())
        GTEST_SKIP() << "no locale with a decimal comma is installed and none could be generated "
                        "(install the 'locales' package for its sources)";
    nctest::ThreadLocale locale(comma.Name());
    ASSERT_TRUE(locale.Active());
    // With a decimal comma the C library stops '1.5' at the point and gives 1; any other result
    // means the locale is not in force.
    ASSERT_EQ(std::atof("1.5"), 1.0) << "the locale does not read a decimal point, the test shows nothing";

    // The translator must still read '.' as the decimal point under that locale.
    Script(actions, {"=1.5", "GetSingleFP", "=-2.25e1", "GetDoubleFP"});
    EXPECT_EQ(actions.GetSingleNumber(), 1.5f);
    EXPECT_EQ(actions.GetDoubleNumber(), -22.5);
    // ParseNCNumber does not follow the locale: the comma is not part of a number, so '1,5' gives
    // 1.
    EXPECT_EQ(ParseNCNumber("1,5"), 1.0) << "a comma ends the number";
    EXPECT_EQ(ParseNCNumber("0.1"), 0.1);
}

// --- correcting-mode helpers ------------------------------------------------------------------------

TEST(twNCTranslatorHelpers, FilenameDataAndStockDefinition) {
    // A file stock carries a name and is also a stock definition; both lookups must resolve to
    // this same object.
    twFileStockDefInstruction file;
    file.SetFilename(U"s.stl");
    EXPECT_EQ(GetInstructionFilenameData(twNCInstructionType::FileStockDef, file).GetFilename(), U"s.stl");
    // Compares addresses, so the lookup returns the instruction's own stock base, not a copy.
    EXPECT_EQ(&GetInstructionStockDefinition(twNCInstructionType::FileStockDef, file),
              static_cast<const twStockDefInstruction*>(&file));
    twFileTargetDefInstruction target;
    // Each type whose name the correcting mode asks for must be accepted.
    EXPECT_NO_THROW(GetInstructionFilenameData(twNCInstructionType::FileTargetDef, target));
    EXPECT_NO_THROW(
        GetInstructionFilenameData(twNCInstructionType::FileCombineStock, twFileCombineStockInstruction()));
    EXPECT_NO_THROW(GetInstructionFilenameData(twNCInstructionType::FileSubstractStock,
                                               twFileSubstractStockInstruction()));
    EXPECT_NO_THROW(
        GetInstructionFilenameData(twNCInstructionType::FileCollisionDef, twFileCollisionDefInstruction()));
    EXPECT_NO_THROW(
        GetInstructionStockDefinition(twNCInstructionType::CubeStockDef, twCubeStockDefInstruction()));
    EXPECT_NO_THROW(GetInstructionStockDefinition(twNCInstructionType::CylinderStockDef,
                                                  twCylinderStockDefInstruction()));

    // Types 17 and 23 carry a name too, but the correcting mode does not ask for it.
    EXPECT_THROW(GetInstructionFilenameData(twNCInstructionType::EngagementOutputFileDef,
                                            twEngagementOutputFileDefInstruction()),
                 twNCTranslatorError);
    EXPECT_THROW(
        GetInstructionFilenameData(twNCInstructionType::AddCollisionMesh, twAddCollisionMeshInstruction()),
        twNCTranslatorError);
    EXPECT_THROW(
        GetInstructionStockDefinition(twNCInstructionType::ProfileStockDef, twProfileStockDefInstruction()),
        twNCTranslatorError);
    EXPECT_THROW(GetInstructionStockDefinition(twNCInstructionType::Move, twMoveInstruction()),
                 twNCTranslatorError);
    // A type id that does not match the instruction is refused rather than cast blindly.
    EXPECT_THROW(GetInstructionFilenameData(twNCInstructionType::FileStockDef, target), twNCTranslatorError);
    // Same for the stock lookup: the file stock object is not a cube stock, whatever the type id
    // says.
    EXPECT_THROW(GetInstructionStockDefinition(twNCInstructionType::CubeStockDef, file), twNCTranslatorError);
}
