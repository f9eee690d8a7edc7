// The layout a user works in at the default window size and in a small window: the grids' names in
// full, the view never squeezed out by the side bars.

#include "ShellFixture.h"

#include "twVNNodePropertiesBar.h"
#include "twVNPropertyGrid.h"
#include "twVNSimulationPropertiesBar.h"
#include "twVNViewWindow.h"

#include <wx/dcclient.h>
#include <wx/propgrid/propgrid.h>

namespace {

class LayoutTest : public ShellFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(Start(wxString(), misc::twstring(L"twVornal.dll")));
        ASSERT_TRUE(OpenExample("milling_cube.nc"));
    }

    // Every item's name of the grid shows in full left of the column line, with room for the values
    // right of it.
    static void ExpectNamesInFull(twVNPropertyGrid& manager, const char* which) {
        SCOPED_TRACE(which);
        wxPropertyGrid& grid = *manager.GetGrid();
        // The bar may be a tab behind the other: laid out as shown.
        manager.GetParent()->Show();
        Pump(5);
        const int line = grid.GetSplitterPosition();
        wxClientDC dc(&grid);
        dc.SetFont(grid.GetFont());
        int names = 0;
        for (wxPropertyGridIterator it = grid.GetIterator(wxPG_ITERATE_NORMAL); !it.AtEnd(); ++it) {
            const wxPGProperty* property = *it;
            if (property->IsCategory())
                continue;
            // The toolkit's own measure: margin, indentation of the depth, the gap before and after.
            const int need = grid.GetMarginWidth() + static_cast<int>(property->GetDepth() - 1) * 10 +
                             dc.GetTextExtent(property->GetLabel()).x + 10;
            EXPECT_LE(need, line) << property->GetLabel();
            ++names;
        }
        EXPECT_GT(names, 3);
        EXPECT_GE(grid.GetClientSize().x - line, 60);
    }
};

TEST_F(LayoutTest, AtTheDefaultSizeTheGridsShowTheirNamesInFull) {
    ExpectNamesInFull(Frame().GetSimulationPropertiesBar()->GetGrid(), "Simulation properties");
    ExpectNamesInFull(Frame().GetNodePropertiesBar()->GetGrid(), "Node properties");
}

TEST_F(LayoutTest, ASmallWindowKeepsTheViewAtLeastHalfItsWidthAndTheBarsComeBack) {
    twVNViewWindow& view = *Frame().GetActiveView();
    wxWindow& left = *Frame().GetDockManager().GetPane("SimulationTree").window;
    wxWindow& right = *Frame().GetDockManager().GetPane("KinematicTree").window;
    const int leftWidth = left.GetSize().x;
    const int rightWidth = right.GetSize().x;
    const wxSize normal = Frame().GetClientSize();

    Frame().SetClientSize(800, 600);
    Pump(10);
    EXPECT_GE(view.GetSize().x, Frame().GetClientSize().x / 2);
    EXPECT_GT(left.GetSize().x, 100);
    EXPECT_GT(right.GetSize().x, 100);

    Frame().SetClientSize(normal);
    Pump(10);
    EXPECT_NEAR(left.GetSize().x, leftWidth, 2);
    EXPECT_NEAR(right.GetSize().x, rightWidth, 2);
}

} // namespace
