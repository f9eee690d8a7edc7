/*
 * Tests the path splitter twFileName and the free file-access helpers in misc. twFileName splits a
 * wide path into a directory (forward slashes, trailing slash), a name and an extension,
 * lower-casing all of them when asked. Assigning a new path overwrites only the parts that path
 * supplies. The helper tests work on real files in a per-test temporary directory and check sizes,
 * existence, readability and backslash handling. They also check that a size beyond 32 bits is an
 * error from GetFileSize while GetFileSize64 returns it.
 */
#include "misc/twException.h"
#include "misc/twFileName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using misc::twFileName;
using misc::twstring;

namespace {

// The scratch directory is named after the process id and the running test, so separate runs and
// separate tests never share files. Its destructor removes the directory and everything in it.
class TempDir {
public:
    TempDir() {
        path_ = std::filesystem::temp_directory_path() /
                ("twFileName_test_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    twstring File(const std::string& name, const std::string& content) const {
        // The temporary ofstream is flushed and closed at the end of this statement, so the file
        // is complete before its path is returned.
        std::ofstream(path_ / name, std::ios::binary) << content;
        return Path(name);
    }
    // Converts the native path back to the wide form the library takes; Path("") gives the
    // directory itself, with a trailing separator.
    twstring Path(const std::string& name) const { return misc::FromUtf8((path_ / name).string()); }

private:
    std::filesystem::path path_;
};

} // namespace

TEST(twFileName, SplitsPaths) {
    // The extension is the text after the last dot of the final component only. So
    // "archive.tar.gz" keeps "archive.tar" as its name, and "D:\my.dir\file" has no extension
    // because its dot lies in the directory. Backslashes become slashes, a path ending in a
    // separator is all directory, and lower=true lower-cases every part.
    const struct {
        const wchar_t* path;
        bool lower;
        const wchar_t* directory;
        const wchar_t* name;
        const wchar_t* extension;
    } cases[] = {
        {L"D:/data/part.stl", false, L"D:/data/", L"part", L"stl"},
        {L"D:\\Data\\Part.STL", true, L"d:/data/", L"part", L"stl"},
        {L"archive.tar.gz", false, L"", L"archive.tar", L"gz"},
        {L"D:\\my.dir\\file", false, L"D:/my.dir/", L"file", L""},
        {L"/usr/share/", false, L"/usr/share/", L"", L""},
        {L"noext", false, L"", L"noext", L""},
        {L"/abs/x.nc", false, L"/abs/", L"x", L"nc"},
        {L"", false, L"", L"", L""},
    };
    for (const auto& c : cases) {
        const twFileName f(c.path, c.lower);
        EXPECT_EQ(f.GetDirectory(), c.directory) << misc::ToUtf8(c.path);
        EXPECT_EQ(f.GetName(), c.name) << misc::ToUtf8(c.path);
        EXPECT_EQ(f.GetExtension(), c.extension) << misc::ToUtf8(c.path);
    }
}

TEST(twFileName, PartsThePathDoesNotSupplyKeepTheirValue) {
    twFileName f(L"dir/old.txt", false);
    // This path has no extension, so the old "txt" stays; the next path is only a directory, so
    // the old name "file" stays.
    f = twstring(L"D:\\my.dir\\file");
    EXPECT_EQ(f.GetName(), L"file");
    EXPECT_EQ(f.GetExtension(), L"txt");
    f = twstring(L"other/");
    EXPECT_EQ(f.GetDirectory(), L"other/");
    EXPECT_EQ(f.GetName(), L"file");
}

TEST(twFileName, SettersAndComposedNames) {
    twFileName f(L"a/b/c.d", true);
    // SetExtension drops a leading dot and follows the object's lower-casing flag; after an empty
    // extension the file name has no trailing dot.
    f.SetExtension(L".STL");
    EXPECT_EQ(f.GetExtension(), L"stl");
    f.SetName(L"Part");
    EXPECT_EQ(f.GetName(), L"part");
    EXPECT_EQ(f.GetFileName(), L"part.stl");
    EXPECT_EQ(f.GetFullPath(), L"a/b/part.stl");
    EXPECT_EQ(f.ToString(), f.GetFullPath());
    f.SetExtension(L"");
    EXPECT_EQ(f.GetFileName(), L"part");
    // A default-constructed twFileName has every part empty, so its full path is empty too.
    EXPECT_TRUE(twFileName().GetFullPath().empty());
}

TEST(FileAccess, StartsWithCurrentDirectory) {
    // Only "." alone or followed by either separator counts; ".." and a name that merely begins
    // with a dot do not.
    const struct {
        const wchar_t* path;
        bool expected;
    } cases[] = {{L".", true},      {L".\\x", true},  {L"./x", true}, {L"", false},
                 {L"..\\x", false}, {L"../x", false}, {L".x", false}, {L"x", false}};
    for (const auto& c : cases)
        EXPECT_EQ(misc::StartsWithCurrentDirectory(c.path), c.expected) << misc::ToUtf8(c.path);
}

TEST(FileAccess, NormalizeDirectory) {
    twstring d = L"A\\B/C";
    // Separators become slashes, a trailing slash is added, and true lower-cases the result; an
    // empty directory stays empty instead of becoming "/".
    misc::NormalizeDirectory(d, true);
    EXPECT_EQ(d, L"a/b/c/");
    twstring empty;
    misc::NormalizeDirectory(empty, false);
    EXPECT_TRUE(empty.empty());
}

TEST(FileAccess, SizesExistenceAndReadability) {
    TempDir dir;
    const twstring file = dir.File("five.bin", "12345");
    const twstring empty = dir.File("empty.bin", "");
    // The name holds a non-ASCII character in UTF-8, so the wide-to-native conversion is exercised
    // on the way to the file system.
    const twstring unicode = dir.File("\xC3\xA4rger.nc", "x");

    EXPECT_EQ(misc::GetFileSize(file), 5);
    EXPECT_EQ(misc::GetFileSize(empty), 0);
    EXPECT_EQ(misc::GetFileSize(unicode), 1);
    // Every failure reads as -1: a missing file, a directory and an empty path alike.
    EXPECT_EQ(misc::GetFileSize(dir.Path("missing")), -1);
    EXPECT_EQ(misc::GetFileSize(dir.Path("")), -1) << "a directory has no size";
    EXPECT_EQ(misc::GetFileSize(L""), -1);

    EXPECT_TRUE(misc::FileExists(file));
    EXPECT_FALSE(misc::FileExists(dir.Path("")));
    EXPECT_TRUE(misc::IsDirectory(dir.Path("")));
    EXPECT_TRUE(misc::IsFileReadable(file));
    EXPECT_FALSE(misc::IsFileReadable(dir.Path("")));
    EXPECT_FALSE(misc::IsFileReadable(dir.Path("missing")));
    EXPECT_EQ(misc::OpenFile(dir.Path(""), "rb"), nullptr);

    // FileCloser closes the handle when the unique_ptr goes out of scope; the read asks for 8
    // bytes and gets the 5 the file holds.
    std::unique_ptr<std::FILE, misc::FileCloser> handle(misc::OpenFile(file, "rb"));
    ASSERT_NE(handle, nullptr);
    char buffer[8] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, handle.get()), 5u);
}

TEST(FileAccess, BackslashesInPathsReachTheFileSystemAsSlashes) {
    TempDir dir;
    dir.File("b.txt", "abc");
    twstring path = dir.Path("b.txt");
    // Every slash is turned into a backslash, so the size can only be found if the helper maps
    // them back before reaching the file system.
    for (auto& c : path)
        if (c == L'/')
            c = L'\\';
    EXPECT_EQ(misc::GetFileSize(path), 3);
}

TEST(FileAccess, FilesBeyondThirtyTwoBitsAreAnErrorNotAWrappedSize) {
    TempDir dir;
    const twstring big = dir.Path("sparse.bin");
    { std::ofstream(misc::ToNativePath(big), std::ios::binary).put('x'); }
    // Grows the file sparsely to 2^32 + 16 = 4294967312 bytes without writing that data; the
    // braced block above closes the stream first.
    std::filesystem::resize_file(misc::ToNativePath(big), (std::uintmax_t(1) << 32) + 16);
    EXPECT_EQ(misc::GetFileSize64(big), (std::int64_t(1) << 32) + 16);
    // A size that large is a twException with code 2157 and the path in its message, not a wrapped
    // 32-bit value.
    try {
        misc::GetFileSize(big);
        FAIL() << "no exception";
    } catch (const misc::twException& e) {
        EXPECT_EQ(e.GetErrorCode(), 2157);
        EXPECT_NE(e.GetErrorMessage().find(big), twstring::npos);
    }
    // The failed size query leaves the file in place and still visible.
    EXPECT_TRUE(misc::FileExists(big));
}
