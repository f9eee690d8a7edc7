// The translator over the real NC grammar table: NC text in, instructions at the handler slots out.
#include "twNCTranslator.h"
#include "twNCGrammarResource.h"
#include "twNCRecordingSink.h"
#include "twNCTestLocale.h"

#include "misc/twException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

using namespace VerifierUtil;

namespace {

// Runs NC text through twNCBinaryTranslator built from the real grammar table, byte by byte
// through ProcessCharacter, and checks the instructions a RecordingSink receives with their
// handler slots. ThrowingTranslator turns the translator's syntax-error report into a SyntaxError
// exception carrying the text, position and automaton states, so a feed stops at the offending
// byte. Table and debug-name files are looked up beside the test executable, found through the
// Linux /proc/self/exe link. Cases cover each instruction type, generic tool parts, refused words
// and names, number reading under a comma locale, syntax-error texts and the plain report to
// standard output.
std::filesystem::path ExecutableDirectory() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

// The debug-symbol names file beside the executable, converted to the translator's string type.
misc::twstring NamesFilePath() {
    return misc::FromUtf8((ExecutableDirectory() / "parserDebugSymbols.bin").string());
}

// A copy of everything OnSyntaxError receives, plus the text and position, so checks can compare
// them after the throw.
struct SyntaxError {
    std::string text;
    // Lines count from 0, as the expected texts show.
    std::uint64_t line;
    // Counts the bytes read on the line including the offending one: 'cut ;' fails at column 1.
    std::uint64_t column;
    unsigned short previousState;
    unsigned char input;
    unsigned short newState;
};

// Raises the report, as the interpreter's parser does, instead of printing it.
class ThrowingTranslator : public twNCBinaryTranslator {
public:
    using twNCBinaryTranslator::twNCBinaryTranslator;

protected:
    // Throwing here leaves ProcessCharacter at the offending byte, so GetLine and GetColumn still
    // point at it.
    void OnSyntaxError(unsigned short previousState, unsigned char input, unsigned short newState) override {
        throw SyntaxError{ComposeSyntaxErrorText(previousState, input, newState),
                          GetLine(),
                          GetColumn(),
                          previousState,
                          input,
                          newState};
    }
};

// Copies the embedded grammar bytes into a string so an istringstream can serve them like a file.
std::string BuiltInTable() {
    return std::string(reinterpret_cast<const char*>(GetNCGrammarData()), GetNCGrammarSize());
}

class twNCBinaryTranslatorTest : public ::testing::Test {
protected:
    // The default names path does not exist, so syntax errors carry no debug line.
    explicit twNCBinaryTranslatorTest(misc::twstring namesPath = L"/nonexistent/parserDebugSymbols.bin") {
        std::istringstream table(BuiltInTable());
        // The translator keeps using sink, which is declared before translator and so outlives it.
        translator = std::make_unique<ThrowingTranslator>(table, namesPath, sink);
    }

    // Bytes go in as unsigned char so values above 0x7F are not negative.
    void Feed(std::string_view text) {
        for (char c : text)
            translator->ProcessCharacter(static_cast<unsigned char>(c));
    }

    // The one instruction that the program hands on, as T.
    template <class T>
    const T& One(std::string_view program, int slot) {
        // Feeds the program, then expects exactly one record at the given slot before reading
        // record 0 as T.
        Feed(program);
        EXPECT_EQ(sink.records.size(), 1u) << program;
        if (!sink.records.empty()) {
            EXPECT_EQ(sink.records[0].slot, slot) << program;
        }
        return sink.Get<T>();
    }

    SyntaxError ExpectSyntaxError(std::string_view text) {
        try {
            // Returns the first syntax error; bytes after it are never fed.
            Feed(text);
        } catch (const SyntaxError& e) {
            return e;
        }
        // No error: reported as a failure, and a zero-filled SyntaxError is returned so the caller
        // can continue.
        ADD_FAILURE() << "no syntax error in: " << text;
        return {};
    }

    RecordingSink sink;
    std::unique_ptr<ThrowingTranslator> translator;
};

class twNCBinaryTranslatorNamesTest : public twNCBinaryTranslatorTest {
protected:
    // The base fixture with the real names file, so syntax errors get the debug line.
    twNCBinaryTranslatorNamesTest() : twNCBinaryTranslatorTest(NamesFilePath()) {}
};

} // namespace

TEST_F(twNCBinaryTranslatorTest, EveryActionOfTheTableHasARoutine) {
    // Grammar outputs are routine names in braces; PushCurrentSymbol is bound apart from the
    // table, so it is added by hand.
    std::set<std::string> ours = {"{PushCurrentSymbol}"};
    for (const twNCTranslatorActionEntry& entry : twNCTranslatorActionTable)
        ours.insert("{" + std::string(entry.name) + "}");
    const auto& names = translator->GetOutputNames();
    // 153 outputs, the same count the actions test derives from the table plus PushCurrentSymbol.
    EXPECT_EQ(names.size(), 153u);
    // Each grammar output must map to exactly one routine name.
    for (const std::string& name : names)
        EXPECT_EQ(ours.count(name), 1u) << name;
}

TEST_F(twNCBinaryTranslatorTest, TableFromAFile) {
    // Table and names are read from files beside the executable instead of the embedded copy.
    const misc::twstring tablePath = misc::FromUtf8((ExecutableDirectory() / "parserSpec.bin").string());
    ThrowingTranslator fromFile(tablePath, NamesFilePath(), sink);
    for (char c : std::string_view("CUT X 1 ;"))
        fromFile.ProcessCharacter(static_cast<unsigned char>(c));
    ASSERT_EQ(sink.records.size(), 1u);
    EXPECT_EQ(sink.Get<twMoveInstruction>().GetToolTipPosX(), 1.0f);
}

// Translators made from one grammar share nothing but the table: each starts at the beginning, with
// its own sink, whatever the others have read.
TEST_F(twNCBinaryTranslatorTest, TranslatorsFromOneGrammar) {
    std::istringstream table(BuiltInTable());
    // An empty names path: no debug names.
    const twNCGrammar grammar(table, L"");
    RecordingSink first, second;
    ThrowingTranslator a(grammar, first);
    // a hands on the first move and stays inside the second, which has no semicolon.
    for (char c : std::string_view("CUT X 1 ;CUT Y"))
        a.ProcessCharacter(static_cast<unsigned char>(c));
    ThrowingTranslator b(grammar, second);
    // b reads a tool, a line feed and a move, giving two records of its own.
    for (char c : std::string_view("TOOL 6 0 20 ;\nCUT X 2 ;"))
        b.ProcessCharacter(static_cast<unsigned char>(c));
    ASSERT_EQ(first.records.size(), 1u);
    ASSERT_EQ(second.records.size(), 2u);
    EXPECT_EQ(second.Get<twMoveInstruction>(1).GetToolTipPosX(), 2.0f);
    // Lines count from 0, so one line feed gives 1.
    EXPECT_EQ(b.GetLine(), 1u);
    EXPECT_TRUE(a.IsPending());
    // A lone ';' after a finished statement is a syntax error for b, whatever a holds.
    EXPECT_THROW(b.ProcessCharacter(';'), SyntaxError) << "the grammar's own error state";
}

// --- each instruction type ------------------------------------------------------------------------------

TEST_F(twNCBinaryTranslatorTest, CubeStock) {
    // STOCK is accepted as a short form of STOCKCUBE; both give slot 27 and the same values.
    for (const char* program : {"STOCKCUBE 0 -1 -2 1 2 3 ;", "STOCK 0 -1 -2 1 2 3 ;"}) {
        // One expects exactly one record, so the sink is emptied before each program.
        sink.records.clear();
        const auto& cube = One<twCubeStockDefInstruction>(program, 27);
        EXPECT_TRUE(cube.IsValid());
        EXPECT_EQ(cube.GetBottomLeftX(), 0.0f);
        EXPECT_EQ(cube.GetBottomLeftY(), -1.0f);
        EXPECT_EQ(cube.GetBottomLeftZ(), -2.0f);
        EXPECT_EQ(cube.GetUpperRightX(), 1.0f);
        EXPECT_EQ(cube.GetUpperRightY(), 2.0f);
        EXPECT_EQ(cube.GetUpperRightZ(), 3.0f);
    }
}

TEST_F(twNCBinaryTranslatorTest, CylinderStock) {
    // Numbers in order: height, radius, position X Y Z, axis X Y Z.
    const auto& c = One<twCylinderStockDefInstruction>("STOCKCYLINDER 10 5 1 2 3 0 0.5 1 ;", 26);
    EXPECT_TRUE(c.IsValid());
    EXPECT_EQ(c.GetHeight(), 10.0f);
    EXPECT_EQ(c.GetRadius(), 5.0f);
    EXPECT_EQ(c.GetPositionX(), 1.0f);
    EXPECT_EQ(c.GetPositionY(), 2.0f);
    EXPECT_EQ(c.GetPositionZ(), 3.0f);
    EXPECT_EQ(c.GetAxisX(), 0.0f);
    EXPECT_EQ(c.GetAxisY(), 0.5f);
    EXPECT_EQ(c.GetAxisZ(), 1.0f);
}

TEST_F(twNCBinaryTranslatorTest, ProfileStock) {
    // The profile of the actions test as NC words: ps and pe set line start and end; pc, ra,
    // astart and asweep set the arc.
    const auto& p = One<twProfileStockDefInstruction>(
        "STOCKPROFILE Z LINE ps 0 0 pe 10 0 ARC pc 10 5 ra 5 astart 270 asweep 180 ;", 24);
    EXPECT_EQ(p.GetRotationAxis(), twNCAxis::Z);
    ASSERT_EQ(p.GetElements().size(), 2u);
    EXPECT_EQ(p.GetElements()[0].kind, twNCProfileElement::Line);
    EXPECT_EQ(p.GetElements()[0].values, (std::array<double, 5>{0, 0, 10, 0, 0}));
    EXPECT_EQ(p.GetElements()[1].kind, twNCProfileElement::Arc);
    EXPECT_EQ(p.GetElements()[1].values, (std::array<double, 5>{10, 5, 5, 270, 180}));
}

TEST_F(twNCBinaryTranslatorTest, ProfileElementSpellings) {
    // Keywords are accepted in more than one case, pa serves as a start point, pm as a centre and
    // radius as ra.
    const auto& p = One<twProfileStockDefInstruction>(
        "STOCKPROFILE Y Line pa 1 2 pe 3 4 line ps 5 6 pe 7 8 Arc pm 1 1 radius 2 arc pa 9 9 pe 9 9 ra 3 ;",
        24);
    EXPECT_EQ(p.GetRotationAxis(), twNCAxis::Y);
    ASSERT_EQ(p.GetElements().size(), 4u);
    EXPECT_EQ(p.GetElements()[0].values, (std::array<double, 5>{1, 2, 3, 4, 0}));
    EXPECT_EQ(p.GetElements()[1].values, (std::array<double, 5>{5, 6, 7, 8, 0}));
    EXPECT_EQ(p.GetElements()[2].values, (std::array<double, 5>{1, 1, 2, 0, 0}));
    // An arc's "pa" and "pe" only fill the scratch point.
    EXPECT_EQ(p.GetElements()[3].values, (std::array<double, 5>{0, 0, 3, 0, 0}));
}

TEST_F(twNCBinaryTranslatorTest, FileStock) {
    // Quoted names may hold spaces and semicolons, an unquoted name may hold a quote, and a
    // backslash stays in the name.
    const std::pair<const char*, std::u32string> cases[] = {
        {"STOCKFILE 'a b.stl' ;", U"a b.stl"},
        {"STOCKFILE a'b ;", U"a'b"},
        {"STOCKFILE 'x;y.stl' ;", U"x;y.stl"},
        {"STOCKFILE sub\\st\xC3\xBC\x63k.stl ;", U"sub\\st\u00FCck.stl"},
    };
    for (const auto& [program, name] : cases) {
        sink.records.clear();
        const auto& f = One<twFileStockDefInstruction>(program, 25);
        EXPECT_EQ(f.GetFilename(), name) << program;
        EXPECT_TRUE(f.IsValid());
    }
}

TEST_F(twNCBinaryTranslatorTest, BasicTool) {
    // Three numbers give diameter, corner radius and height; five add shoulder height and top
    // diameter, which sets both given flags.
    Feed("TOOL 10 0.5 50 ;TOOL 10 0 50 40 12 ;");
    ASSERT_EQ(sink.records.size(), 2u);
    EXPECT_EQ(sink.records[0].slot, 23);
    const auto& plain = sink.Get<twBasicToolDefInstruction>(0);
    EXPECT_EQ(plain.GetDiameter(), 10.0f);
    EXPECT_EQ(plain.GetCornerRadius(), 0.5f);
    EXPECT_EQ(plain.GetHeight(), 50.0f);
    EXPECT_FALSE(plain.IsShoulderHeightGiven());
    EXPECT_FALSE(plain.IsDiameterTopGiven());
    const auto& shouldered = sink.Get<twBasicToolDefInstruction>(1);
    EXPECT_EQ(shouldered.GetShoulderHeight(), 40.0f);
    EXPECT_EQ(shouldered.GetDiameterTop(), 12.0f);
    EXPECT_TRUE(shouldered.IsShoulderHeightGiven());
    EXPECT_TRUE(shouldered.IsDiameterTopGiven());
}

TEST_F(twNCBinaryTranslatorTest, CylinderLatheTool) {
    // Lathe tools end with the extrusion vector as X, Y and Z words.
    const auto& t = One<twCylinderLatheToolDefInstruction>("LATHETOOL CYLINDER 10 X 0 Y 0.5 Z 1 ;", 20);
    EXPECT_EQ(t.GetDiameter(), 10.0f);
    EXPECT_EQ(t.GetExtrusionVectorX(), 0.0f);
    EXPECT_EQ(t.GetExtrusionVectorY(), 0.5f);
    EXPECT_EQ(t.GetExtrusionVectorZ(), 1.0f);
}

TEST_F(twNCBinaryTranslatorTest, DiamondLatheTool) {
    const auto& t =
        One<twDiamondLatheToolDefInstruction>("LATHETOOL DIAMOND 0.4 12.7 55 3 X 0 Y 1 Z 0 ;", 19);
    EXPECT_EQ(t.GetNoseRadius(), 0.4);
    EXPECT_EQ(t.GetInternalCircumscribedDiameter(), 12.7);
    EXPECT_EQ(t.GetNoseAngle(), 55.0);
    EXPECT_EQ(t.GetMountAngle(), 3.0);
    EXPECT_EQ(t.GetExtrusionVectorY(), 1.0f);
}

TEST_F(twNCBinaryTranslatorTest, DrillLatheTool) {
    const auto& t = One<twDrillLatheToolDefInstruction>("LATHETOOL DRILL 0.1 50 118 X 0 Y 0 Z 1 ;", 18);
    EXPECT_EQ(t.GetRadius(), 0.1) << "a double value, not a narrowed one";
    EXPECT_EQ(t.GetLength(), 50.0);
    EXPECT_EQ(t.GetAngle(), 118.0);
    EXPECT_EQ(t.GetExtrusionVectorZ(), 1.0f);
}

TEST_F(twNCBinaryTranslatorTest, TrapezLatheTool) {
    // Eight numbers fill horizontal length, vertical height, both side angles, corner radius,
    // mount angle and the two offsets.
    const auto& t =
        One<twTrapezLatheToolDefInstruction>("LATHETOOL TRAPEZ 1 2 3 4 0.5 6 7 8 X 1 Y 0 Z 0 ;", 17);
    EXPECT_EQ(t.GetHorizontalLength(), 1.0);
    EXPECT_EQ(t.GetVerticalHeight(), 2.0);
    EXPECT_EQ(t.GetSideAngle1(), 3.0);
    EXPECT_EQ(t.GetSideAngle2(), 4.0);
    EXPECT_EQ(t.GetCornerRadius(), 0.5);
    EXPECT_EQ(t.GetMountAngle(), 6.0);
    EXPECT_EQ(t.GetOffsetX(), 7.0);
    EXPECT_EQ(t.GetOffsetY(), 8.0);
    EXPECT_EQ(t.GetExtrusionVectorX(), 1.0f);
}

TEST_F(twNCBinaryTranslatorTest, GenericLatheTool) {
    // The LINE before any part word goes to the cutting part, which CUTTING later declares again
    // with an arc; HOLDERFILE names the holder.
    const auto& t = One<twGenericLatheToolDefInstruction>(
        "LATHETOOL GENERIC LINE ps 0 0 pe 1 1 HOLDERFILE h.stl CUTTING ARC pc 1 1 ra 2 ;", 16);
    ASSERT_EQ(t.GetCuttingPart().elements.size(), 1u) << "the second CUTTING replaced the line";
    EXPECT_EQ(t.GetCuttingPart().elements[0].kind, twNCProfileElement::Arc);
    EXPECT_EQ(t.GetHolderPart().source, twNCToolPart::File);
    EXPECT_EQ(t.GetHolderPart().fileName, U"h.stl");
}

TEST_F(twNCBinaryTranslatorTest, WireAndLaserTools) {
    // Both tools go to slot 14; the first number is the diameter, the second the length.
    Feed("WTOOL 0.2 100 ;LTOOL 0.3 50 ;");
    ASSERT_EQ(sink.records.size(), 2u);
    EXPECT_EQ(sink.records[1].slot, 14);
    const auto& wire = sink.Get<twWireToolDefInstruction>(0);
    EXPECT_TRUE(wire.IsWire());
    EXPECT_EQ(wire.GetDiameter(), 0.2f);
    EXPECT_EQ(wire.GetLength(), 100.0f);
    const auto& laser = sink.Get<twWireToolDefInstruction>(1);
    EXPECT_FALSE(laser.IsWire());
    EXPECT_EQ(laser.GetDiameter(), 0.3f);
}

TEST_F(twNCBinaryTranslatorTest, TurningRotaryAxis) {
    // The axis word picks the axis; one record per statement, all at slot 9.
    Feed("SETTURNINGROTARYAXIS X ; SETTURNINGROTARYAXIS Y ; SETTURNINGROTARYAXIS Z ;");
    ASSERT_EQ(sink.records.size(), 3u);
    EXPECT_EQ(sink.records[2].slot, 9);
    EXPECT_EQ(sink.Get<twTurningRotaryAxisInstruction>(0).GetAxis(), twNCAxis::X);
    EXPECT_EQ(sink.Get<twTurningRotaryAxisInstruction>(1).GetAxis(), twNCAxis::Y);
    EXPECT_EQ(sink.Get<twTurningRotaryAxisInstruction>(2).GetAxis(), twNCAxis::Z);
}

TEST_F(twNCBinaryTranslatorTest, TargetFile) {
    // Four target statements, each adding optional numbers: gouge threshold, excess threshold,
    // then four colour components.
    Feed("TARGETFILE t.stl ;\nTARGETFILE t.stl -0.2 ;\nTARGETFILE t.stl -0.2 0.3 ;\n"
         "TARGETFILE t.stl -0.2 0.3 0 1 0.25 0.5 ;\n");
    ASSERT_EQ(sink.records.size(), 4u);
    EXPECT_EQ(sink.records[0].slot, 10);
    const auto& none = sink.Get<twFileTargetDefInstruction>(0);
    EXPECT_EQ(none.GetFilename(), U"t.stl");
    EXPECT_FALSE(none.IsGougeThresholdGiven());
    EXPECT_FALSE(none.IsExcessThresholdGiven());
    // Without the optional numbers the thresholds are -0.1 and 0.1 and the given flags stay false.
    EXPECT_EQ(none.GetGougeThreshold(), -0.1f);
    EXPECT_EQ(none.GetExcessThreshold(), 0.1f);
    const auto& gouge = sink.Get<twFileTargetDefInstruction>(1);
    EXPECT_TRUE(gouge.IsGougeThresholdGiven());
    EXPECT_FALSE(gouge.IsExcessThresholdGiven());
    EXPECT_EQ(gouge.GetGougeThreshold(), -0.2f);
    const auto& both = sink.Get<twFileTargetDefInstruction>(2);
    EXPECT_TRUE(both.IsExcessThresholdGiven());
    EXPECT_EQ(both.GetExcessThreshold(), 0.3f);
    // Without colour numbers red is 1.
    EXPECT_EQ(both.GetRedColorComponent(), 1.0f);
    const auto& coloured = sink.Get<twFileTargetDefInstruction>(3);
    EXPECT_EQ(coloured.GetRedColorComponent(), 0.0f);
    EXPECT_EQ(coloured.GetGreenColorComponent(), 1.0f);
    EXPECT_EQ(coloured.GetBlueColorComponent(), 0.25f);
    EXPECT_EQ(coloured.GetAlphaColorComponent(), 0.5f);
}

TEST_F(twNCBinaryTranslatorTest, NamedFileInstructions) {
    // One named-file statement of each kind; each goes to its own slot.
    Feed("COMBINEFILE c.stl ; SUBTRACTFILE s.stl ; COLLISIONFILE k.stl ; ENGAGEMENTOUTPUT e.csv ; "
         "ADDCOLLISIONMESH m.stl ;");
    ASSERT_EQ(sink.records.size(), 5u);
    EXPECT_EQ(sink.records[0].slot, 12);
    EXPECT_EQ(sink.Get<twFileCombineStockInstruction>(0).GetFilename(), U"c.stl");
    EXPECT_EQ(sink.records[1].slot, 11);
    EXPECT_EQ(sink.Get<twFileSubstractStockInstruction>(1).GetFilename(), U"s.stl");
    EXPECT_EQ(sink.records[2].slot, 13);
    EXPECT_EQ(sink.Get<twFileCollisionDefInstruction>(2).GetFilename(), U"k.stl");
    EXPECT_EQ(sink.records[3].slot, 8);
    EXPECT_EQ(sink.Get<twEngagementOutputFileDefInstruction>(3).GetFilename(), U"e.csv");
    EXPECT_EQ(sink.records[4].slot, 4);
    EXPECT_EQ(sink.Get<twAddCollisionMeshInstruction>(4).GetFilename(), U"m.stl");
}

TEST_F(twNCBinaryTranslatorTest, SettingsWithOneNumber) {
    // Three one-number settings, at slots 7, 5 and 3.
    Feed("ENGAGEMENTPRECISION 0.01 ; MAXMOVELENGTH 5 ; COLLISIONMESHSAFETY 0.5 ;");
    ASSERT_EQ(sink.records.size(), 3u);
    EXPECT_EQ(sink.records[0].slot, 7);
    EXPECT_EQ(sink.Get<twEngagementPrecisionDefInstruction>(0).GetEngagementPrecision(), 0.01f);
    EXPECT_EQ(sink.records[1].slot, 5);
    EXPECT_EQ(sink.Get<twMaxMoveLengthInstruction>(1).GetMaxMoveLength(), 5.0f);
    EXPECT_EQ(sink.records[2].slot, 3);
    EXPECT_EQ(sink.Get<twCollisionMeshSafetyInstruction>(2).GetCollisionMeshSafety(), 0.5f);
}

TEST_F(twNCBinaryTranslatorTest, MoveWithEveryWord) {
    // Every move word once, with values 1 to 18 in the order the getters below list them, plus
    // RAPID.
    const auto& m = One<twMoveInstruction>("CUT X 1 Y 2 Z 3 TX 4 TY 5 TZ 6 CX 7 CY 8 CZ 9 NX 10 NY 11 NZ 12 "
                                           "U 13 V 14 ROLL 15 THREADPITCH 16 THREADOFFSET 17 A 18 RAPID ;",
                                           22);
    EXPECT_EQ(m.GetMoveKind(), twMoveInstruction::LinearCut);
    const float values[] = {m.GetToolTipPosX(),      m.GetToolTipPosY(),      m.GetToolTipPosZ(),
                            m.GetToolOrientationX(), m.GetToolOrientationY(), m.GetToolOrientationZ(),
                            m.GetArcCenterX(),       m.GetArcCenterY(),       m.GetArcCenterZ(),
                            m.GetArcNormalX(),       m.GetArcNormalY(),       m.GetArcNormalZ(),
                            m.GetWireUpperPosX(),    m.GetWireUpperPosY(),    m.GetRollAngle(),
                            m.GetThreadPitch(),      m.GetThreadOffset(),     m.GetSpindle()};
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(values[i], static_cast<float>(i + 1)) << i;
    // Eighteen number words set the low 18 given flags; RAPID sets IsRapid, not a flag.
    EXPECT_EQ(m.GetGivenFlags(), (1u << 18) - 1);
    EXPECT_TRUE(m.IsRapid());
}

TEST_F(twNCBinaryTranslatorTest, MoveFlagsOnlyForGivenWords) {
    // X twice: the last value wins and only one flag is set; a bare CUT sets none.
    Feed("MOVE X 1 X 2 ;CUT ;THREAD THREADPITCH 1.5 Z -3 ;");
    ASSERT_EQ(sink.records.size(), 3u);
    const auto& move = sink.Get<twMoveInstruction>(0);
    EXPECT_EQ(move.GetMoveKind(), twMoveInstruction::ToolMove);
    EXPECT_EQ(move.GetToolTipPosX(), 2.0f);
    EXPECT_EQ(move.GetGivenFlags(), 1u << twMoveInstruction::ToolTipPosXGiven);
    const auto& bare = sink.Get<twMoveInstruction>(1);
    EXPECT_EQ(bare.GetGivenFlags(), 0u);
    EXPECT_FALSE(bare.IsRapid());
    const auto& thread = sink.Get<twMoveInstruction>(2);
    EXPECT_EQ(thread.GetMoveKind(), twMoveInstruction::ThreadMove);
    EXPECT_EQ(thread.GetGivenFlags(),
              (1u << twMoveInstruction::ThreadPitchGiven) | (1u << twMoveInstruction::ToolTipPosZGiven));
}

TEST_F(twNCBinaryTranslatorTest, MoveKinds) {
    // Move kinds follow the word order, ARCCL as 0 up to MOVECOLLISIONMESH as 9, all at slot 22.
    Feed("ARCCL ; ARCCC ; CUT ; MOVE ; RAPID ; TURN ; THREAD ; WCUT ; WMOVE ; MOVECOLLISIONMESH ;");
    ASSERT_EQ(sink.records.size(), 10u);
    for (int kind = 0; kind < 10; ++kind) {
        EXPECT_EQ(sink.records[kind].slot, 22);
        EXPECT_EQ(sink.Get<twMoveInstruction>(kind).GetMoveKind(), kind);
    }
}

TEST_F(twNCBinaryTranslatorTest, ArcMove) {
    // SWEEP and CW alone set no given flag; the full form sets six.
    Feed("ARCCUT SWEEP 90 CW ;ARCCUT CX 1 CY 2 CZ 3 NX 0 NY 0 NZ 1 SWEEP -45 HCHANGE 2 RCHANGE -1 RAPID ;");
    ASSERT_EQ(sink.records.size(), 2u);
    EXPECT_EQ(sink.records[0].slot, 21);
    const auto& simple = sink.Get<twArcMoveInstruction>(0);
    EXPECT_EQ(simple.GetSweepAngle(), 90.0f);
    // CW sets clockwise; without it the arc is counter-clockwise.
    EXPECT_TRUE(simple.IsClockwise());
    EXPECT_FALSE(simple.IsRapid());
    EXPECT_EQ(simple.GetGivenFlags(), 0u);
    const auto& full = sink.Get<twArcMoveInstruction>(1);
    EXPECT_EQ(full.GetGivenFlags(), (1u << 6) - 1);
    EXPECT_EQ(full.GetArcCenterY(), 2.0f);
    EXPECT_EQ(full.GetArcNormalZ(), 1.0f);
    EXPECT_EQ(full.GetSweepAngle(), -45.0f);
    EXPECT_EQ(full.GetHeightChange(), 2.0f);
    EXPECT_EQ(full.GetRadiusChange(), -1.0f);
    EXPECT_TRUE(full.IsRapid());
    EXPECT_FALSE(full.IsClockwise());
}

TEST_F(twNCBinaryTranslatorTest, TurningSpindleMode) {
    // The mode number is taken as read: 0, 1 and 2.
    Feed("SETTURNINGSPINDLEMODE 0 ; SETTURNINGSPINDLEMODE 1 ; SETTURNINGSPINDLEMODE 2 ;");
    ASSERT_EQ(sink.records.size(), 3u);
    EXPECT_EQ(sink.records[0].slot, 6);
    for (int mode = 0; mode < 3; ++mode)
        EXPECT_EQ(sink.Get<twTurningSpindleModeInstruction>(mode).GetMode(), mode);
}

TEST_F(twNCBinaryTranslatorTest, WirePlanes) {
    // Normal X Y Z, then the two plane positions.
    const auto& w = One<twWirePlanesInstruction>("WIREPLANES 0 0.5 1 10 20 ;", 2);
    EXPECT_EQ(w.GetWirePlanesNormalX(), 0.0f);
    EXPECT_EQ(w.GetWirePlanesNormalY(), 0.5f);
    EXPECT_EQ(w.GetWirePlanesNormalZ(), 1.0f);
    EXPECT_EQ(w.GetWirePlanesPosition1(), 10.0f);
    EXPECT_EQ(w.GetWirePlanesPosition2(), 20.0f);
    EXPECT_TRUE(w.IsValid());
}

TEST_F(twNCBinaryTranslatorTest, EccentricToolSpindle) {
    // ON takes an axis position and direction; OFF is accepted with or without a space before ';'.
    Feed("ECCENTRICTOOLSPINDLE ON X 1 Y 2 Z 3 NX 4 NY 5 NZ 6 ;ECCENTRICTOOLSPINDLE OFF;ECCENTRICTOOLSPINDLE "
         "OFF ;");
    ASSERT_EQ(sink.records.size(), 3u);
    EXPECT_EQ(sink.records[0].slot, 1);
    const auto& on = sink.Get<twEccentricToolSpindleModeInstruction>(0);
    EXPECT_TRUE(on.IsOn());
    EXPECT_EQ(on.GetAxisPositionX(), 1.0f);
    EXPECT_EQ(on.GetAxisPositionY(), 2.0f);
    EXPECT_EQ(on.GetAxisPositionZ(), 3.0f);
    EXPECT_EQ(on.GetAxisDirectionX(), 4.0f);
    EXPECT_EQ(on.GetAxisDirectionY(), 5.0f);
    EXPECT_EQ(on.GetAxisDirectionZ(), 6.0f);
    EXPECT_FALSE(sink.Get<twEccentricToolSpindleModeInstruction>(1).IsOn());
    EXPECT_FALSE(sink.Get<twEccentricToolSpindleModeInstruction>(2).IsOn());
}

TEST_F(twNCBinaryTranslatorTest, AdditiveBox) {
    const auto& b = One<twAdditiveBoxInstruction>("ADDITIVEBOX -1 -2 -3 1 2 3 ;", 0);
    EXPECT_EQ(b.GetBottomLeftX(), -1.0f);
    EXPECT_EQ(b.GetBottomLeftY(), -2.0f);
    EXPECT_EQ(b.GetBottomLeftZ(), -3.0f);
    EXPECT_EQ(b.GetUpperRightX(), 1.0f);
    EXPECT_EQ(b.GetUpperRightY(), 2.0f);
    EXPECT_EQ(b.GetUpperRightZ(), 3.0f);
}

// --- generic tools: part order and element routing --------------------------------------------------------

namespace {
std::vector<std::uint32_t> Order(const twGenericToolDefInstruction& tool) {
    return {tool.GetPartOrder().begin(), tool.GetPartOrder().begin() + tool.GetPartCount()};
}
} // namespace

TEST_F(twNCBinaryTranslatorTest, GenericToolPartWordFirst) {
    // HOLDER first: only the holder enters the part order, and the line lands there.
    const auto& t = One<twGenericToolDefInstruction>("GENERICTOOL HOLDER LINE ps 0 0 pe 1 1 ;", 15);
    EXPECT_EQ(Order(t), (std::vector<std::uint32_t>{3}));
    ASSERT_EQ(t.GetHolderPart().elements.size(), 1u);
    EXPECT_EQ(t.GetHolderPart().elements[0].values, (std::array<double, 5>{0, 0, 1, 1, 0}));
}

TEST_F(twNCBinaryTranslatorTest, GenericToolPartWordTwice) {
    const auto& t = One<twGenericToolDefInstruction>(
        "GENERICTOOL HOLDER LINE ps 0 0 pe 1 1 HOLDER ARC pc 2 2 ra 1 ;", 15);
    EXPECT_EQ(Order(t), (std::vector<std::uint32_t>{3}));
    ASSERT_EQ(t.GetHolderPart().elements.size(), 1u);
    EXPECT_EQ(t.GetHolderPart().elements[0].kind, twNCProfileElement::Arc);
}

TEST_F(twNCBinaryTranslatorTest, GenericToolPartWordAfterALine) {
    // A LINE before any part word fills the cutting part, HOLDER switches parts, SHAFTFILE names
    // the shaft and ADDING sets the adding mode, giving the order {1, 3, 4}.
    const auto& t = One<twGenericToolDefInstruction>(
        "GENERICTOOL LINE ps 0 0 pe 1 0 HOLDER ra 7 LINE ps 1 0 pe 1 5 SHAFTFILE 'shaft part.stl' ADDING ;",
        15);
    EXPECT_EQ(Order(t), (std::vector<std::uint32_t>{1, 3, 4}));
    // The cutting line had start (0,0) and end (1,0); the later ra 7 overwrote its third entry, so
    // it reads {0,0,7,0,0}.
    ASSERT_EQ(t.GetCuttingPart().elements.size(), 1u);
    // "ra" after HOLDER still acts on the cutting line: the holder has no element yet.
    EXPECT_EQ(t.GetCuttingPart().elements[0].values, (std::array<double, 5>{0, 0, 7, 0, 0}));
    ASSERT_EQ(t.GetHolderPart().elements.size(), 1u);
    // The holder line: start (1,0), end (1,5).
    EXPECT_EQ(t.GetHolderPart().elements[0].values, (std::array<double, 5>{1, 0, 1, 5, 0}));
    EXPECT_EQ(t.GetShaftPart().source, twNCToolPart::File);
    EXPECT_EQ(t.GetShaftPart().fileName, U"shaft part.stl");
    EXPECT_TRUE(t.GetAddingMode());
}

TEST_F(twNCBinaryTranslatorTest, GenericToolAllPartWords) {
    // Six part words, one per kind plus ARBOR twice: the order lists each kind once, by its first
    // declaration.
    const auto& t = One<twGenericToolDefInstruction>(
        "GENERICTOOL ARBORFILE a.stl NONCUTTING LINE ps 0 0 pe 1 1 CUTTINGFILE c.stl SHAFT HOLDERFILE h.stl "
        "ARBOR ;",
        15);
    EXPECT_EQ(Order(t), (std::vector<std::uint32_t>{0, 2, 1, 4, 3}));
    EXPECT_EQ(t.GetArborPart().source, twNCToolPart::Inline) << "declared again inline";
    EXPECT_EQ(t.GetCuttingPart().fileName, U"c.stl");
    EXPECT_EQ(t.GetNonCuttingPart().elements.size(), 1u);
    EXPECT_EQ(t.GetHolderPart().fileName, U"h.stl");
    EXPECT_FALSE(t.GetAddingMode());
}

TEST_F(twNCBinaryTranslatorTest, ManyElementsFollowedByAParameter) {
    // Two hundred arcs, each with centre (i, 0) and radius 1, then astart and asweep once at the
    // end.
    std::string program = "GENERICTOOL";
    for (int i = 0; i < 200; ++i)
        program += " ARC pc " + std::to_string(i) + " 0 ra 1";
    program += " astart 30 asweep 60 ;";
    const auto& t = One<twGenericToolDefInstruction>(program, 15);
    const auto& elements = t.GetCuttingPart().elements;
    ASSERT_EQ(elements.size(), 200u);
    // Only the last arc gets the angles: {199, 0, 1, 30, 60}, while arc 198 keeps zeros.
    EXPECT_EQ(elements.back().values, (std::array<double, 5>{199, 0, 1, 30, 60}));
    EXPECT_EQ(elements[198].values, (std::array<double, 5>{198, 0, 1, 0, 0}));
}

TEST_F(twNCBinaryTranslatorTest, ParameterBeforeAnyElementIsIgnored) {
    // Parameters before any element in the second profile and in the generic tool change nothing
    // and raise no error.
    Feed("STOCKPROFILE X ARC pc 1 1 ra 1 ;STOCKPROFILE X ra 5 astart 10 pc 3 3 ;GENERICTOOL ra 5 pm 1 1 ;");
    ASSERT_EQ(sink.records.size(), 3u);
    EXPECT_EQ(sink.Get<twProfileStockDefInstruction>(0).GetElements()[0].values,
              (std::array<double, 5>{1, 1, 1, 0, 0}));
    EXPECT_TRUE(sink.Get<twProfileStockDefInstruction>(1).GetElements().empty());
    EXPECT_TRUE(sink.Get<twGenericToolDefInstruction>(2).GetCuttingPart().elements.empty());
}

// --- actions that do not fit ------------------------------------------------------------------------------

TEST_F(twNCBinaryTranslatorTest, WordsThatDoNotFitRaiseAndHandNothingOn) {
    struct Case {
        const char* program;
        const char* action;
    };
    const Case cases[] = {
        {"STOCKCUBE 0 0 0 1 1 1 LINE ps 0 0 pe 1 1 ;", "AddStraightLine"},
        {"STOCKCYLINDER 1 1 0 0 0 0 0 1 ARC pc 0 0 ra 1 ;", "AddArc"},
        {"STOCKFILE s.stl LINE ps 0 0 pe 1 1 ;", "AddStraightLine"},
        {"LATHETOOL CYLINDER 10 X 0 Y 0 Z 1 HOLDER ;", "SetInlineHolderToolPart"},
        {"LATHETOOL DIAMOND 1 2 3 4 X 0 Y 0 Z 1 CUTTINGFILE c.stl ;", "SetFileCuttingToolPart"},
        {"LATHETOOL DRILL 1 2 3 X 0 Y 0 Z 1 LINE ps 0 0 pe 1 1 ;", "AddStraightLine"},
    };
    // Each case gets its own translator and sink, since a refused word leaves the translator
    // mid-statement.
    for (const Case& c : cases) {
        RecordingSink local;
        std::istringstream table(BuiltInTable());
        ThrowingTranslator t(table, L"", local);
        try {
            for (char ch : std::string_view(c.program))
                t.ProcessCharacter(static_cast<unsigned char>(ch));
            ADD_FAILURE() << "accepted: " << c.program;
        } catch (const twNCTranslatorError& e) {
            // The message names the refused action.
            EXPECT_NE(std::string(e.what()).find(c.action), std::string::npos) << e.what();
        }
        EXPECT_TRUE(local.records.empty()) << c.program;
        // The refused statement stays pending, never handed on.
        EXPECT_TRUE(t.IsPending()) << c.program;
    }
}

// A number whose value would be infinite, and a word longer than the path limit, are refused at the
// word's first byte; the statement is never handed on. The message is short: a long word is cut.
TEST_F(twNCBinaryTranslatorTest, UnusableWordsAreRefusedAtTheirFirstByte) {
    // A name of exactly twNCMaxWordLength bytes is accepted; one byte more is refused.
    const std::string limit(twNCMaxWordLength, 'n');
    const std::string beyond = limit + "n";
    // Long words appear in messages as their first 32 bytes followed by '...'.
    const std::string excerpt = "'" + std::string(32, 'n') + "...'";
    struct Case {
        const char* name;
        std::string program;
        std::uint64_t line;
        std::uint64_t column;
        std::string text;
    };
    // Columns count from 1 at the word's first byte: in 'CUT X 1e39 ;' the number starts at byte
    // 7, and in a quoted name the column is past the quote, 13. In the last case the excerpt ends
    // before the UTF-8 sequence, at 31 bytes instead of 32.
    const Case cases[] = {
        {"single overflow", "CUT X 1e39 ;", 0, 7,
         "the number '1e39' is beyond the range of single precision"},
        {"negative, on a later line", "CUT ;\nCUT Y 1 X -3.5e38 ;", 1, 11, "'-3.5e38' is beyond"},
        {"ended by a line feed", "STOCK 0 0 0 1 1 1e39\n;", 0, 17, "single precision"},
        {"double overflow", "LATHETOOL DRILL 1 1e309 1 X 0 Y 0 Z 1 ;", 0, 19,
         "'1e309' is beyond the range of double precision"},
        {"name beyond the limit", "STOCKFILE " + beyond + " ;", 0, 11,
         "a file name longer than 4095 bytes, the system's path limit: " + excerpt},
        {"quoted name beyond the limit", "TARGETFILE '" + beyond + "' ;", 0, 13, "a file name longer"},
        {"tool part name beyond the limit", "GENERICTOOL CUTTINGFILE " + beyond + " ;", 0, 25,
         "a file name longer"},
        {"number beyond the limit", "CUT X " + std::string(twNCMaxWordLength, '0') + "1 ;", 0, 7,
         "a number longer than 4095 bytes, the system's path limit: '" + std::string(32, '0') + "...'"},
        {"cut before a UTF-8 sequence", "STOCKFILE " + std::string(31, 'x') + "\xC3\xBC" + beyond + " ;", 0,
         11, "'" + std::string(31, 'x') + "...'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink local;
        std::istringstream table(BuiltInTable());
        ThrowingTranslator t(table, L"", local);
        try {
            for (char ch : c.program)
                t.ProcessCharacter(static_cast<unsigned char>(ch));
            ADD_FAILURE() << "accepted";
        } catch (const twNCWordError& e) {
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
            EXPECT_LT(std::string(e.what()).size(), 160u) << "the message repeats the word";
        }
        // The word's position stays readable after reading stopped.
        EXPECT_EQ(t.GetWordLine(), c.line);
        EXPECT_EQ(t.GetWordColumn(), c.column);
        EXPECT_EQ(local.records.size(), c.line) << "only the statements before it are handed on";
    }

    // Up to the limit a name is taken whole, and the largest finite values stay as they are.
    Feed("STOCKFILE " + limit + " ;CUT X 3.4e38 ;LATHETOOL DRILL 1 1.7e308 1 X 0 Y 0 Z 1 ;");
    ASSERT_EQ(sink.records.size(), 3u);
    // The u32string is built byte by byte, as all 'n' are ASCII.
    EXPECT_EQ(sink.Get<twFileStockDefInstruction>(0).GetFilename(),
              std::u32string(limit.begin(), limit.end()));
    EXPECT_EQ(sink.Get<twMoveInstruction>(1).GetToolTipPosX(), 3.4e38f);
    EXPECT_EQ(sink.Get<twDrillLatheToolDefInstruction>(2).GetLength(), 1.7e308);
}

TEST_F(twNCBinaryTranslatorTest, InvalidUtf8NameRaisesAndHandsNothingOn) {
    // An unquoted name, a quoted name and a tool-part name, each with bytes that are not valid
    // UTF-8.
    for (const char* program : {"STOCKFILE \xFF\xFE.stl ;", "COLLISIONFILE 'a\xC3 b.stl' ;",
                                "GENERICTOOL CUTTINGFILE \xED\xA0\x80.stl ;"}) {
        RecordingSink local;
        std::istringstream table(BuiltInTable());
        ThrowingTranslator t(table, L"", local);
        try {
            for (char ch : std::string_view(program))
                t.ProcessCharacter(static_cast<unsigned char>(ch));
            ADD_FAILURE() << "accepted: " << program;
        } catch (const twNCTranslatorError& e) {
            EXPECT_NE(std::string(e.what()).find("UTF-8"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(local.records.empty());
    }
}

TEST_F(twNCBinaryTranslatorTest, HandlerFailurePassesOutOfTheByteFeed) {
    // A sink whose move handler throws the project's own exception.
    struct FailingSink : RecordingSink {
        void ProcessMove(const twMoveInstruction&) override { throw misc::twException(0, L"move refused"); }
    } failing;
    std::istringstream table(BuiltInTable());
    ThrowingTranslator t(table, L"", failing);
    // The exception leaves ProcessCharacter at the ';' that outputs the move; the translator does
    // not catch it.
    EXPECT_THROW(
        {
            for (char ch : std::string_view("CUT X 1 ;"))
                t.ProcessCharacter(static_cast<unsigned char>(ch));
        },
        misc::twException);
}

TEST_F(twNCBinaryTranslatorTest, StatementWithoutSemicolonIsNeverHandedOn) {
    // The second move lacks ';' and stays pending, with X already 2.
    Feed("CUT X 1 ;\nCUT X 2 ");
    ASSERT_EQ(sink.records.size(), 1u);
    EXPECT_TRUE(translator->IsPending());
    EXPECT_EQ(translator->GetCurrentType(), twNCInstructionType::Move);
    EXPECT_EQ(static_cast<const twMoveInstruction&>(translator->GetCurrentInstruction()).GetToolTipPosX(),
              2.0f);
}

// --- numbers ----------------------------------------------------------------------------------------------

TEST_F(twNCBinaryTranslatorTest, NumberPrefixes) {
    // Words are converted by longest prefix: '1-2+e' gives 1, '-.5e1' gives -5, '+' gives 0, '1e'
    // gives 1 and '2.5.5' gives 2.5.
    Feed("CUT X 1-2+e Y -.5e1 Z + TX 1e TY 2.5.5 ;");
    const auto& m = sink.Get<twMoveInstruction>();
    EXPECT_EQ(m.GetToolTipPosX(), 1.0f);
    EXPECT_EQ(m.GetToolTipPosY(), -5.0f);
    EXPECT_EQ(m.GetToolTipPosZ(), 0.0f);
    EXPECT_EQ(m.GetToolOrientationX(), 1.0f);
    EXPECT_EQ(m.GetToolOrientationY(), 2.5f);
}

TEST_F(twNCBinaryTranslatorTest, SingleAgainstDoublePrecision) {
    // Cylinder fields are floats: 0.1 narrows and 16777217 rounds to 16777216. Drill fields are
    // doubles: 16777217 and even 1e39 keep their double values, while the extrusion Z is a float
    // and 3.4e38 still fits.
    Feed("STOCKCYLINDER 1 0.1 0 0 0 0 0 16777217 ;LATHETOOL DRILL 0.1 16777217 1e39 X 0 Y 0 Z 3.4e38 ;");
    const auto& cylinder = sink.Get<twCylinderStockDefInstruction>(0);
    EXPECT_EQ(cylinder.GetRadius(), 0.1f);
    EXPECT_EQ(cylinder.GetAxisZ(), 16777216.0f);
    const auto& drill = sink.Get<twDrillLatheToolDefInstruction>(1);
    EXPECT_EQ(drill.GetRadius(), 0.1);
    EXPECT_EQ(drill.GetLength(), 16777217.0);
    EXPECT_EQ(drill.GetAngle(), 1e39);
    EXPECT_EQ(drill.GetExtrusionVectorZ(), 3.4e38f);
}

TEST_F(twNCBinaryTranslatorTest, CommaDecimalLocaleGivesTheSameValues) {
    const nctest::CommaLocale& comma = nctest::SharedCommaLocale();
    if (comma.Name().empty())
        GTEST_SKIP() << "no locale with a decimal comma is installed and none could be generated "
                        "(install the 'locales' package for its sources)";
    nctest::ThreadLocale locale(comma.Name());
    ASSERT_TRUE(locale.Active());
    // The same values under a decimal-comma locale: the translator still reads '.'.
    Feed("CUT X 1.5 Y -2.25e1 ;LATHETOOL DIAMOND 0.4 12.7 55 3 X 0 Y 1 Z 0 ;");
    const auto& move = sink.Get<twMoveInstruction>(0);
    EXPECT_EQ(move.GetToolTipPosX(), 1.5f);
    EXPECT_EQ(move.GetToolTipPosY(), -22.5f);
    EXPECT_EQ(sink.Get<twDiamondLatheToolDefInstruction>(1).GetInternalCircumscribedDiameter(), 12.7);
}

// --- syntax errors ----------------------------------------------------------------------------------------

TEST_F(twNCBinaryTranslatorTest, SyntaxErrorTextWithoutNames) {
    const SyntaxError e = ExpectSyntaxError("CUT ;\r\nCUT X 1;");
    EXPECT_EQ(e.line, 1u);
    EXPECT_EQ(e.column, 8u);
    EXPECT_EQ(e.text, "\tUnexpected symbol at: 1:8\n"
                      " Previous line: 'CUT ;\r'\n"
                      " Current line: \"CUT X 1;\"\n");
    // The first statement was handed on before the error.
    EXPECT_EQ(sink.records.size(), 1u);
}

TEST_F(twNCBinaryTranslatorTest, SyntaxErrorOnTheFirstLine) {
    // Lower-case 'cut' is not accepted, so the first byte fails, with no previous line yet.
    const SyntaxError e = ExpectSyntaxError("cut ;");
    EXPECT_EQ(e.line, 0u);
    EXPECT_EQ(e.column, 1u);
    EXPECT_EQ(e.text, "\tUnexpected symbol at: 0:1\n Previous line: ''\n Current line: \"c\"\n");
}

TEST_F(twNCBinaryTranslatorTest, SyntaxErrorAtALineFeed) {
    // "#" directly followed by the line end: the line has already advanced when the error is seen.
    const SyntaxError e = ExpectSyntaxError("CUT ;\r\n#\n");
    EXPECT_EQ(e.input, '\n');
    EXPECT_EQ(e.line, 2u);
    EXPECT_EQ(e.column, 0u);
    EXPECT_EQ(e.text, "\tUnexpected symbol at: 2:0\n Previous line: '#'\n Current line: \"\"\n");
}

TEST_F(twNCBinaryTranslatorTest, CarriageReturnStaysInTheLine) {
    const SyntaxError e = ExpectSyntaxError("CUT ;\r\nCUT \rx");
    EXPECT_EQ(e.line, 1u);
    EXPECT_EQ(e.column, 6u);
    EXPECT_EQ(e.text, "\tUnexpected symbol at: 1:6\n Previous line: 'CUT ;\r'\n Current line: \"CUT \rx\"\n");
}

TEST_F(twNCBinaryTranslatorNamesTest, SyntaxErrorTextWithNames) {
    const SyntaxError e = ExpectSyntaxError("CUT ;\nCUT Q");
    const std::string head =
        "\tUnexpected symbol at: 1:5\n Previous line: 'CUT ;'\n Current line: \"CUT Q\"\n";
    ASSERT_EQ(e.text.substr(0, head.size()), head);
    const std::string debug = e.text.substr(head.size());
    // With names the text ends with the previous state, the input and the new state described by
    // name.
    EXPECT_EQ(debug, "Debug information: " + translator->DescribeState(e.previousState) + " -> " +
                         translator->DescribeInput(e.input) + " -> " + translator->DescribeState(e.newState) +
                         "\n");
    // The names come from the file, not from the numbered fallback.
    EXPECT_NE(translator->DescribeInput('Q'), "byte 81");
    EXPECT_NE(translator->DescribeState(e.newState), "state " + std::to_string(e.newState));
}

TEST_F(twNCBinaryTranslatorTest, UnreadableNamesFileLeavesOutTheDebugLine) {
    // The process id keeps concurrent runs apart.
    const auto folder = std::filesystem::temp_directory_path() / ("vornal-names-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto damaged = folder / "parserDebugSymbols.bin";
    {
        std::ofstream out(damaged, std::ios::binary);
        out << "x"; // a name without its terminator: cut short
    }
    RecordingSink local;
    std::istringstream table(BuiltInTable());
    ThrowingTranslator t(table, misc::FromUtf8(damaged.string()), local);
    std::string text;
    try {
        t.ProcessCharacter('?');
    } catch (const SyntaxError& e) {
        text = e.text;
    }
    // Removed before the check, so a failed expectation leaves no folder behind.
    std::filesystem::remove_all(folder);
    // A damaged names file is treated like a missing one: the text has no debug line.
    EXPECT_EQ(text, "\tUnexpected symbol at: 0:1\n Previous line: ''\n Current line: \"?\"\n");
}

TEST_F(twNCBinaryTranslatorTest, CheckerReportGoesToStandardOutputAndStopsTheActions) {
    RecordingSink local;
    std::istringstream table(BuiltInTable());
    // The plain translator keeps the base OnSyntaxError, which prints instead of throwing.
    twNCBinaryTranslator plain(table, L"/nonexistent/names.bin", local);
    testing::internal::CaptureStdout();
    // After the error at 'c' the automaton stays in its error state, so the valid 'CUT ;' after it
    // is not translated.
    for (char ch : std::string_view("cut ;CUT ;"))
        plain.ProcessCharacter(static_cast<unsigned char>(ch));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\tUnexpected symbol at: 0:1"), std::string::npos) << out;
    EXPECT_TRUE(local.records.empty()) << "the automaton stays in the error state";
}
