/*
 * Checks twVornalLibraryLoader against small test modules that each break one step of loading, and
 * against the real twVornal module. Each test loads by a Windows-style name such as
 * twTestNoCreate.dll, which ModulePath turns into lib<name>.so beside the executable. The loader's
 * trace is read back through misc::twTraceCapture and trimmed by LoaderMessages. A failed load
 * must throw a plain misc::twException, leave no manager and unload the module. A successful load
 * leaves the module mapped after the loader is destroyed.
 */
#include "twVornalInterface/twVornalLibraryLoader.h"

#include "cadcam/twcadcamException.h"
#include "misc/twException.h"
#include "misc/twTrace.h"
#include "platform/twModuleLoader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// The messages of the loader's trace lines, without prefix, file, line and line feed.
std::vector<std::string> LoaderMessages(const misc::twTraceCapture& capture) {
    // Only lines starting with this prefix come from the loader, so any other captured line is
    // skipped.
    const std::string prefix = "VNInterface: twVornalLibraryLoader.cpp (";
    std::vector<std::string> messages;
    for (const std::string& line : capture.Lines()) {
        if (line.rfind(prefix, 0) != 0)
            continue;
        // The message starts four characters after "):" plus tab and space, and the length drops
        // those four and the final line feed. For example, with the marker at 40 in a 48-character
        // line, the message is the 3 characters from 44.
        const std::size_t start = line.find("):\t ");
        messages.push_back(line.substr(start + 4, line.size() - start - 5));
    }
    return messages;
}

// The path of a module's shared object, used to ask the platform whether that module is still
// mapped.
std::string ModulePath(const std::string& module) {
    return platform::ExecutableDirectory() + "/lib" + module + ".so";
}

// The configuration line traced for a module built like this program; the debug-bit module's line
// differs only in TWVN_DEBUG.
const std::vector<std::string> kOurVersionLines = {"_MSC_VER:1800 TWVN_64_BIT:1 TWVN_DEBUG:0 TWVN_UNICODE:1"};

// One module that must fail to load: the trace lines expected between "Initialize load" and the
// destructor line, plus the exception's message and code, which is zero unless given.
struct FailedLoad {
    const char* module;
    std::vector<std::string> traces; // after the construction line
    const wchar_t* message;
    int code = 0;
    friend void PrintTo(const FailedLoad& c, std::ostream* os) { *os << c.module; }
};

class FailedLoadTest : public ::testing::TestWithParam<FailedLoad> {};

TEST_P(FailedLoadTest, ThrowsTracesAndUnloads) {
    const FailedLoad& c = GetParam();
    const std::string name = std::string(c.module) + ".dll";
    misc::twTraceCapture capture;
    {
        // The inner scope ends the loader, so its destructor line is captured before the messages
        // are compared.
        twVornalLibraryLoader loader;
        try {
            // Load must throw; FAIL reports a load that returned instead.
            loader.Load(misc::FromUtf8(name));
            FAIL() << "loaded " << name;
        } catch (const misc::twException& e) {
            // A plain exception of ours: nothing in it may live in the module that is gone now.
            EXPECT_EQ(typeid(e), typeid(misc::twException));
            EXPECT_EQ(misc::ToUtf8(e.GetErrorMessage()), misc::ToUtf8(c.message));
            EXPECT_EQ(e.GetErrorCode(), c.code);
        }
        // A failed load leaves no manager, and the module is already unmapped while the loader
        // still exists.
        EXPECT_EQ(loader.GetManager(), nullptr);
        EXPECT_FALSE(platform::IsModuleLoaded(ModulePath(c.module)));
    }
    // The full trace: creation and load lines, the case's own lines, then the destructor line.
    std::vector<std::string> expected = {"twVornalLibraryLoader created", "Initialize load " + name};
    expected.insert(expected.end(), c.traces.begin(), c.traces.end());
    expected.push_back("~twVornalLibraryLoader()");
    EXPECT_THAT(LoaderMessages(capture), ElementsAreArray(expected));
}

// Only the two version-mismatch cases trace the loader's own revision lines. The throwing-version
// case traces no "Dll" line because the version call never returns. The throwing-create case
// traces its cause after ":\n ", and its code 77 survives into the plain exception.
INSTANTIATE_TEST_SUITE_P(
    Modules, FailedLoadTest,
    ::testing::Values(
        FailedLoad{"twTestDebugBit",
                   {"Dll twTestDebugBit.dll  Revision 34",
                    "_MSC_VER:1800 TWVN_64_BIT:1 TWVN_DEBUG:1 TWVN_UNICODE:1", "Loader Revision 34",
                    "Loader sub revision: 118005794"},
                   L"The twTestDebugBit.dll (Vornal) was built with a different compiler or settings !"},
        FailedLoad{
            "twTestRevision30",
            {"Dll twTestRevision30.dll  Revision 30", kOurVersionLines[0], "Loader Revision 34",
             "Loader sub revision: 118005794"},
            L"The twTestRevision30.dll (Vornal) was built with a different revision! The dll revision is "
            L"0030 the Application revision is 0034"},
        FailedLoad{"twTestNoCreate",
                   {"Dll twTestNoCreate.dll  Revision 34", kOurVersionLines[0]},
                   L"Can't load create procedure in  twTestNoCreate.dll!"},
        FailedLoad{"twTestNoFree",
                   {"Dll twTestNoFree.dll  Revision 34", kOurVersionLines[0]},
                   L"Can't load free procedures in  twTestNoFree.dll!"},
        FailedLoad{"twTestNullCreate",
                   {"Dll twTestNullCreate.dll  Revision 34", kOurVersionLines[0]},
                   L"Create returned an emty object, twTestNullCreate.dll my be corrupt !"},
        FailedLoad{"twTestThrowingCreate",
                   {"Dll twTestThrowingCreate.dll  Revision 34", kOurVersionLines[0],
                    "EXCEPTION: The module could not start.:\n No licence."},
                   L"The module could not start.",
                   77},
        FailedLoad{"twTestThrowingVersion",
                   {"EXCEPTION: GetVornalVersion of twTestThrowingVersion.dll failed: version unreadable"},
                   L"GetVornalVersion of twTestThrowingVersion.dll failed: version unreadable"},
        FailedLoad{"twTestUnknownThrow",
                   {"Dll twTestUnknownThrow.dll  Revision 34", kOurVersionLines[0],
                    "EXCEPTION: CreateVornal of twTestUnknownThrow.dll failed with an unknown exception."},
                   L"CreateVornal of twTestUnknownThrow.dll failed with an unknown exception."}),
    [](const ::testing::TestParamInfo<FailedLoad>& info) { return std::string(info.param.module); });

// The module's exception class does not survive, but its chained cause, code 5 with its message,
// must remain as the one previous error.
TEST(LibraryLoader, ExceptionOfTheModuleKeepsItsEarlierErrors) {
    twVornalLibraryLoader loader;
    try {
        loader.Load(L"twTestThrowingCreate.dll");
        FAIL();
    } catch (const misc::twException& e) {
        ASSERT_EQ(e.GetPreviousErrors().size(), 1u);
        EXPECT_EQ(e.GetPreviousErrors()[0].first, 5);
        EXPECT_EQ(misc::ToUtf8(e.GetPreviousErrors()[0].second), "No licence.");
    }
}

// A module that does not exist fails at the system load, and the trace's last line carries the
// system's reason, which names the lib...so path.
TEST(LibraryLoader, MissingModuleTracesTheSystemsReason) {
    misc::twTraceCapture capture;
    twVornalLibraryLoader loader;
    try {
        loader.Load(L"twTestMissing.dll");
        FAIL();
    } catch (const misc::twException& e) {
        EXPECT_EQ(misc::ToUtf8(e.GetErrorMessage()),
                  "The twTestMissing.dll load failed, LoadLibrary returned 0 !");
    }
    const auto messages = LoaderMessages(capture);
    // Four lines: creation, load start, failure and system reason; no destructor line yet, since
    // the loader is still in scope.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[1], "Initialize load twTestMissing.dll");
    EXPECT_EQ(messages[2], "LoadLibrary returned 0 load failed!");
    EXPECT_THAT(messages[3], HasSubstr("libtwTestMissing.so"));
}

TEST(LibraryLoader, LongModuleNameIsNeverCut) {
    // The message must hold the whole name, all 604 characters.
    const std::wstring name = std::wstring(600, L'x') + L".dll";
    twVornalLibraryLoader loader;
    try {
        loader.Load(name);
        FAIL();
    } catch (const misc::twException& e) {
        EXPECT_EQ(e.GetErrorMessage(), L"The " + name + L" load failed, LoadLibrary returned 0 !");
    }
}

// twTestNoVersion exports no GetVornalVersion, yet it loads, and its manager's one overridden
// operation throws twcadcamException.
TEST(LibraryLoader, ModuleWithoutVersionLoadsAndIsFreedOnce) {
    misc::twTraceCapture capture;
    {
        twVornalLibraryLoader loader;
        EXPECT_TRUE(loader.Load(L"twTestNoVersion.dll"));
        ASSERT_NE(loader.GetManager(), nullptr);
        // A derived exception of a shared library crosses the module's boundary as its own type.
        EXPECT_THROW(loader.GetManager()->GetMemoryUsage(), twcadcamException);
    }
    // Three lines only: no revision or configuration line is traced for a module without a
    // version.
    EXPECT_THAT(LoaderMessages(capture),
                ElementsAreArray({"twVornalLibraryLoader created", "Initialize load twTestNoVersion.dll",
                                  "~twVornalLibraryLoader()"}));
    // Pinned: still mapped after the loader let go, so the count can be read.
    void* module = ::dlopen(ModulePath("twTestNoVersion").c_str(), RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD only finds a module already mapped, so a non-null handle shows the loader left
    // it loaded; dlclose drops just this extra reference.
    ASSERT_NE(module, nullptr);
    const auto freeCount = reinterpret_cast<int (*)()>(::dlsym(module, "twTestFreeCount"));
    ASSERT_NE(freeCount, nullptr);
    // FreeVornal ran exactly once, when the loader was destroyed.
    EXPECT_EQ(freeCount(), 1);
    ::dlclose(module);
}

TEST(LibraryLoader, RealModuleHasOurVersionAndNamesFailingOperations) {
    misc::twTraceCapture capture;
    {
        twVornalLibraryLoader loader;
        ASSERT_TRUE(loader.Load(L"twVornal.dll"));
        Vornal::twVornalInterface* vornal = loader.GetManager();
        ASSERT_NE(vornal, nullptr);
        try {
            // Process 99 is unknown to the library, so the call must throw, and the error must
            // name the operation.
            vornal->GetProcessName(Vornal::vnProcessID(99));
            ADD_FAILURE() << "an unknown process had a name";
        } catch (const misc::twException& e) {
            EXPECT_THAT(misc::ToUtf8(e.GetErrorMessage()), HasSubstr("GetProcessName"));
        }
    }
    const auto messages = LoaderMessages(capture);
    // Messages 2 and 3 must show the real module at our revision and with our configuration line.
    ASSERT_GE(messages.size(), 4u);
    EXPECT_EQ(messages[2], "Dll twVornal.dll  Revision 34");
    EXPECT_EQ(messages[3], kOurVersionLines[0]);
    // Checked after the loader's scope: the real module stays mapped.
    EXPECT_TRUE(platform::IsModuleLoaded(ModulePath("twVornal")));
}

TEST(LibraryLoader, RealModuleExportsTheVersionWord) {
    std::string reason;
    // Bypasses the loader to read the exported version word itself; it must equal this exact
    // constant, and both entry points must be exported.
    platform::twModule module = platform::twModule::Load("twVornal.dll", reason);
    ASSERT_TRUE(module.IsLoaded()) << reason;
    const auto version =
        reinterpret_cast<Vornal::GetVornalVersionFunction>(module.FindSymbol("GetVornalVersion"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version(), 0x708A022u);
    EXPECT_NE(module.FindSymbol("CreateVornal"), nullptr);
    EXPECT_NE(module.FindSymbol("FreeVornal"), nullptr);
}

} // namespace
