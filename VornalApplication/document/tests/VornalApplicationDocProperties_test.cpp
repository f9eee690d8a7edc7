/*
 * Drives the document's property edits through the fixture's Edit, which passes a key, a value and
 * a sibling bag, and through doc.OnPropertyChanged, then checks what reached the library, the host
 * and the message sink. The sibling bag's prID, opID or nodeID decides whether a process,
 * operation, node or document-settings step takes the edit. Each case first clears the records it
 * reads (ClearRecords, host.calls, library.origins), so counts such as Redraws cover only that
 * edit. Answers queues the button each shown message receives. library.failing names library
 * operations made to fail, so the tests can show how failures become warnings.
 */
#include "EditFixture.h"
#include "VariantExpect.h"

#include "document/RelativeOrigin.h"

#include "misc/twTrace.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <limits>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

class DispatcherTest : public EditFixture {
protected:
    DispatcherTest() {
        // A report's OK would close the main window and reset the library: these tests read what
        // is left.
        Answers(std::vector<platform::Answer>(8, platform::Answer::Cancel));
    }

    // Builds the siblings "Set Origin" reads: place (1, 2, 3), angle 90, the given axis, and
    // synPos as the time. The bag names no owner, so each caller adds prID or nodeID itself.
    static Properties OriginSiblings(float axisX, float axisY, float axisZ, float synPos = 2.0f) {
        return Bag({{L"Origin X", 1.0f},
                    {L"Origin Y", 2.0f},
                    {L"Origin Z", 3.0f},
                    {L"Origin Angle", 90.0f},
                    {L"Origin Axis X", axisX},
                    {L"Origin Axis Y", axisY},
                    {L"Origin Axis Z", axisZ},
                    {L"synPos", synPos}});
    }
    // Counts every "UpdateAllViews" the host recorded since its calls were last cleared.
    std::size_t Redraws() const { return host.Count("UpdateAllViews"); }
};

// EXPECT_FLOAT_EQ allows a few units in the last place. An origin built from an axis the code
// rescales can therefore still match one built from the unit axis.
void ExpectSameOrigin(const Vornal::vnOrigin& actual, const Vornal::vnOrigin& expected) {
    EXPECT_FLOAT_EQ(actual.position.x, expected.position.x);
    EXPECT_FLOAT_EQ(actual.position.y, expected.position.y);
    EXPECT_FLOAT_EQ(actual.position.z, expected.position.z);
    EXPECT_FLOAT_EQ(actual.rotation.w, expected.rotation.w);
    EXPECT_FLOAT_EQ(actual.rotation.x, expected.rotation.x);
    EXPECT_FLOAT_EQ(actual.rotation.y, expected.rotation.y);
    EXPECT_FLOAT_EQ(actual.rotation.z, expected.rotation.z);
}

} // namespace

// ---- "Set Origin" ----

TEST_F(DispatcherTest, SetOriginFalseDoesNothingAtAll) {
    // A valid process id is given, so the false value alone must keep the library and the host
    // untouched.
    Properties siblings = OriginSiblings(0, 0, 1);
    siblings.Set(L"prID", 1);
    Edit(L"Set Origin", false, siblings);
    EXPECT_THAT(library.origins, IsEmpty());
    EXPECT_THAT(host.calls, IsEmpty());
}

// Every case expects the axis (0, 0, 1), so the length of axisZ must not change the rotation. The
// expected time is synPos held at 0 or above: -4 becomes 0.
TEST_F(DispatcherTest, SetOriginOfAProcessUsesTheUnitAxisAndAClampedTime) {
    struct Case {
        const char* name;
        float axisZ;
        float synPos;
        float time;
    };
    // An axis whose squares leave a float's range either way still names its direction.
    for (const Case& c :
         {Case{"unit axis", 1.0f, 2.0f, 2.0f}, Case{"long axis", 2.0f, 2.0f, 2.0f},
          Case{"axis of the largest floats", 3e38f, 2.0f, 2.0f},
          Case{"axis too short to square", 1e-30f, 2.0f, 2.0f}, Case{"negative time", 1.0f, -4.0f, 0.0f}}) {
        // SCOPED_TRACE names the failing case in the loop's output.
        SCOPED_TRACE(c.name);
        // Clearing per case keeps the size and call checks below to this case's edit.
        library.origins.clear();
        host.calls.clear();
        Properties siblings = OriginSiblings(0, 0, c.axisZ, c.synPos);
        siblings.Set(L"prID", 4);
        // The origin goes to the process named by prID 4.
        Edit(L"Set Origin", true, siblings);

        ASSERT_EQ(library.origins.size(), 1u);
        EXPECT_EQ(library.origins[0].object, "process 4");
        EXPECT_EQ(library.origins[0].time, c.time);
        ExpectSameOrigin(
            library.origins[0].origin,
            Vornal::vnOrigin(cadcam::twTPoint3d<float>(1, 2, 3), 90.0f, cadcam::twTPoint3d<float>(0, 0, 1)));
        // The node grid shows what the simulation grid did not.
        EXPECT_THAT(host.calls, ElementsAre("UpdateNodeProperties -1", "UpdateAllViews"));
    }
}

// Values that give no origin, or one that carries what it places beyond the library's reach, are
// refused as a warning naming the row, before anything reaches the library, from either grid.
TEST_F(DispatcherTest, SetOriginRefusesValuesThatGiveNoOriginTheLibraryTakes) {
    // Each case replaces one sibling with a value the origin cannot take, and names the exact
    // warning text expected.
    struct Case {
        const char* name;
        std::wstring_view key;
        float value;
        std::string refusal;
    };
    // A negative zero gives the same squared length 0 as zero, so both share this refusal.
    const std::string noAxis = "The setting \"Set Origin\" takes an origin whose axis (Origin Axis X, Y and "
                               "Z) has a length; the origin's axis has length 0.";
    const Case cases[] = {
        {"zero axis", L"Origin Axis Z", 0.0f, noAxis},
        {"negative zero axis", L"Origin Axis Z", -0.0f, noAxis},
        {"place beyond 1000 m", L"Origin X", 1.5e6f,
         "The setting \"Origin X\" takes a number from -1000000 to 1000000; the number 1500000 is not one."},
        {"place far below", L"Origin Z", -3e38f,
         "The setting \"Origin Z\" takes a number from -1000000 to 1000000; the number -3E+38 is not one."},
        {"angle whose rotation overflows", L"Origin Angle", 3e38f,
         "The setting \"Origin Angle\" takes a number from -3600000 to 3600000; the number 3E+38 is not "
         "one."},
    };
    // Process 4 and a tool node whose tool 3 the library holds make both owners valid, so a
    // refusal can come only from the value.
    library.processes = {4};
    auto* tool = new Vornal::vnKinematicToolNode;
    library.tools[3] = misc::twAutoPointer<cadcam::twTool>();
    tool->tool = Vornal::vnToolID(3);
    const int toolNode = library.AddTestNode(misc::twAutoPointer<Vornal::vnKinematicNode>(tool));
    for (const Case& c : cases)
        for (const auto& [owner, id] : {std::pair{L"prID", 4}, std::pair{L"nodeID", toolNode}}) {
            SCOPED_TRACE(std::string(c.name) + " of " + misc::ToUtf8(owner));
            // An OK answer is queued, and the checks show that even then nothing is placed and no
            // redraw follows.
            Answers({platform::Answer::Ok});
            host.calls.clear();
            Properties siblings = OriginSiblings(0, 0, 1);
            // The bad value overwrites its sibling, so the other siblings stay valid.
            siblings.Set(c.key, c.value);
            siblings.Set(owner, id);
            Edit(L"Set Origin", true, siblings);
            EXPECT_THAT(library.origins, IsEmpty());
            ASSERT_EQ(messages->Messages().size(), 1u);
            EXPECT_EQ(messages->Messages().front().text, c.refusal);
            EXPECT_EQ(messages->Messages().front().icon, platform::MessageIcon::Warning);
            // A refused edit does no redraw.
            EXPECT_EQ(Redraws(), 0u);
        }
}

TEST_F(DispatcherTest, SetOriginOfANodeGoesWhereItsTypeSays) {
    // The free node keeps its origins itself, so it is checked through free->origins and not
    // library.origins.
    auto* free = new Vornal::vnKinematicFreeNode;
    const int freeNode = library.AddTestNode(misc::twAutoPointer<Vornal::vnKinematicNode>(free));
    // Objects the library holds: it places no other.
    library.tools[3] = misc::twAutoPointer<cadcam::twTool>();
    library.processes = {4};
    auto* tool = new Vornal::vnKinematicToolNode;
    tool->tool = Vornal::vnToolID(3);
    const int toolNode = library.AddTestNode(misc::twAutoPointer<Vornal::vnKinematicNode>(tool));
    auto* process = new Vornal::vnKinematicProcessNode;
    process->process = Vornal::vnProcessID(4);
    const int processNode = library.AddTestNode(misc::twAutoPointer<Vornal::vnKinematicNode>(process));
    auto* chain = new Vornal::vnKinematicMeshChainNode;
    // The chain id comes from AddTestChain(0), and the expected name "chain 0" depends on it.
    chain->meshChain = Vornal::vnMeshChainID(library.AddTestChain(0));
    const int chainNode = library.AddTestNode(misc::twAutoPointer<Vornal::vnKinematicNode>(chain));
    // An axis node has no case in the type switch, which the last part of the test shows.
    const int axisNode =
        library.AddTestNode(misc::twAutoPointer<Vornal::vnKinematicNode>(new Vornal::vnKinematicAxisNode));

    struct Case {
        int node;
        const char* placed; // empty: into the free node's own list
        float time;
    };
    // A tool origin is placed at time -1 while the process and chain take the synPos time 2. Each
    // case expects its own time.
    for (const Case& c : {Case{toolNode, "tool 3", -1.0f}, Case{processNode, "process 4", 2.0f},
                          Case{chainNode, "chain 0", 2.0f}}) {
        SCOPED_TRACE(c.placed);
        library.origins.clear();
        host.calls.clear();
        Properties siblings = OriginSiblings(0, 1, 0);
        siblings.Set(L"nodeID", c.node);
        Edit(L"Set Origin", true, siblings);
        ASSERT_EQ(library.origins.size(), 1u);
        EXPECT_EQ(library.origins[0].object, c.placed);
        EXPECT_EQ(library.origins[0].time, c.time);
        // The node grid's edit refreshes the properties bar ("UpdateUIProperties -1"), not the
        // node grid as the process-grid edit does.
        EXPECT_THAT(host.calls, ElementsAre("UpdateUIProperties -1", "UpdateAllViews"));
    }

    Properties siblings = OriginSiblings(0, 1, 0);
    siblings.Set(L"nodeID", freeNode);
    Edit(L"Set Origin", true, siblings);
    // Exactly one origin enters the free node's list. GetOrigin(2.0f) reads it back at the synPos
    // time.
    ASSERT_EQ(free->origins.GetCount(), 1u);
    ExpectSameOrigin(
        free->origins.GetOrigin(2.0f),
        Vornal::vnOrigin(cadcam::twTPoint3d<float>(1, 2, 3), 90.0f, cadcam::twTPoint3d<float>(0, 1, 0)));

    host.calls.clear();
    // The siblings from the free-node edit are reused, so only the node type differs.
    siblings.Set(L"nodeID", axisNode);
    Edit(L"Set Origin", true, siblings);
    // The unknown node type shows a message carrying the descriptor text and skips the redraw.
    EXPECT_THAT(Shown(), Contains(HasSubstr(
                             "twVNNodePropertiesBar::AddOriginProperties() unknown node type descriptor")));
    EXPECT_EQ(Redraws(), 0u);
}

// Whatever fails as an edit is applied, in any of its steps, is the grid's warning naming the row
// and the reason, answered with its one button: it never closes the window nor resets the library,
// and no exception leaves the edit.
TEST_F(DispatcherTest, EveryFailureOfAnEditIsTheGridsWarning) {
    // Each case gives the key and value edited, the siblings, the library operation made to fail
    // (or none) and the exact warning.
    struct Case {
        const char* name;
        const wchar_t* key;
        twVariant value;
        Properties siblings;
        const char* failing; // library operation made to fail, or none
        const char* warning;
    };
    // Process 1, operation 3 and a tool node at id 0 give each case a valid target, so only the
    // named failure can stop the edit.
    AddProcess(1, L"part");
    library.operations = {{3, 0.0f, 4.0f}};
    Properties nodeOrigin = OriginSiblings(0, 0, 1);
    // The node id 0 is set before the node is added. The first node added is expected to take id
    // 0.
    nodeOrigin.Set(L"nodeID", 0);
    library.AddTestNode(misc::twAutoPointer<Vornal::vnKinematicNode>(new Vornal::vnKinematicToolNode));
    const Case cases[] = {
        {"origin of a node", L"Set Origin", true, nodeOrigin, "GetKinematicNode",
         "The edit of \"Set Origin\" was not applied: GetKinematicNode failed"},
        {"missing sibling", L"SynchronousPosition Save", true, Bag({{L"prID", 9}}), nullptr,
         "The edit of \"Save Position\" was not applied: an unknown failure occurred."},
        {"chunk process", L"Add Chunk Process", true, Bag({}), "AddChunkProcess",
         "The edit of \"Add Chunk Process\" was not applied: AddChunkProcess failed"},
        {"document setting", L"Update Rate", 7.0f, Bag({}), "SetUpdateRate",
         "The edit of \"Update Rate\" was not applied: SetUpdateRate failed"},
        {"process setting", L"Precision", 0.125f, Bag({{L"prID", 1}}), "SetWorkpieceSettings",
         "The edit of \"Precision\" was not applied: SetWorkpieceSettings failed"},
        {"operation", L"Remove Operation", true, Bag({{L"opID", 3}}), "RemoveOperation",
         "The edit of \"Remove Operation\" was not applied: RemoveOperation failed"},
        {"node", L"Remove Node", true, Bag({{L"nodeID", 0}}), "RemoveKinematicNode",
         "The edit of \"Remove Node\" was not applied: RemoveKinematicNode failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answers({platform::Answer::Ok});
        // Only the case's operation fails. A null failing name leaves none failing, as for the
        // missing synPos sibling.
        library.failing.clear();
        if (c.failing != nullptr)
            library.failing.insert(c.failing);
        // ClearRecords empties what the checks below read, so earlier cases do not count.
        ClearRecords();
        EXPECT_NO_THROW(Edit(c.key, c.value, c.siblings));
        EXPECT_THAT(Shown(), ElementsAre(c.warning));
        ASSERT_EQ(messages->Messages().size(), 1u);
        EXPECT_EQ(messages->Messages().front().icon, platform::MessageIcon::Warning);
        // No close, end-process call or reset follows the warning, so the window and the library
        // stay as they were.
        EXPECT_THAT(host.calls, Not(Contains("CloseMainWindow")));
        EXPECT_THAT(host.Lines("EndProcess"), IsEmpty());
        EXPECT_FALSE(library.Called("Reset"));
    }
    // The settings hold what was in force.
    ExpectIdentical(doc.m_settings.Get(L"Update Rate"), 100.0f);
    ExpectIdentical(doc.m_processSettings.Get(Vornal::vnProcessID(1)).Get(L"Precision"), 1.0f);
    EXPECT_EQ(library.operations.size(), 1u);
}

// ---- Synchronous positions, chunks, dumps ----

TEST_F(DispatcherTest, SynchronousPositionsChunksAndDumps) {
    // The chunk detection records its synPos 4.5 with the edit's value true.
    Edit(L"SynchronousPosition ChunkDetection", true, Bag({{L"synPos", 4.5f}}));
    // A negative synPos is saved as 0, as the recorded pair (0, false) shows.
    Edit(L"SynchronousPosition Save", false, Bag({{L"synPos", -1.0f}}));
    EXPECT_THAT(library.chunkDetections, ElementsAre(std::pair(4.5f, true)));
    EXPECT_THAT(library.savedPositions, ElementsAre(std::pair(0.0f, false)));

    host.calls.clear();
    // Adding a chunk process creates process 10 with the "5-axis" data model and refreshes the UI
    // for it before the redraw.
    Edit(L"Add Chunk Process", true, Bag({}));
    ASSERT_TRUE(doc.IsProcessValid(Vornal::vnProcessID(10)));
    ExpectIdentical(doc.m_processSettings.Get(Vornal::vnProcessID(10)).Get(L"Data model"), L"5-axis");
    EXPECT_THAT(host.calls, ElementsAre("UpdateUI 10", "UpdateAllViews"));

    host.calls.clear();
    // A dump writes its key to the output window, then redraws.
    Edit(L"StockEdges Dump Contour", true, Bag({}));
    EXPECT_THAT(host.calls, ElementsAre("UpdateOutputWindow StockEdges Dump Contour", "UpdateAllViews"));
}

// ---- Document settings ----

TEST_F(DispatcherTest, ActiveAndSelectedToolpathExcludeEachOther) {
    // Each case sets both flags before the edit and gives the expected pair after it.
    struct Case {
        const wchar_t* key;
        bool value;
        bool active, selected; // before
        bool activeAfter, selectedAfter;
    };
    // Turning one flag on turns the other off. Turning either off when both are on leaves both
    // off, as the last two cases show.
    const Case cases[] = {
        {L"Show Selected Toolpath", true, true, false, false, true},
        {L"Show Active Toolpath", true, false, true, true, false},
        {L"Show Active Toolpath", false, true, true, false, false},
        {L"Show Selected Toolpath", false, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(misc::ToUtf8(c.key) + (c.value ? " on" : " off"));
        doc.m_settings.Set(L"Show Active Toolpath", c.active);
        doc.m_settings.Set(L"Show Selected Toolpath", c.selected);
        // The dirty flag is cleared first, so the check below proves the edit set it.
        doc.m_toolpathDirty = false;
        doc.OnPropertyChanged(c.key, c.value, nullptr);
        EXPECT_EQ(doc.GetShowActiveToolpath(), c.activeAfter);
        EXPECT_EQ(doc.GetShowSelectedToolpath(), c.selectedAfter);
        EXPECT_TRUE(doc.m_toolpathDirty);
    }
}

// Whatever setting changes, the collision modes and the update rate are sent once and the
// draw-mode colours twice, followed by one redraw.
TEST_F(DispatcherTest, EverySettingResendsModesColoursAndRate) {
    for (const auto& [key, value] :
         {Entry{L"Update Rate", 25.0f}, Entry{L"Animate", false}, Entry{L"Arbor", L"cut"}}) {
        SCOPED_TRACE(misc::ToUtf8(misc::twstring(key)));
        ClearRecords();
        library.collisionModes.clear();
        // The value is wrapped in twstring because the entry's key is a view.
        doc.OnPropertyChanged(misc::twstring(key), value, nullptr);
        EXPECT_EQ(library.CallCount("SetCollisionModes"), 1u);
        EXPECT_EQ(library.CallCount("SetDrawModeColors"), 2u);
        EXPECT_EQ(library.CallCount("SetUpdateRate"), 1u);
        EXPECT_THAT(host.calls, ElementsAre("UpdateAllViews"));
    }
    // Only the first entry sets the rate, so 25 is still in force after the other two.
    EXPECT_EQ(library.updateRate, 25.0f);
    EXPECT_EQ(library.collisionModes[2], 1);
}

TEST_F(DispatcherTest, SettingSideEffects) {
    // Two synchronous positions at times 1 and 3 are listed before persistence is turned on.
    library.synchronousPositions = {Vornal::vnSynchronousPosition(1.0f), Vornal::vnSynchronousPosition(3.0f)};
    doc.OnPropertyChanged(L"Persistence", true, nullptr);
    // Each save may move the library's list: every listed position is still reached once.
    EXPECT_THAT(library.savedPositions, ElementsAre(std::pair(1.0f, true), std::pair(3.0f, true)));

    // Each chunk removal is recorded with its kind and its flag as 1 or 0.
    doc.OnPropertyChanged(L"RemoveUnfixedChunks", true, nullptr);
    doc.OnPropertyChanged(L"RemoveFixedChunks", false, nullptr);
    EXPECT_THAT(library.chunkRemovals, ElementsAre("unfixed 1", "fixed 0"));

    for (const wchar_t* key : {L"Position in list", L"Position in contour", L"Max Radius", L"Threshold",
                               L"Show constrain contour", L"Show intersection contour"}) {
        host.calls.clear();
        // Sending the value already stored still invalidates the measure box, so an unchanged
        // value also refreshes it.
        doc.OnPropertyChanged(key, doc.m_settings.Get(key), nullptr);
        EXPECT_THAT(host.calls, ElementsAre("InvalidateMeasureBox", "UpdateAllViews")) << misc::ToUtf8(key);
    }
}

TEST_F(DispatcherTest, UnknownKeyOnlyRedrawsAndAFailedSettingDoesNot) {
    // An unknown key is not stored, but it still redraws.
    doc.OnPropertyChanged(L"No such key", 1, nullptr);
    EXPECT_THAT(host.calls, ElementsAre("UpdateAllViews"));
    EXPECT_FALSE(doc.m_settings.Has(L"No such key"));

    host.calls.clear();
    library.failing.insert("SetUpdateRate");
    // The rate in force is read before the failing edit, so it can be compared after the refusal.
    const twVariant inForce = doc.m_settings.Get(L"Update Rate");
    doc.OnPropertyChanged(L"Update Rate", 7.0f, nullptr);
    // The library refused it: the setting in force stays.
    ExpectIdentical(doc.m_settings.Get(L"Update Rate"), inForce);
    // The library's failure appears as a shown message, and no redraw follows it.
    EXPECT_THAT(Shown(), ElementsAre(HasSubstr("SetUpdateRate failed")));
    EXPECT_EQ(Redraws(), 0u);
}

// An edit the setting cannot hold is refused before anything is stored or sent, naming the setting
// and what it takes, as a warning that offers no quitting: a value that cannot be read as the
// setting's type, a number that is not finite or beyond a float, a whole number or colour with a
// fraction, a colour beyond 24 bits, what the setting's help or meaning rules out, and what the
// library would refuse (a deviation so large that colour keys built from it would pass the largest
// number, a precision of 0 or less).
TEST_F(DispatcherTest, AnEditTheSettingCannotHoldIsRefusedNamingTheSetting) {
    AddProcess(0, L"part");
    const Properties process = Bag({{L"prID", 0}});
    const Properties operation = Bag({{L"opID", 3}});
    // These are the range phrases the warnings use. 3.402823E+38 is the largest float, rounded as
    // printed.
    const std::string anyFloat = "a number from -3.402823E+38 to 3.402823E+38";
    const std::string notNegative = "a number from 0 to 3.402823E+38";
    // The alpha settings take values from 0 to 1.
    const std::string alpha = "a number from 0 to 1";
    const std::string reach = "a number from -1000000 to 1000000";
    // Whole numbers take the int range.
    const std::string whole = "a whole number (-2147483648 to 2147483647)";
    // The number of gradients must be odd and from 5 to 9999, so 4, 3, -5, 7.5 and 10001 are each
    // refused.
    const std::string gradients = "an odd whole number from 5 to 9999";
    const std::string deviation = "a number from -1E+30 to 1E+30";
    const std::string colour =
        "a colour (red, green and blue from 0 to 255, or their number from 0 to 16777215)";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const wchar_t* key;
        twVariant value;
        // A null pointer sends the edit straight to OnPropertyChanged. Otherwise it goes through
        // Edit with these siblings.
        const Properties* siblings;
        std::string report;
    };
    const Case cases[] = {
        {L"Update Rate", L"fast", nullptr,
         "The setting \"Update Rate\" takes " + notNegative + "; the text 'fast' is not one."},
        {L"Background color", true, nullptr,
         "The setting \"Background color\" takes " + colour + "; the Boolean true is not one."},
        {L"Number of gradients", 3e9f, nullptr,
         "The setting \"Number of gradients\" takes " + gradients + "; the number 3E+09 is not one."},
        {L"Stock Color", false, &process,
         "The setting \"Stock Color\" takes " + colour + "; the Boolean false is not one."},
        {L"Animate", L"yes", nullptr,
         "The setting \"Animate\" takes a Boolean (true or false); the text 'yes' is not one."},
        {L"Min Deviation", -3.4e38f, nullptr,
         "The setting \"Min Deviation\" takes " + deviation + "; the number -3.4E+38 is not one."},
        {L"Update Rate", L"2,5", nullptr,
         "The setting \"Update Rate\" takes " + notNegative + "; the text '2,5' is not one."},
        // A text of any length is quoted by its beginning.
        {L"Update Rate", std::wstring(120000, L'7') + L"x", nullptr,
         "The setting \"Update Rate\" takes " + notNegative + "; the text '" +
             std::string(QuotedLength, '7') + "...' is not one."},
        {L"Max Deviation", 1e35f, nullptr,
         "The setting \"Max Deviation\" takes " + deviation + "; the number 1E+35 is not one."},
        // Not a number the library takes.
        {L"Update Rate", nan, nullptr,
         "The setting \"Update Rate\" takes " + notNegative + "; the number NAN is not one."},
        {L"Center Deviation", -inf, nullptr,
         "The setting \"Center Deviation\" takes " + deviation + "; the number -INF is not one."},
        {L"Max Deviation", 1e31f, nullptr,
         "The setting \"Max Deviation\" takes " + deviation + "; the number 1E+31 is not one."},
        {L"Min Deviation", L"NaN", nullptr,
         "The setting \"Min Deviation\" takes " + deviation + "; the text 'NaN' is not one."},
        {L"Threshold", inf, nullptr,
         "The setting \"Threshold\" takes " + anyFloat + "; the number INF is not one."},
        {L"Update Rate", L"1e39", nullptr,
         "The setting \"Update Rate\" takes " + notNegative + "; the text '1e39' is not one."},
        {L"ExportMeshError", nan, &process,
         "The setting \"Export mesh error\" takes " + notNegative + "; the number NAN is not one."},
        {L"TransformX", inf, &process,
         "The setting \"Transform X\" takes " + reach + "; the number INF is not one."},
        // Beyond the 1000 m the library's moves reach: the moves placed with it would be refused.
        {L"TransformY", -1.5e6f, &process,
         "The setting \"Transform Y\" takes " + reach + "; the number -1500000 is not one."},
        {L"Stock Alpha", nan, &process,
         "The setting \"Stock Alpha\" takes " + alpha + "; the number NAN is not one."},
        {L"Precision", 0.0f, &process,
         "The setting \"Precision\" takes a number above 0 up to 3.402823E+38; the number 0 is not one."},
        // Colours are 24 bits.
        {L"Background color", 0x01000001u, nullptr,
         "The setting \"Background color\" takes " + colour + "; the number 16777217 is not one."},
        {L"Target Color", -1, &process,
         "The setting \"Target Color\" takes " + colour + "; the number -1 is not one."},
        // Whole numbers and colours have no fraction, however small.
        {L"Position in list", 2.5f, nullptr,
         "The setting \"Position in list\" takes " + whole + "; the number 2.5 is not one."},
        {L"StockEdges Position in contour", L"1e-30", &process,
         "The setting \"Position in contour\" takes " + whole + "; the text '1e-30' is not one."},
        {L"Background color", 255.5f, nullptr,
         "The setting \"Background color\" takes " + colour + "; the number 255.5 is not one."},
        {L"Number of gradients", 7.5f, nullptr,
         "The setting \"Number of gradients\" takes " + gradients + "; the number 7.5 is not one."},
        // What the setting's help or meaning rules out.
        {L"Number of gradients", 4, nullptr,
         "The setting \"Number of gradients\" takes " + gradients + "; the number 4 is not one."},
        {L"Number of gradients", -5, nullptr,
         "The setting \"Number of gradients\" takes " + gradients + "; the number -5 is not one."},
        {L"Number of gradients", 3, nullptr,
         "The setting \"Number of gradients\" takes " + gradients + "; the number 3 is not one."},
        {L"Number of gradients", L"10001", nullptr,
         "The setting \"Number of gradients\" takes " + gradients + "; the text '10001' is not one."},
        {L"ExportMeshError", -1.0f, &process,
         "The setting \"Export mesh error\" takes " + notNegative + "; the number -1 is not one."},
        {L"Update Rate", -1e-30f, nullptr,
         "The setting \"Update Rate\" takes " + notNegative + "; the number -1E-30 is not one."},
        {L"Tool Alpha", 1.5f, nullptr,
         "The setting \"Tool Alpha\" takes " + alpha + "; the number 1.5 is not one."},
        {L"Stock Alpha", 1e10f, &process,
         "The setting \"Stock Alpha\" takes " + alpha + "; the number 1E+10 is not one."},
        {L"Target Alpha", -1e30f, &process,
         "The setting \"Target Alpha\" takes " + alpha + "; the number -1E+30 is not one."},
        {L"Operation Start Time", 3.4e38f, &operation,
         "The setting \"Start Time\" takes a number from -3.402823E+38 to 1E+09; the number 3.4E+38 is not "
         "one."},
    };
    for (const Case& c : cases) {
        // QuotedText keeps the trace short for the long-text case.
        SCOPED_TRACE(misc::ToUtf8(c.key) + " " + misc::ToUtf8(QuotedText(c.value.ToText())));
        Answers({platform::Answer::Cancel});
        // The value in force is read from the process's bag when the case edits the process.
        // Otherwise it comes from the document settings, including for the operation case.
        const Properties& bag =
            c.siblings == &process ? doc.m_processSettings.Get(Vornal::vnProcessID(0)) : doc.m_settings;
        // An empty twVariant marks a key the bag does not hold, and the comparison below is then
        // skipped.
        const twVariant inForce = bag.Has(c.key) ? bag.Get(c.key) : twVariant();
        ClearRecords();

        if (c.siblings)
            Edit(c.key, c.value, *c.siblings);
        else
            doc.OnPropertyChanged(c.key, c.value, nullptr);

        EXPECT_THAT(Shown(), ElementsAre(c.report));
        ASSERT_EQ(messages->Messages().size(), 1u);
        EXPECT_EQ(messages->Messages().front().icon, platform::MessageIcon::Warning);
        // The warning offers no choices.
        EXPECT_THAT(messages->Messages().front().choices, IsEmpty());
        if (bag.Has(c.key)) {
            ExpectIdentical(bag.Get(c.key), inForce);
        }
        // None of the library setters is reached, so the refusal comes before anything is sent.
        EXPECT_THAT(library.calls, Not(Contains(HasSubstr("SetDrawModeColors"))));
        EXPECT_THAT(library.calls, Not(Contains(HasSubstr("SetOperationStartTime"))));
        EXPECT_THAT(library.calls, Not(Contains(HasSubstr("SetUpdateRate"))));
        EXPECT_THAT(library.calls, Not(Contains(HasSubstr("SetWorkpieceSettings"))));
        EXPECT_EQ(Redraws(), 0u);
    }
}

// The ends of what a setting takes are taken.
TEST_F(DispatcherTest, TheEndsOfASettingsRangeAreTaken) {
    // Each value sits at an end of its setting's range and must be stored unchanged, with no
    // message shown.
    for (const auto& [key, value] :
         {Entry{L"Max Deviation", 1e30f}, Entry{L"Min Deviation", -1e30f},
          Entry{L"Update Rate", std::numeric_limits<float>::max()}, Entry{L"Update Rate", 0.0f},
          Entry{L"Background color", 0x00FFFFFFu}, Entry{L"Background color", 255.0f},
          Entry{L"Number of gradients", 5}, Entry{L"Number of gradients", 9999},
          Entry{L"Number of gradients", L"9.0"}, Entry{L"Tool Alpha", 0.0f}, Entry{L"Tool Alpha", 1.0f},
          Entry{L"Position in list", 2.0f}}) {
        SCOPED_TRACE(misc::ToUtf8(misc::twstring(key)));
        Answers({});
        doc.OnPropertyChanged(misc::twstring(key), value, nullptr);
        EXPECT_THAT(Shown(), IsEmpty());
        ExpectIdentical(doc.m_settings.Get(key), value);
    }

    // The smallest precision above 0 reaches the library for a custom accuracy.
    AddProcess(0, L"part");
    // With a custom accuracy the precision edit goes on to SetWorkpieceSettings.
    doc.m_processSettings.Get(Vornal::vnProcessID(0)).Set(L"Accuracy", L"Custom");
    Answers({});
    // denorm_min is the smallest float above 0, so it passes the "above 0" rule and must arrive
    // unrounded.
    Edit(L"Precision", std::numeric_limits<float>::denorm_min(), Bag({{L"prID", 0}}));
    EXPECT_THAT(Shown(), IsEmpty());
    ASSERT_FALSE(library.workpieceSettingsSet.empty());
    EXPECT_EQ(library.workpieceSettingsSet.back().second.precision, std::numeric_limits<float>::denorm_min());
}

// "Set Origin" names a coordinate the library would not take, before anything moves.
TEST_F(DispatcherTest, SetOriginWithACoordinateThatIsNotFiniteIsRefusedNamingIt) {
    Properties siblings = OriginSiblings(0, 0, 1);
    siblings.Set(L"prID", 1);
    // A NaN place is refused with the same range text as a place beyond 1000000.
    siblings.Set(L"Origin Y", std::numeric_limits<float>::quiet_NaN());
    Edit(L"Set Origin", true, siblings);
    EXPECT_THAT(Shown(), ElementsAre("The setting \"Origin Y\" takes a number from -1000000 to "
                                     "1000000; the number NAN is not one."));
    EXPECT_EQ(messages->Messages().front().icon, platform::MessageIcon::Warning);
    EXPECT_THAT(library.origins, IsEmpty());
}

// A text that holds a number is read as that number, as the variant rules convert it.
TEST_F(DispatcherTest, AnEditOfANumberAsTextIsTakenAsThatNumber) {
    Answers({});
    // The text "2.5" passes the Update Rate check and reads back as 2.5 through ToFloat.
    doc.OnPropertyChanged(L"Update Rate", twVariant(L"2.5"), nullptr);
    EXPECT_THAT(Shown(), ::testing::IsEmpty());
    EXPECT_FLOAT_EQ(doc.m_settings.Get(L"Update Rate").ToFloat(), 2.5f);
}

// ---- Which step takes the edit ----

TEST_F(DispatcherTest, IdsDecideWhereAnEditGoes) {
    AddProcess(1, L"part");
    library.operations = {{7, 0.0f, 5.0f}};
    struct Case {
        const char* name;
        Properties siblings;
        // The flag is true when the edit reached the document settings, and redraws gives the
        // expected UpdateAllViews count.
        bool settingStored; // "Animate" reached the document settings
        std::size_t redraws;
    };
    // An invalid process id or opID -1 falls through to the document settings. A valid or unknown
    // operation id, or any node id, keeps the edit from them, even when opID -1 comes with a node
    // id.
    const Case cases[] = {
        {"process not valid", Bag({{L"prID", 9}}), true, 1},
        {"operation -1", Bag({{L"opID", -1}}), true, 1},
        {"unknown operation", Bag({{L"opID", 8}}), false, 1},
        {"known operation", Bag({{L"opID", 7}}), false, 1},
        {"node", Bag({{L"nodeID", 0}}), false, 1},
        {"operation -1 then node", Bag({{L"opID", -1}, {L"nodeID", 0}}), false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.calls.clear();
        // Animate is reset to true before each case, so a false afterwards shows the edit was
        // stored.
        doc.m_settings.Set(L"Animate", true);
        Edit(L"Animate", false, c.siblings);
        EXPECT_EQ(doc.GetAnimate(), !c.settingStored);
        EXPECT_EQ(Redraws(), c.redraws);
    }

    // A key of the process's bag that is also a document setting reaches both.
    host.calls.clear();
    doc.m_settings.Set(L"Show Tool", true);
    doc.m_processSettings.Get(Vornal::vnProcessID(1)).Set(L"Show Tool", true);
    // The process bag and the document settings both hold "Show Tool", so the edit changes both
    // and redraws once for each: two in all.
    Edit(L"Show Tool", false, Bag({{L"prID", 1}}));
    ExpectIdentical(doc.m_processSettings.Get(Vornal::vnProcessID(1)).Get(L"Show Tool"), false);
    EXPECT_FALSE(doc.GetShowTool());
    EXPECT_EQ(Redraws(), 2u);
}

// ---- Fixtures ----

TEST_F(DispatcherTest, AddFixtureStoresThePickedPointInItsWorkpiecesFrame) {
    AddProcess(1, L"part");
    PickedPointInfo picked;
    // The picked point (12, 1, 5) minus the workpiece's place (10, 0, 0) gives (2, 1, 5). Turning
    // that back a quarter about z, (x, y) becomes (y, -x), which gives the stored fixture (1, -2,
    // 5).
    picked.position = cadcam::twTPoint3d<float>(12.0f, 1.0f, 5.0f);
    picked.process = Vornal::vnProcessID(1);
    picked.time = 6.5f;
    doc.m_pickedPoints = {picked};
    // The workpiece stands at (10, 0, 0), turned a quarter about z.
    library.fixtureReference =
        Vornal::vnOrigin(cadcam::twTPoint3d<float>(10, 0, 0), 90.0f, cadcam::twTPoint3d<float>(0, 0, 1));
    // The one existing fixture means a new one lands at index 1.
    library.fixtures[1] = {cadcam::twTPoint3d<float>(0, 0, 0)};

    struct Case {
        const char* name;
        Properties siblings;
        std::size_t fixtures;
        std::vector<std::string> calls;
    };
    // A selection equal to the count of picked points (1) or below 0 adds nothing. Only selection
    // 0 adds the fixture and refreshes process 1's UI.
    const Case cases[] = {
        {"no selection", Bag({{L"prID", 1}}), 1, {}},
        // The process step redraws, and so does the document step that finds no setting of the key.
        {"selection at the count",
         Bag({{L"prID", 1}, {L"Add Fixture selection", 1}}),
         1,
         {"UpdateAllViews", "UpdateAllViews"}},
        {"negative selection",
         Bag({{L"prID", 1}, {L"Add Fixture selection", -1}}),
         1,
         {"UpdateAllViews", "UpdateAllViews"}},
        {"picked point",
         Bag({{L"prID", 1}, {L"Add Fixture selection", 0}}),
         2,
         {"UpdateUI 1", "UpdateAllViews", "UpdateAllViews"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.calls.clear();
        Edit(L"Add Fixture", true, c.siblings);
        EXPECT_EQ(library.fixtures[1].size(), c.fixtures);
        EXPECT_EQ(host.calls, c.calls);
    }
    // The reference is asked for once, for process 1 at the picked time 6.5, so the refused
    // selections never query it.
    EXPECT_THAT(library.fixtureQueries, ElementsAre(std::pair(1, 6.5f)));
    const cadcam::twTPoint3d<float> fixture = library.fixtures[1][1];
    EXPECT_NEAR(fixture.x, 1.0f, 1e-5f);
    EXPECT_NEAR(fixture.y, -2.0f, 1e-5f);
    EXPECT_NEAR(fixture.z, 5.0f, 1e-5f);
}

TEST(RelativeOriginTest, UndoesTheReferencePlacement) {
    // The axis (1, 1, 0) is not of unit length. Both placements share the same rotation, so the
    // relative rotation must be the identity (w = 1).
    const Vornal::vnOrigin reference(cadcam::twTPoint3d<float>(1, 2, 3), 30.0f,
                                     cadcam::twTPoint3d<float>(1, 1, 0));
    const Vornal::vnOrigin point(cadcam::twTPoint3d<float>(4, -5, 6), 30.0f,
                                 cadcam::twTPoint3d<float>(1, 1, 0));
    const Vornal::vnOrigin relative = RelativeOrigin(reference, point);
    // Placing the relative point by the reference gives the point back.
    const cadcam::twTPoint3d<float> turned = RotateByQuaternion(reference.rotation, relative.position);
    EXPECT_NEAR(turned.x + 1.0f, 4.0f, 1e-5f);
    EXPECT_NEAR(turned.y + 2.0f, -5.0f, 1e-5f);
    EXPECT_NEAR(turned.z + 3.0f, 6.0f, 1e-5f);
    EXPECT_NEAR(relative.rotation.w, 1.0f, 1e-6f);
}

// ---- Process edits ----

class ProcessEditTest : public DispatcherTest {
protected:
    ProcessEditTest() {
        // Process 1 "Part" is added and its records are cleared, so each test sees only its own
        // calls.
        AddProcess(1, L"Part");
        ClearRecords();
    }
    // Returns process 1's settings bag by reference, so the tests can change and read it in place.
    Properties& ProcessBag() { return doc.m_processSettings.Get(Vornal::vnProcessID(1)); }
};

TEST_F(ProcessEditTest, TheSameValueAgainOnlyReadsBack) {
    // The library's workpiece is given precision 0.25 while the bag holds 1, so reading it back
    // shows in the bag.
    library.workpieces[1][0].settings.precision = 0.25f;
    // The edit resends the accuracy already in force: no time change and no settings set follow,
    // only the read-back precision.
    Edit(L"Accuracy", ProcessBag().Get(L"Accuracy"), Bag({{L"prID", 1}}));
    EXPECT_THAT(library.timeChanges, IsEmpty());
    EXPECT_THAT(library.workpieceSettingsSet, IsEmpty());
    ExpectIdentical(ProcessBag().Get(L"Precision"), 0.25f);
}

TEST_F(ProcessEditTest, ResetRowsResetTheWorkpiece) {
    const Entry rows[] = {{L"Data model", L"3-axis"},
                          {L"Accuracy", L"Custom"},
                          {L"Precision", 0.5f},
                          {L"Reset Workpiece", true},
                          {L"TransformX", 4.0f}};
    for (const auto& [key, value] : rows) {
        SCOPED_TRACE(misc::ToUtf8(misc::twstring(key)));
        library.timeChanges.clear();
        library.workpieceSettingsSet.clear();
        // "Reset Workpiece" is cleared before each row, and the row that sets it true must also
        // leave it false afterwards.
        ProcessBag().Set(L"Reset Workpiece", false);
        Edit(misc::twstring(key).c_str(), value, Bag({{L"prID", 1}}));
        // Every row sets the workpiece settings once and moves the simulation back to time 0.
        EXPECT_EQ(library.workpieceSettingsSet.size(), 1u);
        EXPECT_THAT(library.timeChanges, ElementsAre(0.0f));
        ExpectIdentical(ProcessBag().Get(L"Reset Workpiece"), false);
    }
}

TEST_F(ProcessEditTest, EdgeLineKeysInvalidateTheEdgeLines) {
    // The renderer flag reaches the library for process 1.
    Edit(L"Use Renderer", false, Bag({{L"prID", 1}}));
    EXPECT_FALSE(library.useRenderer.at(1));
    for (const wchar_t* key :
         {L"Use Renderer", L"StockEdges Show", L"StockEdges Position in list",
          L"StockEdges Position in contour", L"StockEdges Max Radius", L"StockEdges Threshold"}) {
        host.calls.clear();
        // Each key takes the value 17 as given and invalidates the edge lines. Two redraws follow,
        // but no time change.
        Edit(key, 17, Bag({{L"prID", 1}}));
        EXPECT_THAT(host.calls, ElementsAre("InvalidateEdgeLines", "UpdateAllViews", "UpdateAllViews"))
            << misc::ToUtf8(key);
        ExpectIdentical(ProcessBag().Get(key), 17);
    }
    EXPECT_THAT(library.timeChanges, IsEmpty());
}

TEST_F(ProcessEditTest, TransformReachesTheProcessChannelsInAnyLetterCase) {
    // The channel names are compared with the process name "Part" ignoring letter case, so "PART"
    // (0) and "part" (2) are moved but "other" is not.
    library.channelNames = {L"PART", L"other", L"part"};
    // X and Z come from the bag and Y from the edit, which gives the place (1, 2, 3) with no
    // rotation.
    ProcessBag().Set(L"TransformX", 1.0f);
    ProcessBag().Set(L"TransformZ", 3.0f);
    Edit(L"TransformY", 2.0f, Bag({{L"prID", 1}}));
    ASSERT_EQ(library.channelTransforms.size(), 2u);
    for (int channel : {0, 2}) {
        const Vornal::vnOrigin& t = library.channelTransforms.at(channel);
        EXPECT_EQ(t.position, cadcam::twTPoint3d<float>(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(t.rotation, (Quaternion{1.0f, 0.0f, 0.0f, 0.0f}));
    }
}

TEST_F(ProcessEditTest, TransformFallsBackToTheImportsChannelWhenNoNameMatches) {
    // After a removal the process "Part 02 " and its channel "Part 01 " no longer share a name.
    library.processNames[1] = L"Part 02 ";
    library.channelNames = {L"Other", L"Part 01 "};
    // The process's stored channel 1 receives the transform when no channel name matches.
    doc.SetProcessChannel(Vornal::vnProcessID(1), Vornal::vnChannelID(1));
    Edit(L"TransformZ", 5.0f, Bag({{L"prID", 1}}));
    ASSERT_EQ(library.channelTransforms.size(), 1u);
    EXPECT_EQ(library.channelTransforms.at(1).position.z, 5.0f);
}

TEST_F(ProcessEditTest, RemovingAProcessSelectsTheFirstLeft) {
    AddProcess(2, L"second");
    ClearRecords();
    // Removing process 1 leaves process 2, which becomes the selected one.
    Edit(L"Remove Process", true, Bag({{L"prID", 1}}));
    EXPECT_THAT(library.processes, ElementsAre(2));
    // The operations that went with it leave the time axis: the simulation starts again at 0 and the
    // timeline is built anew.
    EXPECT_THAT(library.timeChanges, ElementsAre(0.0f));
    EXPECT_THAT(host.Lines("SetSliderPosition"), ElementsAre("SetSliderPosition 0"));
    ASSERT_GE(host.calls.size(), 4u);
    // The last four host calls refresh process 2's UI, rebuild the timeline and redraw twice.
    EXPECT_THAT(std::vector<std::string>(host.calls.end() - 4, host.calls.end()),
                ElementsAre("UpdateUI 2", "ResetTimeline", "UpdateAllViews", "UpdateAllViews"));
}

TEST_F(ProcessEditTest, RemovingTheLastProcessResetsAsNewDoes) {
    // Process 1 has a channel on record, so the test can show the channel list is emptied.
    doc.SetProcessChannel(Vornal::vnProcessID(1), Vornal::vnChannelID(0));
    Edit(L"Remove Process", true, Bag({{L"prID", 1}}));
    EXPECT_THAT(library.processes, IsEmpty());
    EXPECT_FALSE(doc.m_processSettings.Has(Vornal::vnProcessID(1)));
    EXPECT_TRUE(doc.m_processChannels.empty());
    // With no process left, the UI is reset once and no process UI is refreshed.
    EXPECT_THAT(host.Lines("UpdateUI"), IsEmpty());
    EXPECT_EQ(host.Count("ResetUI"), 1u);
}

// The bag keeps the setting in force; a fake library without workpieces has none to read back.
TEST_F(ProcessEditTest, AFailedProcessEditIsReportedAndTheDispatchGoesOn) {
    library.failing.insert("SetWorkpieceSettings");
    // The precision in force is read before the failing edit, to compare after it.
    const twVariant inForce = ProcessBag().Get(L"Precision");
    Edit(L"Precision", 0.125f, Bag({{L"prID", 1}}));
    EXPECT_THAT(Shown(), ElementsAre(HasSubstr("SetWorkpieceSettings failed")));
    ExpectIdentical(ProcessBag().Get(L"Precision"), inForce);
    // After the failure the dispatch still reaches a redraw.
    EXPECT_THAT(host.calls, Contains("UpdateAllViews"));
}

TEST_F(ProcessEditTest, ObjectEditsAreRefusedInsideATimeChangeAndSettingsPass) {
    library.operations = {{7, 0.0f, 5.0f}};
    library.AddTestNode(misc::twAutoPointer<Vornal::vnKinematicNode>(new Vornal::vnKinematicFreeNode));
    Properties origin = OriginSiblings(0, 0, 1);
    origin.Set(L"prID", 1);
    bool edited = false;
    // onPump runs while SetSimulationTime is under way. std::exchange lets the edits run on the
    // first pump only.
    host.onPump = [&] {
        if (std::exchange(edited, true))
            return;
        // The process, origin, operation, node and chunk edits made during the time change are
        // each dropped without a message.
        Edit(L"Precision", 0.5f, Bag({{L"prID", 1}}));
        Edit(L"Set Origin", true, origin);
        Edit(L"Remove Operation", true, Bag({{L"opID", 7}}));
        Edit(L"Node Name", L"renamed", Bag({{L"nodeID", 0}}));
        Edit(L"Add Chunk Process", true, Bag({}));
        // A document setting changed during the time change still reaches the library, as the rate
        // 12 shows.
        doc.OnPropertyChanged(L"Update Rate", 12.0f, nullptr);
    };
    doc.SetSimulationTime(3.0f);

    ASSERT_TRUE(edited);
    // No change reached the library while the run was under way.
    EXPECT_THAT(library.changesInsideRun, IsEmpty());
    ExpectIdentical(ProcessBag().Get(L"Precision"), 1.0f);
    EXPECT_THAT(library.origins, IsEmpty());
    EXPECT_EQ(library.operations.size(), 1u);
    EXPECT_EQ(library.nodes.at(0)->GetName(), L"");
    EXPECT_FALSE(library.Called("AddChunkProcess"));
    EXPECT_EQ(library.updateRate, 12.0f);
    EXPECT_THAT(Shown(), IsEmpty());
}

// ---- Operation edits ----

class OperationEditTest : public DispatcherTest {
protected:
    OperationEditTest() {
        // Operations 3 and 27 are set up, and the current index points at operation 3 of process 1
        // at time 12.
        library.operations = {{3, 10.0f, 4.0f}, {27, 0.0f, 1.0f}};
        SimulationIndex index;
        index.process = Vornal::vnProcessID(1);
        index.operation = Vornal::vnOperationID(3);
        index.time = 12.0f;
        doc.SetCurrentIndex(index);
        // ClearRecords keeps the setup's calls out of the tests.
        ClearRecords();
    }
};

TEST_F(OperationEditTest, ColorChangesTheOperationsEntryAndResendsBothLists) {
    // Operation 27 wraps onto the entry of 3 in the 24 colours.
    const float alpha = doc.m_operationColors.GetColor(3.0f).alpha;
    // 27 modulo 24 is 3, so operation 27's colour replaces the entry at 3. 0x0000FF00 sets only
    // the middle byte, which gives pure green.
    Edit(L"Operation Color", 0x0000FF00u, Bag({{L"opID", 27}}));
    const Vornal::vnColor changed = doc.m_operationColors.GetColor(3.0f);
    // The changed colour keeps the alpha the entry had.
    EXPECT_EQ(changed, Vornal::vnColor(0.0f, 1.0f, 0.0f, alpha));
    EXPECT_EQ(doc.m_operationColors.GetEntries().size(), 24u);
    // Only the entry at 3 changes: the entry at 4 differs from the new colour, and there are still
    // 24 entries.
    EXPECT_NE(doc.m_operationColors.GetColor(4.0f), changed);
    // Both draw-mode colour lists are resent, and the operation mode's list carries the new
    // colour.
    EXPECT_EQ(library.CallCount("SetDrawModeColors"), 2u);
    EXPECT_EQ(library.drawModeColors.at(Vornal::vnDrawSettings::ModeOperation).GetColor(3.0f), changed);
    EXPECT_THAT(host.calls, ElementsAre("ResetTimeline", "UpdateAllViews"));
}

TEST_F(OperationEditTest, RemoveStartTimeAndDump) {
    // Moving operation 3's start time moves the current index's time from 12 to 24, then refreshes
    // process 1's UI and the timeline.
    Edit(L"Operation Start Time", 20.0f, Bag({{L"opID", 3}}));
    EXPECT_EQ(doc.GetCurrentIndex().time, 24.0f);
    EXPECT_THAT(host.calls, ElementsAre("UpdateUI 1", "ResetTimeline", "UpdateAllViews"));

    host.calls.clear();
    // Dumping operation 27 makes it the current operation and writes the dump to the output
    // window.
    Edit(L"Dump Operation", true, Bag({{L"opID", 27}}));
    EXPECT_EQ(doc.GetCurrentIndex().operation.GetID(), 27);
    EXPECT_THAT(host.calls, ElementsAre("UpdateOutputWindow Dump Operation", "UpdateAllViews"));

    host.calls.clear();
    // Removing operation 3 clears the current operation and time to -1 but keeps process 1.
    Edit(L"Remove Operation", true, Bag({{L"opID", 3}}));
    EXPECT_FALSE(doc.OperationExists(Vornal::vnOperationID(3)));
    EXPECT_EQ(doc.GetCurrentIndex().operation.GetID(), -1);
    EXPECT_EQ(doc.GetCurrentIndex().time, -1.0f);
    EXPECT_EQ(doc.GetCurrentIndex().process.GetID(), 1);
    EXPECT_THAT(host.calls, ElementsAre("UpdateUI 1", "ResetTimeline", "UpdateAllViews"));
}
