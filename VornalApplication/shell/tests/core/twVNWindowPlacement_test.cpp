#include "twVNWindowPlacement.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// A display of 1920 x 1080 with a panel of 40 at its top, and a second one of 1280 x 1024 to its
// right; the frame adds 2 x 50 around the inside.
const std::vector<wxRect> Displays{wxRect(0, 40, 1920, 1040), wxRect(1920, 0, 1280, 1024)};
const wxSize Frame(2, 50);

struct PlacementCase {
    const char* name;
    std::optional<wxPoint> position;
    wxSize size;
    wxRect expected;
};

class WindowPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(WindowPlacement, TakesWhatIsUsableAndOtherwiseTheDefaultCentred) {
    EXPECT_EQ(twVNWindowPlacement::Place(GetParam().position, GetParam().size, Frame, Displays),
              GetParam().expected);
}

// The default: 1280 x 936 with the frame, centred in the primary work area.
const wxRect Default(320, 92, 1278, 886);

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowPlacement,
    ::testing::Values(
        PlacementCase{"AsStored", wxPoint(100, 80), wxSize(900, 700), wxRect(100, 80, 900, 700)},
        PlacementCase{"OnTheSecondDisplay", wxPoint(2000, 10), wxSize(900, 700), wxRect(2000, 10, 900, 700)},
        PlacementCase{"NothingStored", std::nullopt, wxSize(0, 0), Default},
        PlacementCase{"TooNarrow", wxPoint(100, 80), wxSize(639, 700), Default},
        PlacementCase{"TooLow", wxPoint(100, 80), wxSize(900, 479), Default},
        PlacementCase{"TheMenuBarOnly", wxPoint(641, 540), wxSize(286, 25), Default},
        PlacementCase{"OffEveryDisplay", wxPoint(-3000, 80), wxSize(900, 700), Default},
        PlacementCase{"BelowEveryDisplay", wxPoint(100, 5000), wxSize(900, 700), Default},
        // The title would lie under the panel, or above the display.
        PlacementCase{"TitleAboveTheWorkArea", wxPoint(100, 20), wxSize(900, 700), Default},
        PlacementCase{"OnlyACornerVisible", wxPoint(1870, 1060), wxSize(900, 700), Default},
        PlacementCase{"SizeWithoutPosition", std::nullopt, wxSize(900, 700), wxRect(509, 185, 900, 700)},
        // Partly off its display: moved inside.
        PlacementCase{"PartlyOffTheRight", wxPoint(1500, 100), wxSize(900, 700), wxRect(1018, 100, 900, 700)},
        // Larger than its display: shrunk to it.
        PlacementCase{"LargerThanItsDisplay", wxPoint(0, 40), wxSize(3000, 2000), wxRect(0, 40, 1918, 990)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowPlacementDefault, IsNineTenthsOfASmallDisplay) {
    const std::vector<wxRect> small{wxRect(0, 0, 800, 600)};
    EXPECT_EQ(twVNWindowPlacement::Place(std::nullopt, wxSize(), Frame, small), wxRect(40, 30, 718, 490));
    // No display known: the default size at the origin.
    EXPECT_EQ(twVNWindowPlacement::Place(std::nullopt, wxSize(), Frame, {}).GetSize(), wxSize(1150, 814));
}

} // namespace
