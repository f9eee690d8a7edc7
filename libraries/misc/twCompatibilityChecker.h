#pragma once

#include "platform/twUserMessages.h"

#include <cstdint>
#include <string>
#include <vector>

namespace misc {

// The revision of the library's headers; the library records the one it was built with.
inline constexpr std::int32_t twLibraryRevision = 451046;
std::int32_t GetLibraryRevision();

// The settings of one build that decide the layout of the standard containers which cross the
// library boundary.
struct twBuildSettings {
    std::int32_t iteratorDebugLevel = 0; // _GLIBCXX_DEBUG: debug-mode containers
    std::int32_t secureScl = 0;          // _GLIBCXX_USE_CXX11_ABI: the string and list layout
    std::int32_t debugBuild = 0;         // 1 when NDEBUG is not defined
    std::int32_t compilerVersion = 0;    // vendor * 1000000 + major * 10000 + minor * 100 + patch
    std::int32_t iteratorDebugging = 0;  // _GLIBCXX_DEBUG_PEDANTIC
    std::int32_t sizeOfString = 0;
    std::int32_t sizeOfVector = 0;
    std::int32_t sizeOfVectorIterator = 0;
    std::int32_t libraryRevision = 0;
};

// Compiler vendors of the version number.
inline constexpr std::int32_t twCompilerGcc = 1;
inline constexpr std::int32_t twCompilerClang = 2;

// The settings of the unit that includes this header. Internal linkage: every unit has its own
// values, which is the point, and they never merge with the library's at link time.
static constexpr twBuildSettings twThisUnitBuildSettings {
#ifdef _GLIBCXX_DEBUG
    .iteratorDebugLevel = 1,
#else
    .iteratorDebugLevel = 0,
#endif
#if defined(_GLIBCXX_USE_CXX11_ABI) && _GLIBCXX_USE_CXX11_ABI
    .secureScl = 1,
#else
    .secureScl = 0,
#endif
#ifdef NDEBUG
    .debugBuild = 0,
#else
    .debugBuild = 1,
#endif
#if defined(__clang__)
    .compilerVersion =
        twCompilerClang * 1000000 + __clang_major__ * 10000 + __clang_minor__ * 100 + __clang_patchlevel__,
#elif defined(__GNUC__)
    .compilerVersion =
        twCompilerGcc * 1000000 + __GNUC__ * 10000 + __GNUC_MINOR__ * 100 + __GNUC_PATCHLEVEL__,
#else
    .compilerVersion = 0,
#endif
#ifdef _GLIBCXX_DEBUG_PEDANTIC
    .iteratorDebugging = 1,
#else
    .iteratorDebugging = 0,
#endif
    .sizeOfString = static_cast<std::int32_t>(sizeof(std::string)),
    .sizeOfVector = static_cast<std::int32_t>(sizeof(std::vector<double>)),
    .sizeOfVectorIterator = static_cast<std::int32_t>(sizeof(std::vector<double>::iterator)),
    .libraryRevision = twLibraryRevision,
};

// Guards against a program built with other settings than the library: its constructor records
// the library's own settings, Check compares them with a unit's.
class twCompatibilityChecker {
public:
    twCompatibilityChecker();
    virtual ~twCompatibilityChecker() = default;

    // Returns when the unit's settings match the library's (the revision aside). Otherwise builds
    // the report; without showMessage, or when the user cancels the error message, throws
    // std::runtime_error carrying the report; when the user presses OK, returns.
    void Check(bool showMessage, const twBuildSettings& unit = twThisUnitBuildSettings);

    // The report for a unit's settings; empty when they match.
    std::string BuildReport(const twBuildSettings& unit) const;

    static std::string GetCompilerName(std::int32_t version);

    // An information message titled "Compilation Settings", or the error question titled
    // "Incompatible Tarnwick-Version!" (OK goes on, Cancel quits). An error is asked once per
    // process for records that show once; later ones go on without asking.
    platform::Answer ShowMessage(const std::string& text, bool isError);

    const twBuildSettings& GetLibrarySettings() const { return library_; }
    void SetShowOnce(bool showOnce) { showOnce_ = showOnce; }
    bool GetShowOnce() const { return showOnce_; }

    // Forgets that an error was shown in this process; for tests.
    static void ResetErrorShown();

private:
    twBuildSettings library_;
    bool showOnce_ = false;
};

namespace detail {
namespace {
// The start-up check of the including unit: once, before main, with the unit's own settings.
struct twCompatibilityRegistration {
    twCompatibilityRegistration() {
        static bool checked = false;
        if (checked)
            return;
        checked = true;
        twCompatibilityChecker checker;
        checker.SetShowOnce(true);
        checker.Check(true, twThisUnitBuildSettings);
    }
};
const twCompatibilityRegistration twCompatibilityRegistrationOfThisUnit;
} // namespace
} // namespace detail

} // namespace misc
