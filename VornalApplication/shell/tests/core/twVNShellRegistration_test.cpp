/*
 * Tests the desktop integration that writes a desktop entry, a shared-MIME-info type package and a
 * PNG icon below a user data folder, then refreshes the caches with update-mime-database and
 * update-desktop-database. Each test builds a twVNShellRegistration on a temporary data folder and
 * replaces its tool runner with a lambda that records argument lists, so no tool runs. Register
 * returns true when it wrote something. The tests expect unchanged files to stay untouched and
 * only the tool for a changed folder to run. Separate tables check how a program path is quoted
 * for the entry's Exec key and how the data folder follows XDG_DATA_HOME and HOME.
 */
#include "ScopedEnvironment.h"

#include "twVNShellRegistration.h"

#include "misc/twTrace.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Reads in binary so the icon's bytes come back unchanged; a file that cannot be opened gives an
// empty string.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A data folder in a temporary place, with the refresh tools recorded instead of run.
class ShellRegistrationTest : public ::testing::Test {
protected:
    // Each call makes a new registration whose tool runner appends to tools, so a test can compare
    // each tool call with what it expects.
    twVNShellRegistration Registration(const std::string& executable = "/opt/vornal/bin/VornalApplication") {
        twVNShellRegistration registration(data, executable);
        registration.SetToolRunner(
            [this](const std::vector<std::string>& arguments) { tools.push_back(arguments); });
        return registration;
    }

    TemporaryFolder folder;
    // Not created here; the failure test creates it itself so it can put a file inside.
    fs::path data = folder.Path() / "share";
    std::vector<std::vector<std::string>> tools;
};

TEST_F(ShellRegistrationTest, WritesEntryTypesAndIconAndRefreshesTheCaches) {
    twVNShellRegistration registration = Registration();
    EXPECT_TRUE(registration.Register());

    const std::string entry = ReadText(data / "applications" / "VornalApplication.desktop");
    // The path is quoted and followed by %f, the field code for one file.
    EXPECT_NE(entry.find("\nExec=\"/opt/vornal/bin/VornalApplication\" %f\n"), std::string::npos) << entry;
    EXPECT_NE(
        entry.find("\nMimeType=application/x-vornalapplication-document;text/x-vornalapplication-nc;\n"),
        std::string::npos);
    const std::string types = ReadText(data / "mime" / "packages" / "VornalApplication.xml");
    // The .nc glob carries weight 10, below the specification's default of 50, so a package giving
    // *.nc a higher weight wins.
    for (const char* glob : {"<glob pattern=\"*.vnap\"/>", "<glob pattern=\"*.ipwm\"/>",
                             "<glob pattern=\"*.nc\" weight=\"10\"/>"})
        EXPECT_NE(types.find(glob), std::string::npos) << glob;
    // The first eight bytes must be the PNG signature.
    EXPECT_EQ(ReadText(registration.IconPath()).substr(0, 8), "\x89PNG\r\n\x1a\n");

    // The type database is refreshed before the desktop database, each with the folder it reads.
    EXPECT_EQ(tools, (std::vector<std::vector<std::string>>{
                         {"update-mime-database", (data / "mime").string()},
                         {"update-desktop-database", (data / "applications").string()}}));
    // Which program opens a type by default stays the user's choice.
    for (const auto& file : fs::recursive_directory_iterator(folder.Path()))
        EXPECT_NE(file.path().filename(), "mimeapps.list");
}

TEST_F(ShellRegistrationTest, ASecondStartChangesNothingAndRunsNoTool) {
    Registration().Register();
    tools.clear();
    // The entry's time stamp shows whether the second run rewrote it.
    const auto written = fs::last_write_time(data / "applications" / "VornalApplication.desktop");
    EXPECT_FALSE(Registration().Register());
    EXPECT_TRUE(tools.empty());
    EXPECT_EQ(fs::last_write_time(data / "applications" / "VornalApplication.desktop"), written);
}

TEST_F(ShellRegistrationTest, AMovedProgramRewritesOnlyItsEntry) {
    Registration().Register();
    tools.clear();
    // A folder name with a blank must still end up inside the quotes.
    EXPECT_TRUE(Registration("/home/u/new place/VornalApplication").Register());
    EXPECT_NE(ReadText(data / "applications" / "VornalApplication.desktop")
                  .find("Exec=\"/home/u/new place/VornalApplication\" %f"),
              std::string::npos);
    // Only the entry changed, so only the desktop database is refreshed.
    EXPECT_EQ(tools, (std::vector<std::vector<std::string>>{
                         {"update-desktop-database", (data / "applications").string()}}));
}

TEST_F(ShellRegistrationTest, AFolderThatCannotBeWrittenIsTracedNotThrown) {
    // A file where the data folder's "applications" folder should be.
    fs::create_directories(data);
    // Creating the folders fails on this file. Register must report it as a single warning trace,
    // return false and run no tool.
    std::ofstream(data / "applications") << "in the way";
    misc::twTraceCapture trace;
    EXPECT_FALSE(Registration().Register());
    EXPECT_TRUE(tools.empty());
    const std::vector<std::string> lines = trace.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("WARNING: registering the file types failed"), std::string::npos) << lines[0];
}

TEST_F(ShellRegistrationTest, APathNoEntryCanCarryRegistersNothing) {
    misc::twTraceCapture trace;
    // A newline would end the Exec line and start another key, so the path is refused before any
    // folder is made.
    EXPECT_FALSE(Registration("/opt/bad\nExec=/bin/sh -c evil").Register());
    EXPECT_FALSE(fs::exists(data / "applications"));
    ASSERT_EQ(trace.Lines().size(), 1u);
    EXPECT_NE(trace.Lines()[0].find("cannot be written into a desktop entry"), std::string::npos);
}

struct ExecCase {
    const char* name;
    std::string path;
    // nullopt where the path cannot be carried at all.
    std::optional<std::string> argument;
};

class ExecArgument : public ::testing::TestWithParam<ExecCase> {};

TEST_P(ExecArgument, QuotesAndEscapesAsTheDesktopEntryFormatReads) {
    EXPECT_EQ(DesktopExecArgument(GetParam().path), GetParam().argument);
}

// Inside the quotes '"', '`', '$' and '\' take a backslash, and the key's string escapes double
// every backslash once more; '%' starts a field code and is written twice.
INSTANTIATE_TEST_SUITE_P(
    Paths, ExecArgument,
    ::testing::Values(ExecCase{"Plain", "/opt/v/VornalApplication", "\"/opt/v/VornalApplication\""},
                      ExecCase{"Blank", "/opt/my v/App", "\"/opt/my v/App\""},
                      ExecCase{"Quote", "/o/a\"b", "\"/o/a\\\\\"b\""},
                      ExecCase{"DollarAndBacktick", "/o/$HOME`x`", "\"/o/\\\\$HOME\\\\`x\\\\`\""},
                      ExecCase{"Backslash", "/o/a\\b", "\"/o/a\\\\\\\\b\""},
                      ExecCase{"Percent", "/o/100%f", "\"/o/100%%f\""},
                      ExecCase{"Semicolon", "/o/a;b", "\"/o/a;b\""},
                      ExecCase{"Utf8", "/o/Fr\xC3\xA4ser", "\"/o/Fr\xC3\xA4ser\""},
                      ExecCase{"Newline", "/o/a\nb", std::nullopt}, ExecCase{"Tab", "/o/a\tb", std::nullopt},
                      ExecCase{"NotUtf8", "/o/Fr\xE4ser", std::nullopt},
                      ExecCase{"Overlong", "/o/\xC0\xAF", std::nullopt}, ExecCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct DataFolderCase {
    const char* name;
    // nullopt stands for a variable that is not set.
    std::optional<std::string> dataHome;
    std::optional<std::string> home;
    std::optional<std::string> expected;
};

class DataFolder : public ::testing::TestWithParam<DataFolderCase> {};

TEST_P(DataFolder, FollowsTheBaseDirectoryRules) {
    ScopedEnvironment dataHome("XDG_DATA_HOME", GetParam().dataHome);
    ScopedEnvironment home("HOME", GetParam().home);
    const std::optional<fs::path> folder = UserDataDirectory();
    EXPECT_EQ(folder ? std::optional<std::string>(folder->string()) : std::nullopt, GetParam().expected);
}

// An absolute XDG_DATA_HOME is used as it is. When it is relative, empty or unset, the folder
// falls back to .local/share under HOME, and without HOME there is no folder.
INSTANTIATE_TEST_SUITE_P(
    Environments, DataFolder,
    ::testing::Values(DataFolderCase{"DataHome", "/d/share", "/home/u", "/d/share"},
                      // A relative $XDG_DATA_HOME is invalid and ignored.
                      DataFolderCase{"RelativeDataHome", "share", "/home/u", "/home/u/.local/share"},
                      DataFolderCase{"EmptyDataHome", "", "/home/u", "/home/u/.local/share"},
                      DataFolderCase{"HomeOnly", std::nullopt, "/home/u", "/home/u/.local/share"},
                      DataFolderCase{"Neither", std::nullopt, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
