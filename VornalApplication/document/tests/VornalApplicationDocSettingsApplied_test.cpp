/*
 * Checks how the document turns its settings into library calls and back: the deviation colour
 * list built from "Number of gradients" and the deviation colours, collision modes parsed from
 * option texts, workpiece and draw settings moved between a process's property bag and the fake
 * library, and the float-to-byte colour conversions. Each fixture test edits the settings or a
 * process bag of doc, calls one document method, then inspects the list, the bag, or the calls and
 * values the fake library recorded. Warnings are counted from a trace capture opened just before
 * the call under test, so only that call's output is seen.
 */
#include "document/testing/DocumentFixture.h"

#include "document/twConversions.h"

#include "misc/twTrace.h"

#include <cmath>
#include <limits>

using Vornal::vnColor;
using Vornal::vnProcessID;

namespace {

// Red goes into the low byte, green into the next and blue into the third, so Packed(255, 127, 1)
// is 0x017FFF; the channels are OR-ed without masking, so every argument used here stays within 0
// to 255.
constexpr std::uint32_t Packed(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r | g << 8 | b << 16;
}

// Expected colours go through the same PackedToColor conversion the document uses, with the alpha
// 0.5 every deviation entry carries, so EXPECT_EQ can compare colours exactly instead of within a
// tolerance.
vnColor Channels(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return PackedToColor(Packed(r, g, b), 0.5f);
}

// A line counts once however often the marker appears in it; the bool from the comparison adds as
// 0 or 1.
std::size_t Warnings(const misc::twTraceCapture& trace) {
    std::size_t count = 0;
    for (const std::string& line : trace.Lines())
        count += line.find("WARNING: ") != std::string::npos;
    return count;
}

struct Entry {
    float key;
    vnColor color;
};

// The size is asserted first so the loop never indexes past the end of the list; keys come from
// float steps and are compared within 1e-6, colours exactly.
void ExpectList(const Vornal::vnColorList& list, const std::vector<Entry>& expected) {
    ASSERT_EQ(list.GetEntries().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(list.GetEntries()[i].key, expected[i].key, 1e-6f);
        EXPECT_EQ(list.GetEntries()[i].color, expected[i].color);
    }
}

// Tests use the fixture's doc, its fake library and AddProcess, after which that ID's bag can be
// fetched from m_processSettings.
class SettingsAppliedTest : public DocumentFixture {};

} // namespace

// With the default of 7 gradients the lower side has 8 entries spaced 0.025 apart and the upper
// side 9, 17 in all; entries 7 and 8 sit on either side of zero and carry the two sides' own
// colours. The green of entry 4 is expected four sevenths of the way from 10 to 240, (10 + 230 * 4
// / 7) / 255, about 0.5546.
TEST_F(SettingsAppliedTest, DefaultDeviationListRunsFromRedOverGreenToBlue) {
    const Vornal::vnColorList list = doc.DeviationColors();
    ASSERT_EQ(list.GetEntries().size(), 17u);
    for (std::size_t i = 0; i < 17; ++i) {
        SCOPED_TRACE(i);
        // -0.2 to -0.025, the centre one step above 0, then 0.05 to 0.225.
        const float key = i < 8 ? -0.2f + 0.025f * static_cast<float>(i) : 0.025f * static_cast<float>(i - 7);
        EXPECT_NEAR(list.GetEntries()[i].key, key, 1e-6f);
        EXPECT_EQ(list.GetEntries()[i].color.alpha, 0.5f);
    }
    EXPECT_EQ(list.GetEntries()[0].color, Channels(240, 10, 10));
    EXPECT_EQ(list.GetEntries()[7].color, Channels(240, 240, 10));
    EXPECT_EQ(list.GetEntries()[8].color, Channels(10, 240, 10));
    EXPECT_EQ(list.GetEntries()[9].color, Channels(20, 240, 240));
    EXPECT_EQ(list.GetEntries()[16].color, Channels(10, 10, 240));
    // Half-way down the lower side, green is half-way between the two colours.
    EXPECT_NEAR(list.GetEntries()[4].color.green, (10.0f + (240.0f - 10.0f) * 4.0f / 7.0f) / 255.0f, 1e-6f);
}

// The expected keys step by 0.1 with one gradient, 0.2 with none and 0.025 with seven, which fits
// a step of 0.2 / (gradients + 1) and 2 * gradients + 3 entries; with 0 gradients there is one
// entry below zero and two above.
TEST_F(SettingsAppliedTest, DeviationListForFewAndManyGradients) {
    doc.m_settings.Set(L"Number of gradients", 1);
    ExpectList(doc.DeviationColors(), {{-0.2f, Channels(240, 10, 10)},
                                       {-0.1f, Channels(240, 240, 10)},
                                       {0.1f, Channels(10, 240, 10)},
                                       {0.2f, Channels(20, 240, 240)},
                                       {0.3f, Channels(10, 10, 240)}});

    // One step: no fraction to walk, each side takes its begin colour.
    doc.m_settings.Set(L"Number of gradients", 0);
    ExpectList(
        doc.DeviationColors(),
        {{-0.2f, Channels(240, 10, 10)}, {0.2f, Channels(10, 240, 10)}, {0.4f, Channels(20, 240, 240)}});

    // Out-of-range counts each give exactly one warning: any negative count yields the 3 entries
    // of 0 gradients, and 20000 or the largest int yield 20001, what 2 * gradients + 3 gives for
    // 9999 gradients; every key must also stay finite.
    const struct {
        int gradients;
        std::size_t entries;
    } clamped[] = {{-1, 3}, {-50, 3}, {20000, 20001}, {std::numeric_limits<int>::max(), 20001}};
    for (const auto& c : clamped) {
        SCOPED_TRACE(c.gradients);
        doc.m_settings.Set(L"Number of gradients", c.gradients);
        // The capture opens after the setting is stored, so only warnings raised by
        // DeviationColors are counted.
        misc::twTraceCapture trace;
        const Vornal::vnColorList list = doc.DeviationColors();
        EXPECT_EQ(list.GetEntries().size(), c.entries);
        EXPECT_EQ(Warnings(trace), 1u);
        for (const auto& entry : list.GetEntries())
            ASSERT_TRUE(std::isfinite(entry.key));
    }
}

// Clearing the recorded calls first makes the count cover only this call; the fake keeps each list
// under its draw-mode number, 3 for the 17-entry deviation list and 2 for a 24-entry list.
TEST_F(SettingsAppliedTest, ApplyDeviationColorsSendsBothLists) {
    library.calls.clear();
    doc.ApplyDeviationColors();
    EXPECT_EQ(library.CallCount("SetDrawModeColors"), 2u);
    EXPECT_EQ(library.drawModeColors.at(3).GetEntries().size(), 17u);
    EXPECT_EQ(library.drawModeColors.at(2).GetEntries().size(), 24u);
}

// A text must match an option exactly: different case, an empty text or a trailing space gives
// mode 0 with one warning.
TEST_F(SettingsAppliedTest, CollisionModesByText) {
    const struct {
        const wchar_t* text;
        int mode;
        bool warned;
    } cases[] = {
        {L"disabled", 0, false}, {L"cut", 1, false}, {L"check collision", 2, false},
        {L"Cut", 0, true},       {L"", 0, true},     {L"check collision ", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(misc::ToUtf8(c.text));
        doc.m_settings.Set(L"Arbor", c.text);
        // Starts at a value no option maps to, so a call that left it unwritten fails the
        // comparison.
        int mode = 99;
        misc::twTraceCapture trace;
        doc.GetCollisionMode(L"Arbor", mode);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(Warnings(trace), c.warned ? 1u : 0u);
    }

    // ApplyCollisionModes must hand the four settings to the library in the order rapid moves, non
    // cutting edge, arbor, holder, and return 0.
    doc.m_settings.Set(L"Rapid moves", L"check collision");
    doc.m_settings.Set(L"Non cutting edge", L"cut");
    doc.m_settings.Set(L"Arbor", L"disabled");
    doc.m_settings.Set(L"Holder", L"check collision");
    EXPECT_EQ(doc.ApplyCollisionModes(), 0);
    EXPECT_EQ(library.collisionModes, (std::vector<int>{2, 1, 0, 2}));
}

TEST(ColorConversion, ChannelsTruncateAndKeepTheLowByte) {
    const struct {
        float channel;
        std::uint32_t byte;
    } cases[] = {
        {1.0f, 255},
        {1.01f, 1},
        {0.5f, 127},
        {0.0f, 0},
        {-0.5f, 129},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 255},
        {1e20f, 255},
        {-1e20f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        EXPECT_EQ(ColorChannelByte(c.channel), c.byte);
    }
    // Red lands in the low byte, so (1.0, 0.5, 1.01) packs as 255, 127, 1.
    EXPECT_EQ(ColorToPacked(vnColor(1.0f, 0.5f, 1.01f)), Packed(255, 127, 1));
    // Every byte value must survive a round trip through PackedToColor and back, with 255 - k and
    // k / 2 in the other channels.
    for (std::uint32_t k = 0; k < 256; ++k)
        ASSERT_EQ(ColorToPacked(PackedToColor(Packed(k, 255 - k, k / 2))), Packed(k, 255 - k, k / 2));
}

// Texts outside the option lists fall back per field: an unknown data model such as "5-Axis" or ""
// gives 0, and the unknown accuracy "Best" gives 1. Only accuracy 0 ("Custom") keeps the bag's
// precision; every other accuracy yields precision 1.0.
TEST_F(SettingsAppliedTest, WorkpieceSettingsFromTheBag) {
    const struct {
        const wchar_t* dataModel;
        const wchar_t* accuracy;
        float precision;
        std::int32_t expectedDataModel;
        std::int32_t expectedAccuracy;
        float expectedPrecision;
    } cases[] = {
        {L"3-axis", L"Low", 0.01f, 1, 1, 1.0f}, {L"5-axis", L"Custom", 0.01f, 2, 0, 0.01f},
        {L"Auto", L"High", 0.01f, 0, 3, 1.0f},  {L"5-Axis", L"Best", 0.01f, 0, 1, 1.0f},
        {L"", L"Medium", 0.01f, 0, 2, 1.0f},
    };
    AddProcess(4);
    // The transform is set once and must read back unchanged in every case, with the rotation's w
    // at 1.
    Properties& bag = doc.m_processSettings.Get(vnProcessID(4));
    bag.Set(L"TransformX", 1.0f);
    bag.Set(L"TransformY", -2.0f);
    bag.Set(L"TransformZ", 3.5f);
    for (const auto& c : cases) {
        SCOPED_TRACE(misc::ToUtf8(std::wstring(c.dataModel) + L"/" + c.accuracy));
        bag.Set(L"Data model", c.dataModel);
        bag.Set(L"Accuracy", c.accuracy);
        bag.Set(L"Precision", c.precision);
        const Vornal::vnWorkpieceSettings s = doc.GetWorkpieceSettings(vnProcessID(4));
        EXPECT_EQ(s.dataModel, c.expectedDataModel);
        EXPECT_EQ(s.accuracy, c.expectedAccuracy);
        EXPECT_EQ(s.precision, c.expectedPrecision);
        EXPECT_EQ(s.transform, (cadcam::twTPoint3d<float>{1.0f, -2.0f, 3.5f}));
        EXPECT_EQ(s.rotation.w, 1.0f);
    }
    // A process ID without a bag throws twException with this message and error code 0 instead of
    // returning settings.
    try {
        doc.GetWorkpieceSettings(vnProcessID(9));
        FAIL() << "no bag, no settings";
    } catch (const misc::twException& e) {
        EXPECT_EQ(e.GetErrorMessage(), L"PropertyList ID (9) not valid!");
        EXPECT_EQ(e.GetErrorCode(), 0);
    }
}

// The numbers are written into the bag as option texts; numbers outside the lists, including
// negative ones, read back as "5-axis" and "Low", and precision must be stored as a Float variant.
TEST_F(SettingsAppliedTest, WorkpieceSettingsReadBack) {
    const struct {
        const char* name;
        std::int32_t dataModel;
        std::int32_t accuracy;
        const wchar_t* dataModelText;
        const wchar_t* accuracyText;
    } cases[] = {
        {"known numbers", 1, 0, L"3-axis", L"Custom"},
        {"numbers outside the lists", 3, 4, L"5-axis", L"Low"},
        {"negative numbers", -1, -1, L"5-axis", L"Low"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty set of process bags, so nothing left by the previous case
        // can be read back.
        doc.m_processSettings = CVornalApplicationDoc::ProcessProperties();
        AddProcess(2);
        Vornal::vnWorkpieceSettings s;
        s.dataModel = c.dataModel;
        s.accuracy = c.accuracy;
        s.precision = 0.05f;
        s.transform = {1.0f, 2.0f, 3.0f};
        // Only the second of the two workpieces carries the case's settings, and the bag must end
        // up with them.
        library.workpieces[2] = {{true, {}}, {true, s}};

        doc.ReadWorkpieceSettings(vnProcessID(2));

        const Properties& bag = doc.m_processSettings.Get(vnProcessID(2));
        EXPECT_EQ(bag.Get(L"Data model").ToText(), c.dataModelText);
        EXPECT_EQ(bag.Get(L"Accuracy").ToText(), c.accuracyText);
        EXPECT_EQ(bag.Get(L"Precision").GetType(), twVariant::Type::Float);
        EXPECT_EQ(bag.Get(L"Precision").ToFloat(), 0.05f);
        EXPECT_EQ(bag.Get(L"TransformZ").ToFloat(), 3.0f);
    }

    // Without a workpiece nothing is read and nothing changes.
    library.workpieces.erase(2);
    doc.m_processSettings = CVornalApplicationDoc::ProcessProperties();
    AddProcess(2);
    // The bag is copied before the call so its whole map can be compared afterwards.
    const Properties before = doc.m_processSettings.Get(vnProcessID(2));
    doc.ReadWorkpieceSettings(vnProcessID(2));
    EXPECT_EQ(doc.m_processSettings.Get(vnProcessID(2)).GetMap(), before.GetMap());
}

// Draw modes become texts: 1 and 2 both read as "Operation", and numbers without a text, 7 and -1,
// read as "default". Colours pack by the channel rules above, so 0.2 * 255 gives 51 and a red of
// 1.01 gives byte 1.
TEST_F(SettingsAppliedTest, DrawSettingsReadBack) {
    const struct {
        std::int32_t mode;
        const wchar_t* text;
    } modes[] = {{0, L"default"}, {1, L"Operation"}, {2, L"Operation"}, {3, L"Deviation"},
                 {4, L"Wire"},    {7, L"default"},   {-1, L"default"}};
    AddProcess(0);
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        Vornal::vnDrawSettings d;
        d.drawMode = m.mode;
        d.showTool = true;
        d.showTargetShape = true;
        d.showWorkpiece = false;
        d.stockColor = vnColor(1.0f, 0.5f, 0.0f, 0.8f);
        d.targetColor = vnColor(0.0f, 0.0f, 1.0f, 1.0f);
        d.toolEdgeColor = vnColor(1.01f, 1.0f, 0.5f, 0.3f);
        d.holderColor = vnColor(0.2f, 0.2f, 0.2f, 1.0f);
        library.drawSettings[0] = d;

        doc.ReadDrawSettings(vnProcessID(0));

        const Properties& bag = doc.m_processSettings.Get(vnProcessID(0));
        EXPECT_EQ(bag.Get(L"Draw mode").ToText(), m.text);
        EXPECT_EQ(bag.Get(L"Stock Color").ToUInt(), Packed(255, 127, 0));
        EXPECT_EQ(bag.Get(L"Stock Alpha").ToFloat(), 0.8f);
        EXPECT_EQ(bag.Get(L"Target Color").ToUInt(), Packed(0, 0, 255));
        // Tool Alpha is expected to be the alpha of the tool edge colour, 0.3.
        EXPECT_EQ(bag.Get(L"Tool Alpha").ToFloat(), 0.3f);
        EXPECT_EQ(bag.Get(L"Tool Edge Color").ToUInt(), Packed(1, 255, 127));
        EXPECT_EQ(bag.Get(L"Tool Holder Color").ToUInt(), Packed(51, 51, 51));
        // d sets no colour for this key, and the bag is expected to hold 0 for it.
        EXPECT_EQ(bag.Get(L"Tool NCEdge Color").ToUInt(), 0u);
        EXPECT_TRUE(bag.Get(L"Show Tool").ToBool());
        EXPECT_TRUE(bag.Get(L"Show Targetshape").ToBool());
        EXPECT_FALSE(bag.Get(L"Show Workpiece").ToBool());
    }
}

// With no operations in the fake library nothing is sent; once one exists, the integer variant 12
// arrives as a start time of 12.0.
TEST_F(SettingsAppliedTest, OperationStartTimeIsSentOnlyWhenOperationsExist) {
    doc.ApplyOperationStartTime(Vornal::vnOperationID(0), twVariant(12));
    EXPECT_FALSE(library.Called("SetOperationStartTime"));
    library.operations = {{0, 0.0f, 5.0f}};
    doc.ApplyOperationStartTime(Vornal::vnOperationID(0), twVariant(12));
    EXPECT_EQ(library.operations[0].start, 12.0f);
}

// An uninitialised workpiece gets InitializeWorkpiece and an initialised one gets
// SetWorkpieceSettings; the bag's settings (accuracy "High") are sent only when the bag's IsValid
// is true, and otherwise the library's own settings with Medium accuracy.
TEST_F(SettingsAppliedTest, WorkpieceSettingsHandedToTheLibrary) {
    Vornal::vnWorkpieceSettings own;
    own.accuracy = Vornal::vnWorkpieceSettings::Medium;
    const struct {
        const char* name;
        std::vector<FakeVornal::Workpiece> workpieces;
        bool valid;
        std::vector<std::string> changes;
        std::int32_t accuracySent;
    } cases[] = {
        {"no workpieces", {}, true, {}, 0},
        {"none initialised",
         {{false, own}, {false, own}},
         true,
         {"InitializeWorkpiece", "InitializeWorkpiece"},
         0},
        {"valid process: the bag's settings",
         {{true, own}, {false, own}},
         true,
         {"SetWorkpieceSettings", "InitializeWorkpiece"},
         Vornal::vnWorkpieceSettings::High},
        {"process not valid: the library's own",
         {{true, own}},
         false,
         {"SetWorkpieceSettings"},
         Vornal::vnWorkpieceSettings::Medium},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Bags, recorded calls and sent settings are reset for each case, so each expectation sees
        // only that case's call.
        doc.m_processSettings = CVornalApplicationDoc::ProcessProperties();
        AddProcess(1);
        doc.m_processSettings.Get(vnProcessID(1)).Set(L"Accuracy", L"High");
        doc.m_processSettings.Get(vnProcessID(1)).Set(L"IsValid", c.valid);
        library.workpieces[1] = c.workpieces;
        library.calls.clear();
        library.workpieceSettingsSet.clear();

        doc.ApplyWorkpieceSettings(vnProcessID(1));

        // Only the two calls that change workpieces are kept, in order, since the fake records
        // other calls as well.
        std::vector<std::string> changes;
        for (const std::string& call : library.calls)
            if (call == "InitializeWorkpiece" || call == "SetWorkpieceSettings")
                changes.push_back(call);
        EXPECT_EQ(changes, c.changes);
        // Accuracy is checked only when settings were sent; the first two cases send none.
        if (!library.workpieceSettingsSet.empty()) {
            EXPECT_EQ(library.workpieceSettingsSet[0].second.accuracy, c.accuracySent);
        }
    }
}

// A missing key reads as false, IsProcessValid stays false until AddProcess has run for that ID,
// and GetPropertyProcessIDs must list IDs in ascending order although 3 was added before -1.
TEST_F(SettingsAppliedTest, TypedAccessors) {
    EXPECT_TRUE(doc.GetShowTool());
    EXPECT_FALSE(doc.GetShowSelectedToolpath());
    EXPECT_EQ(doc.GetMaxRadius(), 30.0f);
    EXPECT_EQ(doc.GetBackgroundColor(), (std::array<float, 3>{67 / 255.0f, 117 / 255.0f, 135 / 255.0f}));
    doc.m_settings.GetMap().erase(L"Use Ortho projection");
    EXPECT_FALSE(doc.GetUseOrthoProjection());
    EXPECT_FALSE(doc.IsProcessValid(vnProcessID(3)));
    AddProcess(3);
    AddProcess(-1);
    EXPECT_TRUE(doc.IsProcessValid(vnProcessID(3)));
    EXPECT_EQ(doc.GetPropertyProcessIDs(), (std::vector<vnProcessID>{vnProcessID(-1), vnProcessID(3)}));
}
