/*
 * Pins the document's default settings, its system information and the default process bag against
 * tables written out in this file, and checks the option lists that translate setting texts to
 * numbers and back. QuietDocument gives each test a document on a fake library. Tests that empty
 * m_settings before calling a setter then compare the exact key set, so both extra and missing
 * keys fail. Floats in the tables are given by bit pattern and compared along with their variant
 * type, so a drifted value or type shows up.
 */
#include "document/VornalApplicationDoc.h"

#include "document/testing/FakeVornal.h"

#include "document/SettingsOptions.h"
#include "twBuildInfo.h"

#include "VariantExpect.h"

#include <gtest/gtest.h>

#include <bit>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// One expected entry: a key and a twVariant whose type and value must both match.
struct Default {
    const wchar_t* key;
    twVariant value;
};

// Builds the float from an exact bit pattern, so the expected value does not depend on how a
// decimal literal rounds.
float FloatBits(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}

// Written out from the settings table, not from the code: a typo in a key or a value shows here.
const Default DocumentDefaults[] = {
    {L"Show Tool", true},
    {L"Show Toolpath", true},
    {L"Show Active Toolpath", true},
    {L"Show Selected Toolpath", false},
    {L"Show Coordinates", true},
    {L"Use Ortho projection", false},
    {L"Show Tool BB", false},
    {L"Show Stock BB", false},
    {L"Background color", 0x00877543u},
    {L"Show Measurementbox", true},
    {L"Show constrain contour", true},
    {L"Show intersection contour", true},
    {L"Position in list", -1},
    {L"Position in contour", -1},
    {L"Max Radius", FloatBits(0x41F00000)},
    {L"Threshold", FloatBits(0x3DCCCCCD)},
    {L"Animate", false},
    {L"Rapid moves", L"cut"},
    {L"Non cutting edge", L"disabled"},
    {L"Arbor", L"disabled"},
    {L"Holder", L"disabled"},
    {L"Update Rate", FloatBits(0x42C80000)},
    {L"Persistence", true},
    {L"RemoveUnfixedChunks", false},
    {L"RemoveFixedChunks", false},
    {L"Number of gradients", 7},
    {L"Max Deviation", FloatBits(0x3E4CCCCD)},
    {L"Max Color begin", 0x00F0F014u},
    {L"Max Color end", 0x00F00A0Au},
    {L"Center Deviation", FloatBits(0x00000000)},
    {L"Center Color", 0x000AF00Au},
    {L"Min Color begin", 0x000A0AF0u},
    {L"Min Color end", 0x000AF0F0u},
    {L"Min Deviation", FloatBits(0xBE4CCCCD)},
    {L"Tool Edge Color", 0x0080FFFFu},
    {L"Tool NCEdge Color", 0x00C8FFFFu},
    {L"Tool Arbor Color", 0x006F6F6Fu},
    {L"Tool Holder Color", 0x00F0F0F0u},
    {L"Tool Alpha", FloatBits(0x3E4CCCCD)},
};

// Expected contents of a new process bag; keys beyond these fail the key-set check.
const Default ProcessDefaults[] = {
    {L"Data model", L"5-axis"},
    {L"Accuracy", L"Low"},
    {L"Precision", FloatBits(0x3F800000)},
    {L"ExportMeshError", FloatBits(0x3C23D70A)},
    {L"TransformX", FloatBits(0x00000000)},
    {L"TransformY", FloatBits(0x00000000)},
    {L"TransformZ", FloatBits(0x00000000)},
    {L"Show Workpiece", true},
    {L"Show Targetshape", false},
    {L"Use Renderer", true},
    {L"StockEdges Show", false},
    {L"StockEdges Position in list", -1},
    {L"StockEdges Position in contour", -1},
    {L"StockEdges Max Radius", FloatBits(0x41F00000)},
    {L"StockEdges Threshold", FloatBits(0x3C23D70A)},
    {L"Reset Workpiece", false},
    {L"Remove Process", false},
    {L"Draw mode", L"Operation"},
    {L"Stock Color", 0x00B2B2B2u},
    {L"Stock Alpha", FloatBits(0x3F4CCCCD)},
    {L"Target Color", 0x007F7FFFu},
    {L"Target Alpha", FloatBits(0x3F800000)},
    {L"IsValid", false},
};

// Keys SetSystemInformation writes, each holding text.
const wchar_t* const SystemInformationKeys[] = {L"BuildDate",  L"Revision",      L"Buildpath", L"WPO",
                                                L"WChar type", L"Configuration", L"Plattform"};

// A document on a library that only takes the start-up calls.
struct QuietDocument {
    // library is declared first, so it is built before the document constructed from it and
    // destroyed after it.
    FakeVornal library;
    CVornalApplicationDoc document{nullptr, library};
};

// Collects only keys, so a set comparison reports missing or extra keys whatever their values.
std::set<std::wstring> KeysOf(const Properties& bag) {
    std::set<std::wstring> keys;
    for (const auto& [key, value] : bag.GetMap())
        keys.insert(key);
    return keys;
}

// ASSERT_TRUE returns from this helper at the first missing key, so the entries after it go
// unchecked.
template <class Table>
void ExpectDefaults(const Properties& bag, const Table& table) {
    for (const Default& entry : table) {
        SCOPED_TRACE(misc::ToUtf8(entry.key));
        ASSERT_TRUE(bag.Has(entry.key));
        ExpectIdentical(bag.Get(entry.key), entry.value);
    }
}

// The bag is emptied first, so the expected key set is exactly what SetDefaultProperties writes:
// the table's keys plus the system information keys.
TEST(DocumentSettings, DefaultsHoldEveryKeyWithItsTypeAndValue) {
    QuietDocument quiet;
    CVornalApplicationDoc& document = quiet.document;
    document.m_settings = Properties();
    document.SetDefaultProperties();
    ExpectDefaults(document.m_settings, DocumentDefaults);

    std::set<std::wstring> expected(SystemInformationKeys, std::end(SystemInformationKeys));
    for (const Default& entry : DocumentDefaults)
        expected.insert(entry.key);
    EXPECT_EQ(KeysOf(document.m_settings), expected);
}

// Edited values must be overwritten by their defaults, type included, as with the int Update Rate,
// while SimulationName, a key outside the table, keeps its value.
TEST(DocumentSettings, DefaultsReplaceEditedValues) {
    QuietDocument quiet;
    CVornalApplicationDoc& document = quiet.document;
    document.m_settings.Set(L"Update Rate", 5);
    document.m_settings.Set(L"Rapid moves", L"check collision");
    document.m_settings.Set(L"SimulationName", L"part");
    document.SetDefaultProperties();
    ExpectDefaults(document.m_settings, DocumentDefaults);
    // Defaults touch only their own keys.
    EXPECT_EQ(document.m_settings.Get(L"SimulationName").ToText(), L"part");
}

// BuildDate must read "(day.month.year)" without leading zeros, and Revision must be "Revision: ",
// digits, ", " and the platform. Buildpath may start with a scheme, must end in /libraries/misc@
// and digits, and must hold exactly one '@'.
TEST(DocumentSettings, SystemInformationNamesThisBuild) {
    QuietDocument quiet;
    CVornalApplicationDoc& document = quiet.document;
    document.m_settings = Properties();
    document.SetSystemInformation();
    const Properties& bag = document.m_settings;
    EXPECT_EQ(KeysOf(bag), std::set<std::wstring>(SystemInformationKeys, std::end(SystemInformationKeys)));
    for (const wchar_t* key : SystemInformationKeys)
        EXPECT_EQ(bag.Get(key).GetType(), twVariant::Type::Text) << misc::ToUtf8(key);

    const std::string date = misc::ToUtf8(bag.Get(L"BuildDate").ToText());
    EXPECT_EQ(date, "(" + std::to_string(BuildInfo::Day) + "." + std::to_string(BuildInfo::Month) + "." +
                        std::to_string(BuildInfo::Year) + ")");
    EXPECT_TRUE(std::regex_match(date, std::regex(R"(\((?:[1-9]|[12]\d|3[01])\.(?:[1-9]|1[0-2])\.\d{4}\))")))
        << date;

    const std::string revision = misc::ToUtf8(bag.Get(L"Revision").ToText());
    EXPECT_EQ(revision, std::string("Revision: ") + BuildInfo::Revision + ", " + BuildInfo::Platform);
    EXPECT_TRUE(std::regex_match(revision, std::regex(R"(Revision: \d+, .+)"))) << revision;

    const std::string buildpath = misc::ToUtf8(bag.Get(L"Buildpath").ToText());
    EXPECT_TRUE(std::regex_match(buildpath, std::regex(R"((?:[a-z+]+://)?.+/libraries/misc@\d+)")))
        << buildpath;
    EXPECT_EQ(buildpath.find('@'), buildpath.rfind('@')) << "no user name in the address: " << buildpath;

    // The remaining keys hold fixed texts, except Plattform, which repeats BuildInfo::Platform.
    EXPECT_EQ(bag.Get(L"WPO").ToText(), L"off");
    EXPECT_EQ(bag.Get(L"WChar type").ToText(), L"N/A");
    EXPECT_EQ(bag.Get(L"Configuration").ToText(), L"ReleaseUnicode");
    EXPECT_EQ(bag.Get(L"Plattform").ToText(), misc::twstring(BuildInfo::Platform));
}

// SetDefaultProcessProperties is static and must return a bag holding exactly the keys of
// ProcessDefaults.
TEST(ProcessSettings, NewBagHoldsTheProcessDefaults) {
    const Properties bag = CVornalApplicationDoc::SetDefaultProcessProperties();
    ExpectDefaults(bag, ProcessDefaults);
    std::set<std::wstring> expected;
    for (const Default& entry : ProcessDefaults)
        expected.insert(entry.key);
    EXPECT_EQ(KeysOf(bag), expected);
}

// Each call builds a new bag: setting IsValid on one leaves the next call's default at false.
TEST(ProcessSettings, EveryBagIsNew) {
    Properties first = CVornalApplicationDoc::SetDefaultProcessProperties();
    first.Set(L"IsValid", true);
    EXPECT_FALSE(CVornalApplicationDoc::SetDefaultProcessProperties().Get(L"IsValid").ToBool());
}

// options refers to one of the SettingsOptions lists; unknownNumbers are numbers that list must
// not translate.
struct OptionCase {
    const char* list;
    const twOptionList& options;
    std::vector<twSettingOption> entries;
    std::vector<int> unknownNumbers;
};

// Options must be offered in table order, with each text mapping to its number and back. Unknown
// numbers and near-miss texts, such as empty, wrong case or a trailing space, give std::nullopt.
// The draw mode list has no entry for 1, so its numbers go from 0 to 2.
TEST(SettingsOptions, ListsMapTextsAndNumbersBothWays) {
    const OptionCase cases[] = {
        {"data model", SettingsOptions::DataModel, {{L"Auto", 0}, {L"3-axis", 1}, {L"5-axis", 2}}, {-1, 3}},
        {"accuracy",
         SettingsOptions::Accuracy,
         {{L"Custom", 0}, {L"Low", 1}, {L"Medium", 2}, {L"High", 3}},
         {-1, 4}},
        {"draw mode",
         SettingsOptions::DrawMode,
         {{L"default", 0}, {L"Operation", 2}, {L"Deviation", 3}, {L"Wire", 4}},
         {-1, 1, 5}},
        {"collision mode",
         SettingsOptions::CollisionMode,
         {{L"disabled", 0}, {L"cut", 1}, {L"check collision", 2}},
         {-1, 3}},
        {"node type",
         SettingsOptions::NodeType,
         {{L"NT_NONE", 0},
          {L"NT_FREE", 1},
          {L"NT_TOOL", 2},
          {L"NT_PROCESS", 3},
          {L"NT_MESHCHAIN", 4},
          {L"NT_AXIS", 5}},
         {-1, 6}},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.list);
        ASSERT_EQ(c.options.Options().size(), c.entries.size());
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            const twSettingOption& entry = c.entries[i];
            EXPECT_EQ(c.options.Options()[i].text, entry.text) << "offered in this order";
            EXPECT_EQ(c.options.NumberOf(entry.text), entry.number) << misc::ToUtf8(entry.text);
            EXPECT_EQ(c.options.TextOf(entry.number), entry.text) << entry.number;
        }
        for (int number : c.unknownNumbers)
            EXPECT_EQ(c.options.TextOf(number), std::nullopt) << number;
        for (const wchar_t* text : {L"", L"CUT", L"Low ", L"5-Axis", L"Default"})
            EXPECT_EQ(c.options.NumberOf(text), std::nullopt) << misc::ToUtf8(text);
    }
}

// Unlike TextOf, DrawModeText always returns a text: 1 reads as "Operation" like 2, and numbers
// the list lacks, 5, 7 or -1, read as "default".
TEST(SettingsOptions, DrawModeFromTheLibraryAlwaysHasAText) {
    const struct {
        int number;
        const wchar_t* text;
    } cases[] = {{0, L"default"}, {1, L"Operation"}, {2, L"Operation"}, {3, L"Deviation"},
                 {4, L"Wire"},    {5, L"default"},   {7, L"default"},   {-1, L"default"}};
    for (const auto& c : cases)
        EXPECT_EQ(SettingsOptions::DrawModeText(c.number), c.text) << c.number;
}

// Each default text of a collision mode, data model, accuracy or draw mode setting must be a
// choice of its list, and the number it maps to is pinned.
TEST(SettingsOptions, DefaultTextsAreChoicesOfTheirLists) {
    QuietDocument quiet;
    CVornalApplicationDoc& document = quiet.document;
    const Properties process = CVornalApplicationDoc::SetDefaultProcessProperties();
    const struct {
        const Properties& bag;
        const wchar_t* key;
        const twOptionList& list;
        int number;
    } cases[] = {
        {document.m_settings, L"Rapid moves", SettingsOptions::CollisionMode, 1},
        {document.m_settings, L"Non cutting edge", SettingsOptions::CollisionMode, 0},
        {document.m_settings, L"Arbor", SettingsOptions::CollisionMode, 0},
        {document.m_settings, L"Holder", SettingsOptions::CollisionMode, 0},
        {process, L"Data model", SettingsOptions::DataModel, 2},
        {process, L"Accuracy", SettingsOptions::Accuracy, 1},
        {process, L"Draw mode", SettingsOptions::DrawMode, 2},
    };
    // NumberOf returns an optional, so a default text outside the list compares unequal to every
    // expected number.
    for (const auto& c : cases)
        EXPECT_EQ(c.list.NumberOf(c.bag.Get(c.key).ToText()), c.number) << misc::ToUtf8(c.key);
}

} // namespace
