// The boundary of the real module: what it answers for identifiers it does not know and what it
// does with values it cannot take. Nothing may crash it, nothing but misc::twException may leave it,
// and a refused call changes nothing.

#include "twVornalTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace vntest;
using ::testing::HasSubstr;
using namespace Vornal;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The fixture gets the live module as `vornal` from ModuleTest, plus an int parameter that serves
// as the unknown identifier; the suite is instantiated below with -1 and 99.
class BoundaryTest : public ModuleTest, public ::testing::WithParamInterface<int> {};

// The queries answer without throwing, for -1 and for an identifier never handed out.
TEST_P(BoundaryTest, QueriesOfUnknownObjectsAnswerNoneFalseOrEmpty) {
    // The identifier is -1 or 99. 99 is well above the identifiers of the handful of objects
    // created next, so every query below meets an identifier that names nothing while the library
    // is not empty.
    const int id = GetParam();
    // Something exists, so that an unknown identifier is not merely an empty library.
    const auto channel = vornal->AddChannel();
    // AddTool returns a list of tool identifiers, and front() takes the one tool made from the
    // single end mill. The operation uses that tool and starts at time 0.
    const auto operation = vornal->AddOperation(vornal->AddTool({EndMill(4)}, channel).front(), 0);
    vornal->AddMove(operation, Mill(Linear({0, 0, 0}, {10, 0, 0})));
    vornal->AddProcess();
    const auto chain = vornal->AddMeshChain();
    // The chain gets one element, so the chain is known and an element query can fail only on the
    // element identifier.
    vornal->AddChainElement(chain,
                            misc::twAutoPointer<cadcam::twTMesh<float>>(new cadcam::twTMesh<float>(1)));

    EXPECT_FALSE(vornal->ProcessExists(vnProcessID(id)));
    EXPECT_FALSE(vornal->ToolExists(vnToolID(id)));
    EXPECT_FALSE(vornal->OperationExists(vnOperationID(id)));
    EXPECT_FALSE(vornal->KinematicNodeExists(vnNodeID(id)));
    EXPECT_FALSE(vornal->MeshChainExists(vnMeshChainID(id)));
    // This and the next line test each half of the (chain, element) pair on its own: an unknown
    // element in a known chain, then element 0 in an unknown chain.
    EXPECT_FALSE(vornal->ChainElementExists(chain, vnChainElementID(id)));
    EXPECT_FALSE(vornal->ChainElementExists(vnMeshChainID(id), vnChainElementID(0)));
    // The workpiece identifier 0 is ordinary, so a false answer here can only come from the
    // unknown process.
    EXPECT_FALSE(vornal->IsWorkpieceInitialized(vnProcessID(id), vnWorkpieceID(0)));
    EXPECT_FALSE(vornal->HasWorkpiece(vnProcessID(id)));
    EXPECT_FALSE(vornal->IsMeshChainVisible(vnMeshChainID(id)));
    EXPECT_FALSE(vornal->IsChainElementWire(chain, vnChainElementID(id)));
    EXPECT_FALSE(vornal->IsToolCollisionChecked(vnToolID(id)));
    EXPECT_FALSE(vornal->IsWorkpieceCollisionChecked(vnProcessID(id)));
    EXPECT_FALSE(vornal->IsChainElementCollisionChecked(chain, vnChainElementID(id)));
    EXPECT_FALSE(vornal->IsToolInCollisionScene(vnToolID(id)));
    EXPECT_FALSE(vornal->IsWorkpieceInCollisionScene(vnProcessID(id)));
    EXPECT_FALSE(vornal->IsMeshChainInCollisionScene(vnMeshChainID(id)));

    // Getters that hand back a related identifier answer an unknown input with an identifier whose
    // GetID is -1, rather than throwing.
    EXPECT_EQ(vornal->GetOperationTool(vnOperationID(id)).GetID(), -1);
    EXPECT_EQ(vornal->GetToolChannel(vnToolID(id)).GetID(), -1);
    EXPECT_EQ(vornal->GetWorkpieceID(vnProcessID(id)).GetID(), -1);
    EXPECT_EQ(vornal->GetToolOperation(vnToolID(id)).GetID(), -1);
    EXPECT_EQ(vornal->GetProcessOperation(vnProcessID(id)).GetID(), -1);
    EXPECT_EQ(vornal->GetMeshChainOperation(vnMeshChainID(id)).GetID(), -1);

    // The output vector is filled with a stale entry first. The check that it ends up empty shows
    // that the call clears its output for an unknown chain instead of leaving it untouched.
    std::vector<vnChainElementID> elements{vnChainElementID(3)};
    vornal->GetChainElementIDs(vnMeshChainID(id), elements);
    EXPECT_TRUE(elements.empty());

    // The draw calls return nothing to check. They pass if they neither throw nor crash, because
    // an exception that escapes would fail the test.
    const vnDrawSettings settings;
    vornal->DrawWorkpiece(vnProcessID(id), settings);
    vornal->DrawTool(vnToolID(id), settings);
    vornal->DrawChainElement(vnMeshChainID(id), vnChainElementID(id));
    // The outputs of the pick are set to values that can be recognised. After a failed pick the
    // test can then see that position and deviation were left as the caller set them.
    Point position{1, 2, 3};
    Point normal;
    vnOperationID pickedOperation;
    vnMoveID pickedMove;
    float deviation = 7;
    EXPECT_FALSE(vornal->PickWorkpiecePoint(vnProcessID(id), {10, 10}, position, normal, pickedOperation,
                                            pickedMove, deviation));
    // Point{1, 2, 3} is in parentheses because the braces hold commas, which the macro would
    // otherwise split into separate arguments.
    EXPECT_EQ(position, (Point{1, 2, 3}));
    EXPECT_EQ(deviation, 7.0f);
}

// Every operation that changes or hands out an object throws for an unknown one, naming the
// operation and the identifier.
TEST_P(BoundaryTest, MutatorsAndObjectGettersThrowNamingTheOperationAndIdentifier) {
    const int id = GetParam();
    // This chain is real. Calls that take (chain, e) therefore test an unknown element inside a
    // known chain, while calls that take c test an unknown chain.
    const auto chain = vornal->AddMeshChain();
    const vnProcessID p(id);
    const vnToolID t(id);
    const vnOperationID o(id);
    const vnMeshChainID c(id);
    const vnChainElementID e(id);
    const vnOrigin origin;
    // One valid distance, so that in the safety-distance calls the identifier is the only fault.
    // `out` is the buffer that the getters fill.
    const std::vector<float> distances{0.0f};
    std::vector<float> out;
    // A Call pairs the operation name the refusal message must contain with a closure that makes
    // the refused call.
    struct Call {
        const char* operation;
        std::function<void()> call;
    };
    // Each lambda captures by reference, so each one sees the same p, t, o, c, e and chain. Every
    // closure passes otherwise valid arguments, so only the unknown identifier can cause the
    // refusal.
    const std::vector<Call> calls = {
        {"SetProcessName", [&] { vornal->SetProcessName(p, L"x"); }},
        {"GetProcessName", [&] { vornal->GetProcessName(p); }},
        {"RemoveProcess", [&] { vornal->RemoveProcess(p); }},
        {"TakeBackProcess", [&] { vornal->TakeBackProcess(p); }},
        {"SetChannelName", [&] { vornal->SetChannelName(vnChannelID(id), L"x"); }},
        {"GetChannelName", [&] { vornal->GetChannelName(vnChannelID(id)); }},
        {"SetChannelTransform", [&] { vornal->SetChannelTransform(vnChannelID(id), origin); }},
        {"AddTool", [&] { vornal->AddTool({EndMill(2)}, vnChannelID(id)); }},
        {"GetTool", [&] { vornal->GetTool(t); }},
        {"SetToolProcesses", [&] { vornal->SetToolProcesses(t, {}); }},
        {"AddOperation", [&] { vornal->AddOperation(t, 0); }},
        {"RemoveOperation", [&] { vornal->RemoveOperation(o); }},
        {"SetOperationStartTime", [&] { vornal->SetOperationStartTime(o, 1); }},
        {"GetOperationStartTime", [&] { vornal->GetOperationStartTime(o); }},
        {"GetOperationDuration", [&] { vornal->GetOperationDuration(o); }},
        {"AddMove",
         [&] {
             // The move itself is valid, a 10-unit-free line from the origin to (1, 0, 0) milled,
             // so a throw here can only be for the unknown operation.
             vornal->AddMove(o, Mill(Linear({0, 0, 0}, {1, 0, 0})));
         }},
        {"GetMove", [&] { vornal->GetMove(o, vnMoveID(0)); }},
        {"GetMoveCount", [&] { vornal->GetMoveCount(o); }},
        {"GetToolContourAtMove", [&] { vornal->GetToolContourAtMove(t, vnMoveID(0), 0); }},
        {"AddWorkpiece", [&] { vornal->AddWorkpiece(p, {}, nullptr); }},
        {"SetTargetShape", [&] { vornal->SetTargetShape(p, nullptr); }},
        {"GetWorkpieceCount", [&] { vornal->GetWorkpieceCount(p); }},
        {"InitializeWorkpiece", [&] { vornal->InitializeWorkpiece(p, vnWorkpieceID(0)); }},
        {"GetWorkpieceSettings", [&] { vornal->GetWorkpieceSettings(p, vnWorkpieceID(0)); }},
        {"SetWorkpieceSettings", [&] { vornal->SetWorkpieceSettings(p, {}); }},
        {"GetWorkpieceGeometry", [&] { vornal->GetWorkpieceGeometry(p); }},
        {"GetWorkpieceOrigin", [&] { vornal->GetWorkpieceOrigin(p, 0); }},
        {"SetWorkpieceOrigin", [&] { vornal->SetWorkpieceOrigin(p, vnSynchronousPosition(0), origin); }},
        {"GetToolOrigin", [&] { vornal->GetToolOrigin(t); }},
        {"SetToolOrigin", [&] { vornal->SetToolOrigin(t, origin); }},
        {"GetMeshChainOrigin", [&] { vornal->GetMeshChainOrigin(c, 0); }},
        {"SetMeshChainOrigin", [&] { vornal->SetMeshChainOrigin(c, vnSynchronousPosition(0), origin); }},
        {"AddFixture", [&] { vornal->AddFixture(p, 0); }},
        {"GetFixtures", [&] { vornal->GetFixtures(p); }},
        {"SetFixtures", [&] { vornal->SetFixtures(p, {}); }},
        {"GetKinematicNode", [&] { vornal->GetKinematicNode(vnNodeID(id)); }},
        {"RemoveKinematicNode", [&] { vornal->RemoveKinematicNode(vnNodeID(id)); }},
        {"ConnectToolToOperation", [&] { vornal->ConnectToolToOperation(t, vnOperationID(-1)); }},
        {"ConnectProcessToOperation", [&] { vornal->ConnectProcessToOperation(p, vnOperationID(-1)); }},
        {"ConnectMeshChainToOperation",
         [&] { vornal->ConnectMeshChainToOperation(chain, vnOperationID(id == -1 ? 5 : id)); }},
        {"SetMeshChainVisible", [&] { vornal->SetMeshChainVisible(c, true); }},
        {"AddChainElement", [&] { vornal->AddChainElement(c, nullptr); }},
        {"RemoveChainElement", [&] { vornal->RemoveChainElement(chain, e); }},
        {"GetChainElementMesh", [&] { vornal->GetChainElementMesh(chain, e); }},
        {"GetChainElementColor", [&] { vornal->GetChainElementColor(c, vnChainElementID(0)); }},
        {"SetChainElementColor", [&] { vornal->SetChainElementColor(chain, e, {}); }},
        {"SetChainElementWire", [&] { vornal->SetChainElementWire(chain, e, true); }},
        {"SetChainElementFlag", [&] { vornal->SetChainElementFlag(chain, e, 1); }},
        {"EnableToolCollisionCheck", [&] { vornal->EnableToolCollisionCheck(t, distances); }},
        {"DisableToolCollisionCheck", [&] { vornal->DisableToolCollisionCheck(t); }},
        {"EnableWorkpieceCollisionCheck", [&] { vornal->EnableWorkpieceCollisionCheck(p, distances); }},
        {"DisableWorkpieceCollisionCheck", [&] { vornal->DisableWorkpieceCollisionCheck(p); }},
        {"EnableChainElementCollisionCheck",
         [&] { vornal->EnableChainElementCollisionCheck(chain, e, distances); }},
        {"DisableChainElementCollisionCheck", [&] { vornal->DisableChainElementCollisionCheck(c, e); }},
        {"AddToolToCollisionScene", [&] { vornal->AddToolToCollisionScene(t); }},
        {"RemoveToolFromCollisionScene", [&] { vornal->RemoveToolFromCollisionScene(t); }},
        {"AddWorkpieceToCollisionScene", [&] { vornal->AddWorkpieceToCollisionScene(p); }},
        {"RemoveWorkpieceFromCollisionScene", [&] { vornal->RemoveWorkpieceFromCollisionScene(p); }},
        {"AddMeshChainToCollisionScene", [&] { vornal->AddMeshChainToCollisionScene(c); }},
        {"RemoveMeshChainFromCollisionScene", [&] { vornal->RemoveMeshChainFromCollisionScene(c); }},
        {"GetToolSafetyDistances", [&] { vornal->GetToolSafetyDistances(t, out); }},
        {"SetToolSafetyDistances", [&] { vornal->SetToolSafetyDistances(t, distances); }},
        {"GetWorkpieceSafetyDistances", [&] { vornal->GetWorkpieceSafetyDistances(p, out); }},
        {"SetWorkpieceSafetyDistances", [&] { vornal->SetWorkpieceSafetyDistances(p, distances); }},
        {"GetMeshChainSafetyDistances", [&] { vornal->GetMeshChainSafetyDistances(c, out); }},
        {"SetMeshChainSafetyDistances", [&] { vornal->SetMeshChainSafetyDistances(c, distances); }},
        {"GetDrawSettings", [&] { vornal->GetDrawSettings(p); }},
        {"SetUseRenderer", [&] { vornal->SetUseRenderer(p, true); }},
    };
    // Each closure is run on its own. MessageOf catches what it throws and returns the message
    // text, so a call that did not throw yields text without the operation name and fails the next
    // check.
    for (const Call& call : calls) {
        const std::string message = MessageOf(call.call);
        EXPECT_THAT(message, HasSubstr(call.operation));
        // The message must carry the identifier. The one exception is ConnectMeshChainToOperation
        // with id -1: it is given operation 5, because -1 is passed to the Connect calls
        // elsewhere, so its message is matched on " 5." instead.
        EXPECT_THAT(message, ::testing::AnyOf(HasSubstr(std::to_string(id)), HasSubstr(" 5.")))
            << call.operation;
    }
    // After all the refused calls, none of the additions, such as AddTool on an unknown channel,
    // may have left a process or a tool behind. This test only ever created a mesh chain.
    std::vector<vnProcessID> processes;
    vornal->GetProcessIDs(processes);
    std::vector<vnToolID> tools;
    vornal->GetToolIDs(tools);
    EXPECT_TRUE(processes.empty());
    EXPECT_TRUE(tools.empty());
}

// -1 is the identifier that the getters above return for "none". 99 stands for an identifier that
// was never issued.
INSTANTIATE_TEST_SUITE_P(Identifiers, BoundaryTest, ::testing::Values(-1, 99));

class ValueTest : public ModuleTest {};

// Values an operation cannot take are refused before anything changes.
TEST_F(ValueTest, NumbersThatAreNotFiniteAreRefused) {
    // A complete, valid scene, so that each refused call below targets objects that exist and
    // fails only on its value.
    const auto process = vornal->AddProcess();
    const auto channel = vornal->AddChannel();
    const auto tool = vornal->AddTool({EndMill(4)}, channel).front();
    const auto operation = vornal->AddOperation(tool, 0);
    vornal->AddMove(operation, Mill(Linear({0, 0, 0}, {10, 0, 0})));
    // The simulation time is set to 5 so that the check at the end can see that the NaN and
    // infinite times were not taken.
    vornal->SetSimulationTime(5.0f);
    Vornal::vnOrigin bad;
    // A NaN in a single coordinate is enough to make the whole origin unusable.
    bad.position.y = kNaN;
    Vornal::vnOrigin zeroRotation;
    // A quaternion of four zeros has length 0 and so describes no rotation, unlike the identity
    // (0, 0, 0, 1).
    zeroRotation.rotation = {0, 0, 0, 0};
    Vornal::vnWorkpieceSettings custom;
    custom.accuracy = Vornal::vnWorkpieceSettings::Custom;
    // Custom accuracy with a precision of 0, a pairing the AddWorkpiece case below expects to be
    // refused.
    custom.precision = 0.0f;
    Vornal::vnWorkpieceSettings accuracy;
    // An accuracy of 7, which the second AddWorkpiece case expects to be refused.
    accuracy.accuracy = 7;
    // A default cube. Its box was never set, and the refusal text below calls the box geometry
    // empty.
    auto box = misc::twAutoPointer<Vornal::vnGeometrieDef>(new Vornal::vnGeometrieDefCube);

    struct Call {
        // For most calls this is the operation name. For a user-written shape it is the refusal
        // text itself.
        const char* named; // the operation, or what is refused
        std::function<void()> call;
    };
    const std::vector<Call> calls = {
        {"SetSimulationTime", [&] { vornal->SetSimulationTime(kNaN); }},
        {"SetSimulationTime", [&] { vornal->SetSimulationTime(kInf); }},
        {"SetUpdateRate", [&] { vornal->SetUpdateRate(kNaN); }},
        {"SetOperationStartTime", [&] { vornal->SetOperationStartTime(operation, kNaN); }},
        {"SetChannelTransform", [&] { vornal->SetChannelTransform(channel, bad); }},
        {"SetToolOrigin", [&] { vornal->SetToolOrigin(tool, zeroRotation); }},
        {"SetWorkpieceOrigin",
         [&] { vornal->SetWorkpieceOrigin(process, Vornal::vnSynchronousPosition(1), bad); }},
        {"SetWorkpieceOrigin",
         [&] {
             // The synchronous position is built for 1 and then moved to NaN, so only its position
             // value is bad; the origin passed with it is the default.
             Vornal::vnSynchronousPosition at(1);
             at.SetPosition(kNaN);
             vornal->SetWorkpieceOrigin(process, at, {});
         }},
        {"GetWorkpieceOrigin", [&] { vornal->GetWorkpieceOrigin(process, kNaN); }},
        {"AddWorkpiece", [&] { vornal->AddWorkpiece(process, custom, box); }},
        {"AddWorkpiece", [&] { vornal->AddWorkpiece(process, accuracy, box); }},
        // A shape the user wrote: the refusal says what it refuses rather than the operation.
        {"The workpiece geometry is refused: the box geometry is empty",
         [&] { vornal->AddWorkpiece(process, {}, box); }},
        {"The workpiece geometry is refused: the geometry is empty",
         [&] { vornal->AddWorkpiece(process, {}, nullptr); }},
        {"SetFixtures",
         [&] {
             // One fixture entry whose second value is infinite, while the other two are 0.
             vornal->SetFixtures(process, {{0, kInf, 0}});
         }},
        {"SetToolSafetyDistances",
         [&] {
             // The first distance is valid and the second is negative, so the check must look at
             // every entry, not just the first.
             vornal->SetToolSafetyDistances(tool, {1.0f, -2.0f});
         }},
        {"SetToolSafetyDistances", [&] { vornal->SetToolSafetyDistances(tool, {kNaN}); }},
        {"SetCollisionModes", [&] { vornal->SetCollisionModes(1, 3, 0, 0); }},
        {"SetDrawModeColors", [&] { vornal->SetDrawModeColors(5, Vornal::vnColorList()); }},
        {"RemoveUnfixedChunks", [&] { vornal->RemoveUnfixedChunks(true, -1.0f); }},
        {"GetToolContourAtMove", [&] { vornal->GetToolContourAtMove(tool, Vornal::vnMoveID(0), kNaN); }},
        {"SetSynchronousPosition",
         [&] {
             Vornal::vnSynchronousPosition at(1);
             at.SetPosition(kNaN);
             vornal->SetSynchronousPosition(at, true);
         }},
        {"AddTool",
         [&] {
             // A list of two tools whose second entry is an empty pointer. The count of 1 checked
             // at the end shows that the valid first entry was not added either: the list is
             // refused whole.
             vornal->AddTool({EndMill(3), misc::twAutoPointer<cadcam::twTool>()}, channel);
         }},
        {"AddKinematicNode", [&] { vornal->AddKinematicNode(nullptr); }},
    };
    // Every call must throw, with the operation name or the stated refusal inside the message.
    for (const Call& call : calls)
        EXPECT_THAT(MessageOf(call.call), HasSubstr(call.named));

    // The values from before the refused calls still hold: time 5 and start time 0.
    EXPECT_EQ(vornal->GetSimulationTime(), 5.0f);
    EXPECT_EQ(vornal->GetOperationStartTime(operation), 0.0f);
    // Neither AddWorkpiece nor SetFixtures kept anything.
    EXPECT_EQ(vornal->GetWorkpieceCount(process), 0);
    EXPECT_TRUE(vornal->GetFixtures(process)->empty());
    std::vector<Vornal::vnToolID> tools;
    vornal->GetToolIDs(tools);
    // Only the tool from the setup exists.
    EXPECT_EQ(tools.size(), 1u);
    // The NaN positions passed to SetSynchronousPosition and SetWorkpieceOrigin added no entry;
    // the list keeps the 2 the test expects.
    EXPECT_EQ(vornal->GetSynchronousPositions()->size(), 2u);
}

// A refused move is answered with identifier -1 instead of an exception, and GetMoveRefusal then
// gives the reason as text.
TEST_F(ValueTest, MovesThatCannotBeSimulatedAreRejectedWithMinusOneAndTheirReason) {
    const auto operation =
        vornal->AddOperation(vornal->AddTool({EndMill(4)}, vornal->AddChannel()).front(), 0);
    // A zero quaternion and a quaternion holding NaN, to be put in the start and end orientation
    // of a line move.
    Quaternion zero{0, 0, 0, 0};
    Quaternion nanRotation{kNaN, 0, 0, 1};
    auto slow = Mill(Linear({0, 0, 0}, {1, 0, 0}));
    // The move is otherwise valid, so the speed factor of 0 is its only fault.
    slow->speedFactor = 0.0f;
    // A milling move created without a frame, so it has no geometry at all.
    auto noFrame = misc::twAutoPointer<Vornal::vnMoveDef>(new Vornal::vnMoveDefMill);
    auto noAxis = Turn(Linear({0, 0, 0}, {1, 0, 0}));
    // The cast is needed because Turn hands back a base-class pointer. A direction of length 0
    // leaves the turning axis undefined.
    static_cast<Vornal::vnMoveDefTurn&>(*noAxis).direction = {0, 0, 0};
    struct Case {
        const char* name;
        // The move under test, which for the first case is an empty pointer.
        misc::twAutoPointer<Vornal::vnMoveDef> move;
        // What GetMoveRefusal says, to follow "is refused: ".
        const char* reason;
    };
    // Each case has exactly one fault. The reasons are compared whole, so the order of checks in
    // the module decides which fault gets named.
    const std::vector<Case> cases = {
        {"empty move", nullptr, "the move is empty"},
        {"no frame", noFrame, "it has no frame"},
        {"NaN end", Mill(Linear({0, 0, 0}, {kNaN, 0, 0})), "its end point is not a finite point"},
        {"infinite start", Mill(Linear({kInf, 0, 0}, {0, 0, 0})), "its start point is not a finite point"},
        {"zero rotation", Mill(Linear({0, 0, 0}, {1, 0, 0}, zero)),
         "its start orientation is not a rotation"},
        {"NaN rotation", Mill(Linear({0, 0, 0}, {1, 0, 0}, Identity(), nanRotation)),
         "its end orientation is not a rotation"},
        {"arc without normal", Mill(Circular({1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0})),
         "its arc has no plane (a normal of length 0)"},
        {"arc end on its axis", Mill(Circular({1, 0, 0}, {0, 0, 5}, {0, 0, 0}, {0, 0, 1})),
         "an end of its arc lies on the arc's axis"},
        {"helix start on its axis", Mill(Helix({0, 0, 3}, 90, {0, 0, 0}, {0, 0, 1}, 1, 0)),
         "its helix starts on its axis"},
        {"helix NaN sweep", Mill(Helix({1, 0, 0}, kNaN, {0, 0, 0}, {0, 0, 1}, 1, 0)),
         "its helix has a value that is not a finite number"},
        {"speed factor 0", slow, "its speed factor is not a positive number"},
        {"turning axis of length 0", noAxis, "its turning axis has length 0"},
        {"too long for the time axis", Mill(Linear({-3e38f, 0, 0}, {3e38f, 0, 0})),
         "its start point lies farther than 1000 m from the origin"},
    };
    // Every case must yield -1 and exactly its reason text.
    for (const Case& c : cases) {
        EXPECT_EQ(vornal->AddMove(operation, c.move).GetID(), -1) << c.name;
        EXPECT_EQ(misc::ToUtf8(vornal->GetMoveRefusal()), c.reason) << c.name;
    }
    // None of the refused moves was kept or added to the duration.
    EXPECT_EQ(vornal->GetMoveCount(operation), 0);
    EXPECT_EQ(vornal->GetOperationDuration(operation), 0.0f);
    // The first valid move gets identifier 0, so the 13 refused moves used up no identifier. A
    // success then empties the refusal text.
    EXPECT_EQ(vornal->AddMove(operation, Mill(Linear({0, 0, 0}, {1, 0, 0}))).GetID(), 0);
    EXPECT_EQ(vornal->GetMoveRefusal(), L"");

    // A tool that cannot cut has every move refused, for the tool.
    const auto wireless = vornal->AddOperation(
        vornal
            ->AddTool({misc::twAutoPointer<cadcam::twTool>(new cadcam::twWireTool(0.0f, 100.0f, 1, true))},
                      vornal->AddChannel())
            .front(),
        0);
    // The wire tool is built with 0.0f as its first argument, and the refusal blames the tool's
    // diameter rather than the move, which is itself valid.
    EXPECT_EQ(vornal->AddMove(wireless, Mill(Linear({0, 0, 0}, {1, 0, 0}))).GetID(), -1);
    EXPECT_EQ(vornal->GetMoveRefusal(), L"the tool cannot cut: a wire needs a positive diameter");
}

TEST_F(ValueTest, MemoryUsageIsReadAsUnsigned) {
    // The result is cast to unsigned before the comparison, so the check reads the returned value
    // as unsigned.
    EXPECT_GT(static_cast<unsigned>(vornal->GetMemoryUsage()), 0u);
}

} // namespace
