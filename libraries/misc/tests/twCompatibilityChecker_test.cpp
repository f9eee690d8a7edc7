/*
 * Exercises twCompatibilityChecker, which compares a unit's twBuildSettings with the library's own
 * record. It builds a report of one paragraph per mismatching field followed by Closing, then
 * either throws that report or first asks the user. Questions go to a ScriptedUserMessages
 * installed through ScopedUserMessages, which answers from a fixed list and records each message
 * shown. Whether an error was already shown is kept across checker instances and reset through
 * ResetErrorShown. As the tests show, Check(false, ...) throws without asking, while Check(true,
 * ...) asks, throws on Cancel and returns on Ok.
 */
#include "misc/twCompatibilityChecker.h"

#include "platform/testing/twScriptedUserMessages.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using misc::twBuildSettings;
using misc::twCompatibilityChecker;
using platform::Answer;

namespace {

// A non-empty report ends with this text, directly after the blank line that closes the last
// paragraph.
const std::string Closing = "Make sure you are not mixing debug and release DLLs or Assemblies.\n"
                            "Please contact Tarnwick Support if you need advice on how to resolve the "
                            "incompatibilities, thank you!";

const char* Configuration(std::int32_t debug) {
    return debug != 0 ? "DEBUG" : "RELEASE";
}

// Each test answers the questions from its own script and starts as a fresh process would.
class CompatibilityChecker : public ::testing::Test {
protected:
    // The shown-error state outlives any single checker, so it is cleared on both sides of each
    // test; otherwise an earlier test's question would silence a later one.
    void SetUp() override { twCompatibilityChecker::ResetErrorShown(); }
    void TearDown() override { twCompatibilityChecker::ResetErrorShown(); }

    // scope_ keeps this script installed until the fixture is destroyed; the returned pointer lets
    // the test read the messages it recorded.
    std::shared_ptr<platform::ScriptedUserMessages> Script(std::vector<Answer> answers) {
        auto messages = std::make_shared<platform::ScriptedUserMessages>(std::move(answers));
        scope_ = std::make_unique<platform::ScopedUserMessages>(messages);
        return messages;
    }

    twBuildSettings Library() const { return twCompatibilityChecker().GetLibrarySettings(); }

    std::unique_ptr<platform::ScopedUserMessages> scope_;
};

// Turns 0 into 1 and 1 into 0, so only the DEBUG / RELEASE paragraph differs from the library.
twBuildSettings DebugFlipped(twBuildSettings s) {
    s.debugBuild = 1 - s.debugBuild;
    return s;
}

} // namespace

// The library and this unit come from one build, so the library's record is this unit's settings.
TEST_F(CompatibilityChecker, LibraryRecordsItsOwnBuild) {
    const twBuildSettings lib = Library();
    EXPECT_EQ(lib.sizeOfString, static_cast<std::int32_t>(sizeof(std::string)));
    EXPECT_EQ(lib.sizeOfVector, static_cast<std::int32_t>(sizeof(std::vector<double>)));
    EXPECT_EQ(lib.sizeOfVectorIterator, static_cast<std::int32_t>(sizeof(std::vector<double>::iterator)));
    EXPECT_EQ(lib.debugBuild, misc::twThisUnitBuildSettings.debugBuild);
    EXPECT_EQ(lib.compilerVersion, misc::twThisUnitBuildSettings.compilerVersion);
    // The revision is a fixed number that GetLibraryRevision returns as well, and a new checker
    // starts with show-once off.
    EXPECT_EQ(lib.libraryRevision, 451046);
    EXPECT_EQ(misc::GetLibraryRevision(), 451046);
    EXPECT_FALSE(twCompatibilityChecker().GetShowOnce());
}

TEST_F(CompatibilityChecker, MatchingUnitPassesSilentlyWhateverTheRevision) {
    // Cancel is scripted so that any question would end in an exception; none is expected, because
    // a differing libraryRevision alone, such as 1 or 999999, makes no report.
    const auto messages = Script({Answer::Cancel});
    for (const std::int32_t revision : {451046, 1, 999999}) {
        twBuildSettings unit = Library();
        unit.libraryRevision = revision;
        twCompatibilityChecker checker;
        EXPECT_NO_THROW(checker.Check(true, unit));
        EXPECT_NO_THROW(checker.Check(false, unit));
        EXPECT_EQ(checker.BuildReport(unit), "");
    }
    twCompatibilityChecker checker;
    EXPECT_NO_THROW(checker.Check(false)); // this unit's own settings
    EXPECT_TRUE(messages->Messages().empty());
}

TEST_F(CompatibilityChecker, EachMismatchHasItsParagraph) {
    const twBuildSettings lib = Library();
    // Each case changes one field of a copy of the library record and gives the paragraph it must
    // produce. Values quoted from the library are taken from lib, so the expectations follow
    // whatever the library recorded.
    const struct {
        std::function<void(twBuildSettings&)> change;
        std::string paragraph;
    } cases[] = {
        {[](twBuildSettings& s) { s.compilerVersion = 1800; },
         "Compiler Version Mismatch!\nYour compiler: Visual Studio 12.0 (VS 2013), Tarnwick compiled with: " +
             twCompatibilityChecker::GetCompilerName(lib.compilerVersion) + "\n\n"},
        {[](twBuildSettings& s) { s.debugBuild = 1 - s.debugBuild; },
         std::string("DEBUG / RELEASE Mismatch!\nYour configuration is: ") +
             Configuration(1 - lib.debugBuild) + ", Tarnwick compiled as: " + Configuration(lib.debugBuild) +
             "\n\n"},
        {[](twBuildSettings& s) { s.iteratorDebugLevel = 7; },
         "_GLIBCXX_DEBUG Mismatch!\nYour setting: 7, Tarnwick compiled value: " +
             std::to_string(lib.iteratorDebugLevel) + "\n\n"},
        {[](twBuildSettings& s) { s.secureScl = 7; },
         "_GLIBCXX_USE_CXX11_ABI Mismatch!\nYour setting: 7, Tarnwick compiled value: " +
             std::to_string(lib.secureScl) + "\n\n"},
        {[](twBuildSettings& s) { s.iteratorDebugging = 7; },
         "_GLIBCXX_DEBUG_PEDANTIC Mismatch!\nYour setting: 7, Tarnwick compiled value: " +
             std::to_string(lib.iteratorDebugging) + "\n\n"},
        {[](twBuildSettings& s) { s.sizeOfString = 8; },
         "Size of string Mismatch!\nYour setting: 8, Tarnwick compiled value: " +
             std::to_string(lib.sizeOfString) + "\n\n"},
        {[](twBuildSettings& s) { s.sizeOfVector = 40; },
         "Size of vector<double> Mismatch!\nYour setting: 40, Tarnwick compiled value: " +
             std::to_string(lib.sizeOfVector) + "\n\n"},
        {[](twBuildSettings& s) { s.sizeOfVectorIterator = 16; },
         "Size of vector<double>::iterator Mismatch!\nYour setting: 16, Tarnwick compiled value: " +
             std::to_string(lib.sizeOfVectorIterator) + "\n\n"},
    };
    std::string all;
    // everything takes each case's change in turn for the combined report checked after the loop.
    twBuildSettings everything = lib;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paragraph);
        twBuildSettings unit = lib;
        c.change(unit);
        c.change(everything);
        all += c.paragraph;
        // unit still carries the library's own revision here, so only the field's paragraph comes
        // before Closing.
        EXPECT_EQ(twCompatibilityChecker().BuildReport(unit), c.paragraph + Closing);
        // The revision joins a report that is made anyway.
        unit.libraryRevision = 12;
        EXPECT_EQ(twCompatibilityChecker().BuildReport(unit),
                  c.paragraph +
                      "Revision of Tarnwick-Library Mismatch! (Not critical)\nExpected: 12, Tarnwick "
                      "compiled with: "
                      "451046\n\n" +
                      Closing);
    }
    // Several at once keep the order above.
    EXPECT_EQ(twCompatibilityChecker().BuildReport(everything), all + Closing);
}

// With an empty script and false as the first argument, a debug mismatch throws a runtime_error
// whose text is exactly BuildReport of the same unit, and nothing is shown.
TEST_F(CompatibilityChecker, WithoutMessageAMismatchThrowsTheReport) {
    const auto messages = Script({});
    const twBuildSettings unit = DebugFlipped(Library());
    twCompatibilityChecker checker;
    try {
        checker.Check(false, unit);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), checker.BuildReport(unit));
    }
    EXPECT_TRUE(messages->Messages().empty());
}

// A debug unit against the library: one question; Cancel ends start-up with the report.
TEST_F(CompatibilityChecker, CancelEndsStartUpWithTheReport) {
    const auto messages = Script({Answer::Cancel});
    const twBuildSettings unit = DebugFlipped(Library());
    twCompatibilityChecker checker;
    checker.SetShowOnce(true);
    const std::string report = checker.BuildReport(unit);
    // rfind at position 0 checks that the report starts with the debug paragraph, the only
    // mismatch DebugFlipped makes.
    ASSERT_EQ(report.rfind("DEBUG / RELEASE Mismatch!\n", 0), 0u);
    try {
        checker.Check(true, unit);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        // The thrown text is the bare report, without the prompt that the question appends.
        EXPECT_EQ(std::string(e.what()), report);
    }
    const auto shown = messages->Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Incompatible Tarnwick-Version!");
    EXPECT_EQ(shown[0].text, report + "\n\nPress OK to ignore the error or Cancel to quit!");
    EXPECT_EQ(shown[0].icon, platform::MessageIcon::Error);
    EXPECT_EQ(shown[0].choices, (std::vector<Answer>{Answer::Ok, Answer::Cancel}));
}

// OK goes on; later mismatching units that show once are not asked again, other records are.
TEST_F(CompatibilityChecker, OkGoesOnAndLaterUnitsAreNotAskedAgain) {
    // Two Ok answers match exactly two questions. The first of three show-once checkers asks and
    // the other two stay silent. A checker without SetShowOnce then asks again.
    const auto messages = Script({Answer::Ok, Answer::Ok});
    const twBuildSettings unit = DebugFlipped(Library());
    for (int i = 0; i < 3; ++i) {
        twCompatibilityChecker checker;
        checker.SetShowOnce(true);
        EXPECT_NO_THROW(checker.Check(true, unit));
    }
    EXPECT_EQ(messages->Messages().size(), 1u);
    twCompatibilityChecker direct;
    EXPECT_NO_THROW(direct.Check(true, unit));
    EXPECT_EQ(messages->Messages().size(), 2u);
}

TEST_F(CompatibilityChecker, InformationMessage) {
    const auto messages = Script({});
    twCompatibilityChecker checker;
    checker.SetShowOnce(true);
    // With no answers scripted, both calls still return Ok; the false flag selects the information
    // title and icon.
    EXPECT_EQ(checker.ShowMessage("settings", false), Answer::Ok);
    // Information does not count as the one error shown.
    EXPECT_EQ(checker.ShowMessage("bad", true), Answer::Ok);
    const auto shown = messages->Messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Compilation Settings");
    EXPECT_EQ(shown[0].text, "settings");
    EXPECT_EQ(shown[0].icon, platform::MessageIcon::Information);
    EXPECT_EQ(shown[1].title, "Incompatible Tarnwick-Version!");
}

// GetCompilerName maps a version code to a name. 1120200 and 2150001 must give GCC 12.2.0 and
// Clang 15.0.1, while codes such as 0, 1910 and 3010000 give Unknown Version.
TEST(CompatibilityCheckerNames, CompilerNames) {
    const struct {
        std::int32_t version;
        const char* name;
    } cases[] = {
        {1200, "Visual Studio 6.0"},
        {1300, "Visual Studio 7.0"},
        {1310, "Visual Studio 7.1"},
        {1400, "Visual Studio 8.0 (VS 2005)"},
        {1500, "Visual Studio 9.0 (VS 2008)"},
        {1600, "Visual Studio 10.0 (VS 2010)"},
        {1700, "Visual Studio 11.0 (VS 2012)"},
        {1800, "Visual Studio 12.0 (VS 2013)"},
        {1900, "Visual Studio 14.0 (VS 2015)"},
        {1120200, "GCC 12.2.0"},
        {2150001, "Clang 15.0.1"},
        {0, "Unknown Version"},
        {1910, "Unknown Version"},
        {3010000, "Unknown Version"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(twCompatibilityChecker::GetCompilerName(c.version), c.name) << c.version;
}
