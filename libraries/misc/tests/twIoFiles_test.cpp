// The atomic file that every writer of the program goes through: any name its folder takes is
// written, however long, and one it does not take is refused as too long; a file whose permissions
// forbid writing it is refused rather than replaced; the check before writing refuses what the
// writer refuses. Nothing is ever left beside the target.
#include "misc/testing/twLongPaths.h"
#include "misc/testing/twSpecialFiles.h"

#include "misc/twException.h"
#include "misc/twIoFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using misc::twstring;
using ::testing::HasSubstr;

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// What the write threw, or "written".
std::string Outcome(const std::function<void()>& write) {
    try {
        write();
        return "written";
    } catch (const misc::twException& e) {
        return misc::ToUtf8(e.GetErrorMessage());
    }
}

void Write(const twstring& path, const std::string& bytes) {
    misc::io::WriteFileAtomically(
        path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), L"write");
}

bool IsUtf8(const std::string& text) {
    return misc::ToUtf8(misc::FromUtf8(text)) == text;
}

// A name of the given length in bytes, of two-byte characters where it can be, so that a name cut
// to make room could be cut inside one.
std::string NameOfLength(std::size_t bytes) {
    std::string name(bytes % 2, 'n');
    while (name.size() < bytes)
        name += "\xC3\xA9"; // é
    return name;
}

TEST(AtomicFile, EveryNameTheFolderTakesIsWrittenAndALongerOneIsRefusedAsTooLong) {
    twtest::twSpecialFiles scratch;
    const fs::path& folder = scratch.Directory();
    const std::size_t limit = static_cast<std::size_t>(::pathconf(folder.c_str(), _PC_NAME_MAX));
    ASSERT_GE(limit, 255u);
    for (const std::size_t length : {std::size_t{1}, std::size_t{200}, std::size_t{229}, std::size_t{230},
                                     std::size_t{240}, std::size_t{250}, limit - 1, limit}) {
        SCOPED_TRACE(length);
        const std::string name = NameOfLength(length);
        const twstring path = misc::FromUtf8((folder / name).string());
        const std::set<std::string> before = Names(folder);

        // While the bytes are written, the temporary name beside the target is hidden, fits in the
        // folder and is whole characters.
        {
            misc::io::twAtomicFile file(path, L"write");
            std::set<std::string> during = Names(folder);
            for (const std::string& old : before)
                during.erase(old);
            ASSERT_EQ(during.size(), 1u);
            const std::string temporary = *during.begin();
            EXPECT_EQ(temporary.front(), '.');
            EXPECT_LE(temporary.size(), limit);
            EXPECT_TRUE(IsUtf8(temporary)) << temporary;
        }
        EXPECT_EQ(Names(folder), before) << "an abandoned file leaves nothing";

        EXPECT_EQ(Outcome([&] { Write(path, "new"); }), "written");
        EXPECT_EQ(Slurp(folder / name), "new");
        EXPECT_EQ(Outcome([&] { Write(path, "replaced"); }), "written") << "an existing file is saved over";
        EXPECT_EQ(Slurp(folder / name), "replaced");
        fs::remove(folder / name);
        EXPECT_EQ(Names(folder), before);
    }
    for (const std::size_t length : {limit + 1, limit + 40}) {
        SCOPED_TRACE(length);
        const std::set<std::string> before = Names(folder);
        const twstring path = misc::FromUtf8((folder / std::string(length, 'x')).string());
        EXPECT_EQ(Outcome([&] { Write(path, "new"); }),
                  "Cannot write '" + misc::ToUtf8(path) +
                      "': the name is too long: " + std::to_string(length) +
                      " bytes, where its folder takes at most " + std::to_string(limit) + ".");
        EXPECT_EQ(Names(folder), before);
    }
}

// Every path the system opens is written, new, over an old file and through a link beside it,
// however little room it leaves for the temporary name; a longer one is refused as too long, as is
// a path through a folder whose name no folder takes. Nothing is left beside the file either way.
TEST(AtomicFile, EveryPathTheSystemOpensIsWrittenAndALongerOneIsRefusedAsTooLong) {
    twtest::twSpecialFiles scratch;
    const std::string longName = NameOfLength(250);
    const struct {
        std::size_t length;
        std::string name;
        const char* link; // the name of a link to the file beside it, written through; null: none
    } written[] = {
        {4075, "f.out", nullptr},
        {4080, "f.out", nullptr},
        {4090, "f.out", nullptr},
        {4094, "f.out", nullptr},
        {twtest::LongestPath, "f.out", nullptr},
        {twtest::LongestPath, longName, nullptr},
        {twtest::LongestPath, "l.out", "f.out"},
    };
    for (const auto& c : written) {
        SCOPED_TRACE(std::to_string(c.length) + " bytes ending in " + c.name);
        const fs::path base = scratch.Directory() / ("written-" + std::to_string(&c - written));
        fs::create_directory(base);
        const fs::path path = twtest::PathOfLength(base, c.length, c.name);
        const fs::path file = c.link != nullptr ? path.parent_path() / c.link : path;
        if (c.link != nullptr)
            fs::create_symlink(c.link, path);
        const std::set<std::string> before = Names(path.parent_path());
        const twstring named = misc::FromUtf8(path.string());

        EXPECT_EQ(Outcome([&] { misc::io::CheckWritable(named, L"write"); }), "written");
        EXPECT_EQ(Outcome([&] { Write(named, "new"); }), "written");
        EXPECT_EQ(Slurp(file), "new");
        EXPECT_EQ(Outcome([&] { Write(named, "replaced"); }), "written");
        EXPECT_EQ(Slurp(file), "replaced");
        EXPECT_EQ(fs::is_symlink(path), c.link != nullptr);
        std::set<std::string> after = before;
        after.insert(file.filename().string());
        EXPECT_EQ(Names(path.parent_path()), after) << "nothing beside the file";
    }

    const fs::path base = scratch.Directory() / "refused";
    fs::create_directory(base);
    const std::string folderName(NAME_MAX + 1, 'l');
    const struct {
        twstring path;
        std::string why;
    } refused[] = {
        {misc::FromUtf8(twtest::PathOfLength(base, twtest::LongestPath + 1, "f.out").string()),
         "the path is too long: 4096 bytes, where the system takes at most 4095"},
        {misc::FromUtf8(twtest::PathOfLength(base, twtest::LongestPath + 100, longName).string()),
         "the path is too long: 4195 bytes, where the system takes at most 4095"},
        {misc::FromUtf8((base / folderName / "f.out").string()),
         "the name of one of its folders is too long"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.why);
        const std::string refusal = "Cannot write '" + misc::ToUtf8(c.path) + "': " + c.why + ".";
        EXPECT_EQ(Outcome([&] { misc::io::CheckWritable(c.path, L"write"); }), refusal);
        EXPECT_EQ(Outcome([&] { Write(c.path, "new"); }), refusal);
    }
    for (const auto& entry : fs::recursive_directory_iterator(base))
        EXPECT_TRUE(entry.is_directory()) << entry.path().filename() << " left behind";
}

// A read-only mode is refused even where the writer could replace the file (root, or the owner of
// the folder): writing into the file itself would fail, so replacing it would overrule its owner.
TEST(AtomicFile, AFileWhosePermissionsForbidWritingIsRefusedAndKept) {
    twtest::twSpecialFiles scratch;
    const struct {
        const char* name;
        fs::perms mode;
        bool protectedFile;
    } cases[] = {
        {"read-only.out", fs::perms(0444), true},     {"owner-read.out", fs::perms(0400), true},
        {"executable.out", fs::perms(0555), true},    {"no-permissions.out", fs::perms(0000), true},
        {"owner-writes.out", fs::perms(0644), false}, {"write-only.out", fs::perms(0200), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const twstring path = scratch.Write(c.name, "old");
        fs::permissions(scratch.Directory() / c.name, c.mode);
        const std::string link = std::string("link-to-") + c.name;
        fs::create_symlink(c.name, scratch.Directory() / link);
        const twstring linkPath = misc::FromUtf8((scratch.Directory() / link).string());
        const std::set<std::string> before = Names(scratch.Directory());

        for (const twstring& named : {path, linkPath}) {
            const std::string refusal = "Cannot write '" + misc::ToUtf8(named) + "': it is write-protected.";
            EXPECT_EQ(Outcome([&] { misc::io::CheckWritable(named, L"write"); }),
                      c.protectedFile ? refusal : "written");
            EXPECT_EQ(Outcome([&] { Write(named, "new"); }), c.protectedFile ? refusal : "written");
            fs::permissions(scratch.Directory() / c.name, fs::perms(0600));
            EXPECT_EQ(Slurp(scratch.Directory() / c.name), c.protectedFile ? "old" : "new");
            fs::permissions(scratch.Directory() / c.name, c.mode);
            EXPECT_EQ(fs::status(scratch.Directory() / c.name).permissions(), c.mode);
            EXPECT_EQ(Names(scratch.Directory()), before);
        }
    }
}

// Another user's file that the mode does not let this user write, in a folder everybody may write
// to: the folder would allow replacing it, the file does not allow writing it.
TEST(AtomicFile, AnotherUsersFileThisUserMayNotWriteIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a second user, which only root can become";
    twtest::twSpecialFiles scratch;
    const fs::path folder = scratch.Directory() / "shared";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms(0777));
    const twstring path = misc::FromUtf8((folder / "roots.out").string());
    Write(path, "old");
    fs::permissions(folder / "roots.out", fs::perms(0644));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const std::string outcome = Outcome([&] { Write(path, "new"); });
        ::_exit(outcome == "Cannot write '" + misc::ToUtf8(path) + "': it is write-protected." ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "2: the user could not be changed; 1: not refused as write-protected";
    EXPECT_EQ(Slurp(folder / "roots.out"), "old");
    EXPECT_EQ(Names(folder), std::set<std::string>{"roots.out"});
}

// The check before writing refuses exactly what the writer refuses, with the same words, and makes
// nothing.
TEST(AtomicFile, TheCheckBeforeWritingRefusesWhatTheWriterRefusesAndMakesNothing) {
    twtest::twSpecialFiles special;
    const fs::path& folder = special.Directory();
    std::vector<twstring> paths = {
        special.Write("regular.out", "old"),
        misc::FromUtf8((folder / "new.out").string()),
        misc::FromUtf8((folder / std::string(300, 'l')).string()),
        misc::FromUtf8((folder / "no-such-folder" / "new.out").string()),
        L"",
    };
    for (const auto& entry : special.Entries())
        paths.push_back(entry.path);
    for (const twstring& path : paths) {
        SCOPED_TRACE(misc::ToUtf8(path));
        const std::set<std::string> before = Names(folder);
        const std::string checked = Outcome([&] { misc::io::CheckWritable(path, L"write"); });
        EXPECT_EQ(Names(folder), before);
        EXPECT_EQ(checked, Outcome([&] { Write(path, "new"); }));
    }
    EXPECT_EQ(Slurp(folder / "regular.out"), "new");
}

} // namespace
