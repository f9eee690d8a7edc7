/*
 * Compares the settings a unit of the program was built with against the settings this library
 * unit was built with, and reports every difference. BuildReport turns the differences into a text
 * report, and Check decides what to do with it: return, ask the user, or throw. ShowMessage is the
 * only place that talks to the user. Its process-wide ErrorShown flag lets a checker with
 * showOnce_ set ask at most once, even across many including units.
 */
#include "misc/twCompatibilityChecker.h"

#include <atomic>
#include <stdexcept>

namespace misc {

namespace {

// Whether an error message was shown in this process.
std::atomic<bool>& ErrorShown() {
    // A function-local static, so the flag is set up on first use. This matters because the
    // start-up checks of including units run before main, in no fixed order.
    static std::atomic<bool> shown{false};
    return shown;
}

// Gives one report paragraph, for example "Size of string Mismatch!\nYour setting: 32, ..."
// followed by a blank line.
std::string Paragraph(const char* title, std::int32_t yours, std::int32_t library) {
    return std::string(title) + " Mismatch!\nYour setting: " + std::to_string(yours) +
           ", Tarnwick compiled value: " + std::to_string(library) + "\n\n";
}

const char* Configuration(std::int32_t debugBuild) {
    return debugBuild != 0 ? "DEBUG" : "RELEASE";
}

} // namespace

std::int32_t GetLibraryRevision() {
    return twLibraryRevision;
}

// twThisUnitBuildSettings has internal linkage, so this copy holds the values of the library's own
// unit, not those of the caller.
twCompatibilityChecker::twCompatibilityChecker() : library_(twThisUnitBuildSettings) {
    library_.libraryRevision = GetLibraryRevision();
}

std::string twCompatibilityChecker::GetCompilerName(std::int32_t version) {
    switch (version) {
    case 1200:
        return "Visual Studio 6.0";
    case 1300:
        return "Visual Studio 7.0";
    case 1310:
        return "Visual Studio 7.1";
    case 1400:
        return "Visual Studio 8.0 (VS 2005)";
    case 1500:
        return "Visual Studio 9.0 (VS 2008)";
    case 1600:
        return "Visual Studio 10.0 (VS 2010)";
    case 1700:
        return "Visual Studio 11.0 (VS 2012)";
    case 1800:
        return "Visual Studio 12.0 (VS 2013)";
    case 1900:
        return "Visual Studio 14.0 (VS 2015)";
    default:
        break;
    }
    // Decodes the GCC/Clang encoding. For example, 1110203 gives vendor 1, rest 110203, and the
    // number "11.2.3", so the result is "GCC 11.2.3". Any value that matches no listed case and no
    // known vendor, including 0, returns "Unknown Version".
    const std::int32_t vendor = version / 1000000;
    const std::int32_t rest = version % 1000000;
    const std::string number = std::to_string(rest / 10000) + "." + std::to_string(rest / 100 % 100) + "." +
                               std::to_string(rest % 100);
    if (vendor == twCompilerGcc)
        return "GCC " + number;
    if (vendor == twCompilerClang)
        return "Clang " + number;
    return "Unknown Version";
}

std::string twCompatibilityChecker::BuildReport(const twBuildSettings& unit) const {
    const twBuildSettings& lib = library_;
    // libraryRevision is left out here on purpose. A revision mismatch alone gives an empty
    // report, and it only appears as a paragraph when something else differs.
    const bool matches =
        unit.iteratorDebugLevel == lib.iteratorDebugLevel && unit.secureScl == lib.secureScl &&
        unit.debugBuild == lib.debugBuild && unit.compilerVersion == lib.compilerVersion &&
        unit.iteratorDebugging == lib.iteratorDebugging && unit.sizeOfString == lib.sizeOfString &&
        unit.sizeOfVector == lib.sizeOfVector && unit.sizeOfVectorIterator == lib.sizeOfVectorIterator;
    if (matches)
        return {};

    std::string report;
    if (unit.compilerVersion != lib.compilerVersion)
        report += "Compiler Version Mismatch!\nYour compiler: " + GetCompilerName(unit.compilerVersion) +
                  ", Tarnwick compiled with: " + GetCompilerName(lib.compilerVersion) + "\n\n";
    if (unit.debugBuild != lib.debugBuild)
        report += std::string("DEBUG / RELEASE Mismatch!\nYour configuration is: ") +
                  Configuration(unit.debugBuild) +
                  ", Tarnwick compiled as: " + Configuration(lib.debugBuild) + "\n\n";
    // Each of these settings is reported the same way. Compiler and configuration have their own
    // paragraphs above because they print names rather than numbers.
    const struct {
        const char* title;
        std::int32_t yours;
        std::int32_t library;
    } settings[] = {
        {"_GLIBCXX_DEBUG", unit.iteratorDebugLevel, lib.iteratorDebugLevel},
        {"_GLIBCXX_USE_CXX11_ABI", unit.secureScl, lib.secureScl},
        {"_GLIBCXX_DEBUG_PEDANTIC", unit.iteratorDebugging, lib.iteratorDebugging},
        {"Size of string", unit.sizeOfString, lib.sizeOfString},
        {"Size of vector<double>", unit.sizeOfVector, lib.sizeOfVector},
        {"Size of vector<double>::iterator", unit.sizeOfVectorIterator, lib.sizeOfVectorIterator},
    };
    for (const auto& s : settings)
        if (s.yours != s.library)
            report += Paragraph(s.title, s.yours, s.library);
    if (unit.libraryRevision != lib.libraryRevision)
        report += "Revision of Tarnwick-Library Mismatch! (Not critical)\nExpected: " +
                  std::to_string(unit.libraryRevision) +
                  ", Tarnwick compiled with: " + std::to_string(lib.libraryRevision) + "\n\n";
    // This closing advice is added to every non-empty report.
    report += "Make sure you are not mixing debug and release DLLs or Assemblies.\n"
              "Please contact Tarnwick Support if you need advice on how to resolve the incompatibilities, "
              "thank you!";
    return report;
}

void twCompatibilityChecker::Check(bool showMessage, const twBuildSettings& unit) {
    const std::string report = BuildReport(unit);
    if (report.empty())
        return;
    // The check short-circuits: without showMessage nothing is shown. Only Cancel throws, and OK
    // lets the program run with the mismatch.
    if (!showMessage || ShowMessage(report, true) == platform::Answer::Cancel)
        throw std::runtime_error(report);
}

platform::Answer twCompatibilityChecker::ShowMessage(const std::string& text, bool isError) {
    const auto messages = platform::GetUserMessages();
    if (!isError) {
        messages->Show("Compilation Settings", text, platform::MessageIcon::Information);
        return platform::Answer::Ok;
    }
    // exchange always marks the flag, even when showOnce_ is false. A checker without showOnce_
    // still asks every time, but a later show-once checker will then stay silent.
    if (ErrorShown().exchange(true) && showOnce_)
        return platform::Answer::Ok;
    return messages->AskOkCancel("Incompatible Tarnwick-Version!",
                                 text + "\n\nPress OK to ignore the error or Cancel to quit!",
                                 platform::MessageIcon::Error, platform::Answer::Ok);
}

void twCompatibilityChecker::ResetErrorShown() {
    ErrorShown().store(false);
}

} // namespace misc
