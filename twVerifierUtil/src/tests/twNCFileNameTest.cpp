/*
 * Exercises three file-name helpers for NC programs. ConvertFileName turns a UTF-32 name into a
 * twstring: it keeps valid code points, writes U+FFFD for each invalid one and turns backslashes
 * into slashes. ResolveFileName joins a name to the program directory only when, after that
 * conversion, the name has no directory part or starts with "./"; a name with a subfolder, a
 * parent step or a leading slash comes back unchanged. LoadSTLMesh fills an auto pointer, and when
 * the file does not exist it throws yet still leaves a new empty mesh there.
 */
#include "twNCFileName.h"

#include "cadcam/twMesh.h"
#include "misc/twException.h"

#include <gtest/gtest.h>

using VerifierUtil::ConvertFileName;
using VerifierUtil::LoadSTLMesh;
using VerifierUtil::ResolveFileName;

TEST(NCFileName, ConvertKeepsTheNameAndReplacesInvalidCodePoints) {
    EXPECT_EQ(ConvertFileName(U"part.stl"), misc::twstring(L"part.stl"));
    EXPECT_EQ(ConvertFileName(U"t\u00e9st\U0001F600.stl"), misc::twstring(L"t\u00e9st\U0001F600.stl"));
    const std::u32string invalid{U'a', static_cast<char32_t>(0xD800), static_cast<char32_t>(0x110000), U'b'};
    // 0xD800 is a lone surrogate and 0x110000 lies above the last Unicode code point, so each
    // becomes one U+FFFD while the neighbours a and b stay.
    EXPECT_EQ(ConvertFileName(invalid), misc::twstring(L"a\uFFFD\uFFFDb"));
    EXPECT_EQ(ConvertFileName(U"sub\\dir\\a.stl"), misc::twstring(L"sub/dir/a.stl"));
}

TEST(NCFileName, ResolveAgainstTheProgramDirectory) {
    const misc::twstring directory = L"/nc/programs/";
    struct Case {
        std::u32string name;
        const wchar_t* expected;
    } cases[] = {
        {U"a.stl", L"/nc/programs/a.stl"},      // bare name
        {U"./a.stl", L"/nc/programs/./a.stl"},  // explicitly the current directory
        {U".\\a.stl", L"/nc/programs/./a.stl"}, // the same written with a backslash
        {U"sub/a.stl", L"sub/a.stl"},           // subfolder: relative to the process
        {U"sub\\a.stl", L"sub/a.stl"},
        {U"../a.stl", L"../a.stl"}, // parent step: relative to the process
        {U"..\\parts\\a.stl", L"../parts/a.stl"},
        {U"/abs/parts/a.stl", L"/abs/parts/a.stl"}, // absolute
        {U"a b.stl", L"/nc/programs/a b.stl"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveFileName(c.name, directory), misc::twstring(c.expected)) << misc::ToUtf8(c.expected);
}

TEST(NCFileName, MissingMeshFileLeavesANewEmptyMesh) {
    misc::twAutoPointer<cadcam::twTMesh<float>> mesh;
    try {
        LoadSTLMesh(L"data/does-not-exist.stl", mesh);
        ADD_FAILURE();
    } catch (const misc::twException& e) {
        EXPECT_EQ(e.GetErrorCode(), 2255);
    }
    // The pointer is checked after the exception, so it must already hold a mesh even though
    // loading failed.
    ASSERT_FALSE(mesh.IsNull());
    EXPECT_EQ(mesh->GetTriangleCount(), 0u);
    EXPECT_EQ(mesh->GetUnits(), 1);
}

TEST(NCFileName, LoadsAnAsciiMesh) {
    misc::twAutoPointer<cadcam::twTMesh<float>> mesh;
    LoadSTLMesh(L"data/cube.stl", mesh);
    ASSERT_FALSE(mesh.IsNull());
    EXPECT_EQ(mesh->GetTriangleCount(), 12u);
}
