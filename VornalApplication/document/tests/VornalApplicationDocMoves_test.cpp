/*
 * Checks how importing a program turns its records into the library's moves and frames.
 * MoveWalkTest runs each case twice: once against the fixture's fake library, and once against a
 * second document on the same host that uses the real one. It reads the moves back per operation
 * through the manager interface, in the library's order. Import starts a new document, adds the
 * fixture program and flattens every operation's moves, so move indices count across operations.
 * MoveHandOverTest sets the fake's switches to refuse or lose moves, then checks the failure shown
 * and the invalid process.
 */
#include "ImportFixture.h"

#include "cadcam/twQuaternion.h"
#include "misc/twTrace.h"

#include <cmath>

using Point = cadcam::twTPoint3d<float>;
using Vornal::vnFrameDef;
using Vornal::vnMoveDef;
using MovePointer = misc::twAutoPointer<vnMoveDef>;

namespace {

// The walk is checked against the fake library and against the real one, reading the moves back
// through the interface as every reader of them does.
enum class Library { Fake, Real };

class MoveWalkTest : public ImportFixture, public ::testing::WithParamInterface<Library> {
protected:
    // For the Real parameter a second document is built on the fixture's host; if it has no
    // manager, the assertion ends the test before any case runs.
    void SetUp() override {
        if (GetParam() == Library::Real) {
            real = std::make_unique<CVornalApplicationDoc>(&host);
            ASSERT_NE(real->GetManager(), nullptr);
        }
    }
    // Every case reads through Doc(), so the same checks apply to whichever document the parameter
    // chose.
    CVornalApplicationDoc& Doc() { return real ? *real : doc; }
    // The moves of every operation, in the library's order of operations.
    std::vector<std::vector<MovePointer>> Operations() {
        const Vornal::twVornalInterface& manager = *Doc().GetManager();
        std::vector<Vornal::vnOperationID> ids;
        manager.GetOperationIDs(ids);
        std::vector<std::vector<MovePointer>> operations;
        for (const Vornal::vnOperationID& id : ids) {
            operations.emplace_back();
            // Move identifiers within an operation run from 0 to GetMoveCount - 1.
            for (int i = 0; i < manager.GetMoveCount(id); ++i)
                operations.back().push_back(manager.GetMove(id, Vornal::vnMoveID(i)));
        }
        return operations;
    }
    std::vector<MovePointer> AllMoves() {
        std::vector<MovePointer> all;
        for (const auto& operation : Operations())
            all.insert(all.end(), operation.begin(), operation.end());
        return all;
    }
    // Every move the library holds after importing the fixture program into an empty simulation.
    std::vector<MovePointer> Import(const std::string& name) {
        Doc().OnNewDocument();
        EXPECT_TRUE(Doc().AddToolpath(Fixture(name))) << name;
        return AllMoves();
    }
    // Type names come back as wide strings and are compared as UTF-8.
    static std::string Type(const MovePointer& move) { return misc::ToUtf8(move->GetTypeName()); }
    static std::string FrameType(const MovePointer& move) {
        return misc::ToUtf8(move->GetFrame()->GetTypeName());
    }
    // A frame that is neither circular nor helical fails the reference dynamic_cast with
    // std::bad_cast.
    static Point Normal(const MovePointer& move) {
        const vnFrameDef& frame = *move->GetFrame();
        if (const auto* circular = dynamic_cast<const Vornal::vnFrameDefCircular*>(&frame))
            return circular->normal;
        return dynamic_cast<const Vornal::vnFrameDefHelix&>(frame).normal;
    }

    // Empty for the Fake parameter, which uses the fixture's document.
    std::unique_ptr<CVornalApplicationDoc> real;
};

// What the document does with the library's answer to a move.
class MoveHandOverTest : public ImportFixture {};

// All four components are checked, since a spindle angle never given must not turn into a
// non-finite orientation.
bool IsFinite(const Quaternion& q) {
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

} // namespace

TEST_P(MoveWalkTest, TheFirstRecordOfAToolOnlyPositionsIt) {
    const std::vector<MovePointer> moves = Import("tool_move_cut.nc");

    // Only one move results; the first record contributes just its position, the start (0, 0, 50).
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(Type(moves[0]), "vnMoveDefMill");
    EXPECT_EQ(FrameType(moves[0]), "vnFrameDefLinear");
    const vnFrameDef& frame = *moves[0]->GetFrame();
    EXPECT_EQ(frame.startPosition, Point(0, 0, 50));
    EXPECT_EQ(frame.endPosition, Point(10, 0, 50));
    EXPECT_EQ(frame.startOrientation, Quaternion());
    EXPECT_EQ(frame.endOrientation, Quaternion());
    EXPECT_FALSE(moves[0]->rapid);
    EXPECT_FALSE(moves[0]->jump);
    EXPECT_EQ(moves[0]->speedFactor, 1.0f);
    EXPECT_EQ(moves[0]->GetKind(), vnMoveDef::KindDefault);
}

TEST_P(MoveWalkTest, ASecondToolStartsAtItsOwnFirstRecord) {
    Import("second_tool.nc");

    const std::vector<std::vector<MovePointer>> operations = Operations();
    ASSERT_EQ(operations.size(), 2u);
    ASSERT_EQ(operations[0].size(), 1u);
    ASSERT_EQ(operations[1].size(), 1u);
    // The second operation starts at its own first record (5, 5, 20), not where the first tool
    // stopped at (40, 0, 50).
    EXPECT_EQ(operations[0][0]->GetFrame()->endPosition, Point(40, 0, 50));
    EXPECT_EQ(operations[1][0]->GetFrame()->startPosition, Point(5, 5, 20));
    EXPECT_EQ(operations[1][0]->GetFrame()->endPosition, Point(15, 5, 20));
}

TEST_P(MoveWalkTest, ClockwiseArcsTurnAboutTheOppositeNormal) {
    const std::vector<MovePointer> moves = Import("arcs.nc");

    ASSERT_EQ(moves.size(), 5u);
    EXPECT_EQ(FrameType(moves[0]), "vnFrameDefCircular");
    EXPECT_EQ(Normal(moves[0]), Point(0, 0, -1)) << "ARCCL";
    EXPECT_EQ(Normal(moves[2]), Point(0, 0, 1)) << "ARCCC";
    const auto& clockwise = dynamic_cast<const Vornal::vnFrameDefCircular&>(*moves[0]->GetFrame());
    EXPECT_EQ(clockwise.centre, Point(0, 0, 5));
    EXPECT_EQ(clockwise.startPosition, Point(10, 0, 5));
    EXPECT_EQ(clockwise.endPosition, Point(-10, 0, 5));

    EXPECT_EQ(FrameType(moves[3]), "vnFrameDefHelix");
    EXPECT_EQ(Normal(moves[3]), Point(0, 0, 1)) << "ARCCUT";
    EXPECT_EQ(Normal(moves[4]), Point(0, 0, -1)) << "ARCCUT CW";
    // A sweep starts where the arc before it ended and is defined by its angle, not by an end.
    const auto& sweep = dynamic_cast<const Vornal::vnFrameDefHelix&>(*moves[3]->GetFrame());
    EXPECT_EQ(sweep.startPosition, Point(-10, 0, 5));
    EXPECT_EQ(sweep.sweepAngle, 90.0f);
    EXPECT_EQ(sweep.endPosition, Point());
    EXPECT_EQ(sweep.endOrientation, Quaternion());
    const auto& back = dynamic_cast<const Vornal::vnFrameDefHelix&>(*moves[4]->GetFrame());
    // A 90-degree sweep about +z takes x, y from (-10, 0) to (0, -10), where the next sweep
    // starts.
    EXPECT_NEAR(back.startPosition.x, 0.0f, 1e-5f);
    EXPECT_NEAR(back.startPosition.y, -10.0f, 1e-5f);
}

TEST_P(MoveWalkTest, AnArcWithoutAUsableNormalTurnsAboutTheToolAxis) {
    misc::twTraceCapture trace;
    const std::vector<MovePointer> moves = Import("arc_normals.nc");

    // Both arcs fall back to the tool axis, though only one of them traces a note.
    ASSERT_EQ(moves.size(), 2u);
    // The tool axis as the program wrote it, not normalised.
    EXPECT_EQ(Normal(moves[0]), Point(0, 1, 1)) << "never given";
    EXPECT_EQ(Normal(moves[1]), Point(0, 1, 1)) << "0.0000001";
    std::vector<std::string> notes;
    for (const std::string& line : trace.Lines())
        if (line.find("CirclePlaneNormal") != std::string::npos)
            notes.push_back(line.substr(line.find(":\t ") + 3, line.size() - line.find(":\t ") - 4));
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "CirclePlaneNormal is zero in BlockList[2]. Tool axis is used instead."}));
}

TEST_P(MoveWalkTest, AThreadMakesNoMoveButTheNextMoveStartsWhereItEnded) {
    const std::vector<MovePointer> moves = Import("thread.nc");

    // The thread record adds no move, yet the one move after it starts at the thread's end (0, 0,
    // 0).
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0]->GetFrame()->startPosition, Point(0, 0, 0));
    EXPECT_EQ(moves[0]->GetFrame()->endPosition, Point(10, 0, 0));
}

TEST_P(MoveWalkTest, TheToolKindChoosesTheMove) {
    // One table row per tool kind; SCOPED_TRACE names the program in each failure.
    const struct {
        const char* program;
        const char* type;
        int kind;
    } cases[] = {
        {"turning_y.nc", "vnMoveDefTurn", vnMoveDef::KindTurning},
        {"milling_y.nc", "vnMoveDefMill", vnMoveDef::KindDefault},
        {"wire.nc", "vnMoveDefWire", vnMoveDef::KindDefault},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const std::vector<MovePointer> moves = Import(c.program);
        ASSERT_EQ(moves.size(), 1u);
        // Turning tools give a turn move of the turning kind; milling and wire tools keep the
        // default kind.
        EXPECT_EQ(Type(moves[0]), c.type);
        EXPECT_EQ(moves[0]->GetKind(), c.kind);
    }
}

TEST_P(MoveWalkTest, TurningMovesFollowTheTurningRotaryAxis) {
    const std::vector<MovePointer> moves = Import("turning_y.nc");

    ASSERT_EQ(moves.size(), 1u);
    // The turn move's direction is the turning rotary axis, here +y.
    EXPECT_EQ(dynamic_cast<const Vornal::vnMoveDefTurn&>(*moves[0]).direction, Point(0, 1, 0));
}

TEST_P(MoveWalkTest, AWireMoveCarriesALinearSecondFrameAtTheOrigin) {
    const std::vector<MovePointer> moves = Import("wire.nc");

    ASSERT_EQ(moves.size(), 1u);
    const auto& wire = dynamic_cast<const Vornal::vnMoveDefWire&>(*moves[0]);
    // A wire move must carry a second frame; it is linear and left at the origin with identity
    // orientations.
    ASSERT_FALSE(wire.secondFrame.IsNull());
    EXPECT_EQ(misc::ToUtf8(wire.secondFrame->GetTypeName()), "vnFrameDefLinear");
    EXPECT_EQ(wire.secondFrame->startPosition, Point());
    EXPECT_EQ(wire.secondFrame->endPosition, Point());
    EXPECT_EQ(wire.secondFrame->startOrientation, Quaternion());
    EXPECT_EQ(wire.secondFrame->endOrientation, Quaternion());
    // U and V tilt the wire: the end orientation turns +z onto the normalised (2, 0, 1).
    const float s = 1.0f / std::sqrt(5.0f);
    // s = 1/√5 ≈ 0.447 normalises (2, 0, 1) to about (0.894, 0, 0.447).
    EXPECT_EQ(wire.frame->endOrientation, QuaternionFromDirection(Point(2 * s, 0, s), 0.0f));
}

TEST_P(MoveWalkTest, FlagsFollowTheMoveWords) {
    // Written inline rather than read from a fixture; it does not go through Import, so the
    // document from SetUp is used as it is.
    const misc::twstring program = Write("flags.nc", "TOOL 10 0 30 ;\n"
                                                     "RAPID X 0 Y 0 Z 10 ;\n"
                                                     "CUT X 1 ;\n"
                                                     "RAPID X 2 ;\n"
                                                     "CUT X 3 RAPID ;\n"
                                                     "MOVE X 4 ;\n"
                                                     "MOVE X 5 RAPID ;\n"
                                                     "ARCCC X 6 Y 1 CX 5 CY 1 ;\n");
    ASSERT_TRUE(Doc().AddToolpath(program));

    // Seven motion records follow TOOL, but six moves are expected because the first RAPID only
    // positions the tool. A RAPID word marks a CUT as rapid, while MOVE sets jump and never rapid,
    // even with RAPID.
    const struct {
        const char* move;
        bool rapid;
        bool jump;
    } expected[] = {{"CUT", false, false}, {"RAPID", true, false},      {"CUT RAPID", true, false},
                    {"MOVE", false, true}, {"MOVE RAPID", false, true}, {"ARCCC", false, false}};
    const std::vector<MovePointer> moves = AllMoves();
    ASSERT_EQ(moves.size(), std::size(expected));
    for (std::size_t i = 0; i < moves.size(); ++i) {
        SCOPED_TRACE(expected[i].move);
        EXPECT_EQ(moves[i]->rapid, expected[i].rapid);
        EXPECT_EQ(moves[i]->jump, expected[i].jump);
    }
}

TEST_P(MoveWalkTest, ASpindleAngleNeverGivenIsZero) {
    const std::vector<MovePointer> moves = Import("spindle.nc");

    ASSERT_EQ(moves.size(), 2u);
    for (const MovePointer& move : moves) {
        // Orientations stay finite where no spindle angle was given; the second move's end is the
        // one built from +z and 90.
        EXPECT_TRUE(IsFinite(move->GetFrame()->startOrientation));
        EXPECT_TRUE(IsFinite(move->GetFrame()->endOrientation));
    }
    EXPECT_EQ(moves[0]->GetFrame()->endOrientation, Quaternion());
    EXPECT_EQ(moves[1]->GetFrame()->startOrientation, Quaternion());
    EXPECT_EQ(moves[1]->GetFrame()->endOrientation, QuaternionFromDirection(Point(0, 0, 1), 90.0f));
}

// The walk stops at the record with the zero axis, which the failure names; the moves handed over
// before it go again with the failed import.
TEST_P(MoveWalkTest, AZeroToolAxisStopsTheBuildAtItsRecord) {
    // One Cancel answers the single failure message; the trace must name the record and file
    // holding the zero axis.
    Answers({platform::Answer::Cancel});
    misc::twTraceCapture trace;

    EXPECT_FALSE(Doc().AddToolpath(Fixture("zero_axis.nc")));

    EXPECT_EQ(Shown(),
              (std::vector<std::string>{"Exception in Vornal:\n\nCan't normalize null vector.\n\nQuit "
                                        "application?"}));
    // No move survives the failed import, and process 0 is left invalid.
    EXPECT_TRUE(AllMoves().empty());
    EXPECT_FALSE(Doc().IsProcessValid(Vornal::vnProcessID(0)));
    bool named = false;
    for (const std::string& line : trace.Lines())
        named = named || line.find("BlockList[2] at line 4 of NC file 'zero_axis'") != std::string::npos;
    EXPECT_TRUE(named);
}

// A move the library refuses, although the check before the build let it through, fails the
// program at its record: the walk hands over nothing after it, and no move is left out unsaid.
TEST_F(MoveHandOverTest, AMoveTheLibraryRejectsStopsTheBuildAtItsRecord) {
    library.rejectMoves = true;
    Answers({platform::Answer::Cancel});

    EXPECT_FALSE(doc.AddToolpath(Fixture("second_tool.nc")));

    // AddMove is called once: the first refusal stops the walk, so no later move is handed over.
    EXPECT_EQ(library.CallCount("AddMove"), 1u);
    EXPECT_EQ(Shown(),
              (std::vector<std::string>{"Exception in Vornal:\n\nThe move of BlockList[1] at line 3 of NC "
                                        "file 'second_tool' is refused: the fake rejects every "
                                        "move.\n\nQuit application?"}));
    EXPECT_FALSE(doc.IsProcessValid(Vornal::vnProcessID(0)));
}

TEST_F(MoveHandOverTest, AMoveTheLibraryDoesNotHandBackIsAnError) {
    // The fake accepts the move but hands nothing back, which the document reports as a null
    // access.
    library.loseMoves = true;
    Answers({platform::Answer::Cancel});

    EXPECT_FALSE(doc.AddToolpath(Fixture("tool_move_cut.nc")));

    EXPECT_EQ(Shown(), (std::vector<std::string>{"Exception in Vornal:\n\nAccessing TW_NULL pointer\n\nQuit "
                                                 "application?"}));
    EXPECT_FALSE(doc.IsProcessValid(Vornal::vnProcessID(0)));
}

namespace {

// Suffixes each instantiated test name with Fake or Real.
std::string LibraryName(const ::testing::TestParamInfo<Library>& info) {
    return info.param == Library::Fake ? "Fake" : "Real";
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Against, MoveWalkTest, ::testing::Values(Library::Fake, Library::Real), LibraryName);
