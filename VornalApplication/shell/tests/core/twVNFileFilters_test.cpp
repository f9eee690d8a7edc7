/*
 * Checks two file-dialog helpers with table-driven cases. ToolkitFileFilter turns a list of
 * description and pattern pairs, separated by '|', into the toolkit's filter string, matching each
 * letter of an extension in either case. WithDefaultExtension adds a default extension to a path
 * unless its name already has one that the optional filter accepts. Each row's name field becomes
 * the test's suffix through the naming lambda.
 */
#include "twVNFileFilters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FilterCase {
    const char* name;
    std::string filter;
    std::string toolkit;
};

class FileFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FileFilter, BecomesTheToolkitsCaseBlindForm) {
    EXPECT_EQ(ToolkitFileFilter(GetParam().filter), GetParam().toolkit);
}

// Worked cases: "*.*" becomes "*" and the closing "||" goes. The '2' of "*.ip2" has no case and
// stays bare. A description without a pattern gets "|*", empty patterns between ';' are dropped,
// and an empty filter gives "All Files|*".
INSTANTIATE_TEST_SUITE_P(
    Filters, FileFilter,
    ::testing::Values(
        FilterCase{
            "Document",
            "VornalApplication Files (*.vnap/*.ipwm/*.nc)|*.vnap;*.ipwm;*.nc|All Files (*.*)|*.*||",
            "VornalApplication Files (*.vnap/*.ipwm/*.nc)|*.[vV][nN][aA][pP];*.[iI][pP][wW][mM];*.[nN][cC]|"
            "All Files (*.*)|*"},
        FilterCase{"DigitsStay", "Recordings (*.ipb)|*.ip2", "Recordings (*.ipb)|*.[iI][pP]2"},
        FilterCase{"DescriptionWithoutPattern", "Anything", "Anything|*"},
        FilterCase{"EmptyPatternsDropped", "Meshes|*.stl;;", "Meshes|*.[sS][tT][lL]"},
        FilterCase{"NothingAtAll", "", "All Files|*"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ExtensionCase {
    const char* name;
    std::string path;
    std::string extension;
    std::string result;
    // Left empty, no file type is listed, and only whether the name has an extension counts.
    std::string filter = {};
};

class DefaultExtension : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(DefaultExtension, IsAddedToANameWithoutOrOneNoFileTypeAccepts) {
    EXPECT_EQ(WithDefaultExtension(GetParam().path, GetParam().extension, GetParam().filter),
              GetParam().result);
}

constexpr char SimulationTypes[] = "Simulation (*.vnap)|*.vnap|Simulation (*.ipwm)|*.ipwm||";

// Only the last path part is searched for a dot, and only its last extension counts.
// "/d/part.vnap.nc" gets ".vnap" added because ".nc" is not listed, while "PART.VNAP" matches its
// type despite the capitals. A default of "*.*" or an empty default adds nothing, and neither does
// a path ending in '/'. An "All Files" entry accepts any name.
INSTANTIATE_TEST_SUITE_P(
    Names, DefaultExtension,
    ::testing::Values(
        ExtensionCase{"Added", "/d/part", "vnap", "/d/part.vnap"},
        ExtensionCase{"WithDot", "/d/part", ".vnap", "/d/part.vnap"},
        ExtensionCase{"HasOne", "/d/part.ipwm", "vnap", "/d/part.ipwm"},
        ExtensionCase{"DotInFolderOnly", "/d.x/part", "stl", "/d.x/part.stl"},
        ExtensionCase{"Wildcard", "/d/part", "*.*", "/d/part"},
        ExtensionCase{"NoDefault", "/d/part", "", "/d/part"},
        ExtensionCase{"FolderOnly", "/d/", "vnap", "/d/"},
        ExtensionCase{"OfAnotherType", "/d/milling_cube.nc", "vnap", "/d/milling_cube.nc.vnap",
                      SimulationTypes},
        ExtensionCase{"OfTheOtherListedType", "/d/part.ipwm", "vnap", "/d/part.ipwm", SimulationTypes},
        ExtensionCase{"ListedTypeInCapitals", "/d/PART.VNAP", "vnap", "/d/PART.VNAP", SimulationTypes},
        ExtensionCase{"ListedTypeNotLast", "/d/part.vnap.nc", "vnap", "/d/part.vnap.nc.vnap",
                      SimulationTypes},
        ExtensionCase{"AnyFileAccepted", "/d/calls.log", "ipb", "/d/calls.log",
                      "Records (*.ipb)|*.ipb|All Files (*.*)|*.*|"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
