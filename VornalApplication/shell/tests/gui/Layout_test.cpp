// The layout a user works in at the default window size and in a small window: the grids' names and
// the side panes' tab titles in full, the view never squeezed out by the side bars.

#include "ShellFixture.h"

#include "twVNCommands.h"
#include "twVNDockManager.h"
#include "twVNKinematicTreeBar.h"
#include "twVNNodePropertiesBar.h"
#include "twVNPropertyGrid.h"
#include "twVNSimulationPropertiesBar.h"
#include "twVNSimulationTreeBar.h"
#include "twVNTreeCtrl.h"
#include "twVNViewWindow.h"

#include <wx/aui/auibook.h>
#include <wx/dcclient.h>
#include <wx/propgrid/propgrid.h>
#include <wx/settings.h>

#include <cstdlib>

namespace {

// The width of a window that is not under its vertical scroll bar, which the desktop lays over the
// right end of the client area.
int VisibleWidth(const wxWindow& window) {
    const int scrollBar =
        window.HasScrollbar(wxVERTICAL) ? wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, &window) : 0;
    return window.GetClientSize().x - scrollBar;
}

// Where an item's value ends as the grid draws it: right of the column line, after the toolkit's gap
// before text and the picture some values have in front (a colour's swatch) with its margins.
int ValueRight(wxPropertyGrid& grid, wxDC& dc, wxPGProperty& property) {
    const int picture = grid.GetImageSize(&property, -1).x;
    const int before = wxPG_XBEFORETEXT +
                       (picture > 0 ? wxCC_CUSTOM_IMAGE_MARGIN1 + picture + wxCC_CUSTOM_IMAGE_MARGIN2 : 0);
    return grid.GetSplitterPosition() + before + dc.GetTextExtent(property.GetValueAsString()).x;
}

class LayoutTest : public ShellFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(Start(wxString(), misc::twstring(L"twVornal.dll")));
        ASSERT_TRUE(OpenExample("milling_cube.nc"));
    }

    // The width an item's name takes left of the column line, by the toolkit's own measure: margin,
    // indentation of the depth, the gap before and after.
    static int NameWidth(wxPropertyGrid& grid, wxDC& dc, const wxPGProperty& property) {
        return grid.GetMarginWidth() + static_cast<int>(property.GetDepth() - 1) * 10 +
               dc.GetTextExtent(property.GetLabel()).x + 10;
    }
    static bool NamesFit(wxPropertyGrid& grid) {
        wxClientDC dc(&grid);
        dc.SetFont(grid.GetFont());
        for (wxPropertyGridIterator it = grid.GetIterator(wxPG_ITERATE_NORMAL); !it.AtEnd(); ++it)
            if (!(*it)->IsCategory() && NameWidth(grid, dc, **it) > grid.GetSplitterPosition())
                return false;
        return true;
    }

    // Every item's name of the grid shows in full left of the column line, with room for the values
    // right of it.
    static void ExpectNamesInFull(twVNPropertyGrid& manager, const char* which) {
        SCOPED_TRACE(which);
        wxPropertyGrid& grid = *manager.GetGrid();
        // The bar may be a tab behind the other: laid out as shown, which on a busy machine takes
        // the toolkit a while.
        manager.GetParent()->Show();
        RunLoopUntil([&] { return NamesFit(grid); });
        const int line = grid.GetSplitterPosition();
        wxClientDC dc(&grid);
        dc.SetFont(grid.GetFont());
        int names = 0;
        for (wxPropertyGridIterator it = grid.GetIterator(wxPG_ITERATE_NORMAL); !it.AtEnd(); ++it) {
            const wxPGProperty* property = *it;
            if (property->IsCategory())
                continue;
            EXPECT_LE(NameWidth(grid, dc, *property), line) << property->GetLabel();
            ++names;
        }
        EXPECT_GT(names, 3);
        EXPECT_GE(grid.GetClientSize().x - line, 60);
    }

    // With every group of the grid open, each value shows whole right of the column line, or whole
    // in the tooltip the mouse finds over it.
    static void ExpectValuesWholeOrInATip(twVNPropertyGrid& manager) {
        wxPropertyGrid& grid = *manager.GetGrid();
        for (wxPropertyGridIterator it = grid.GetIterator(wxPG_ITERATE_ALL); !it.AtEnd(); ++it)
            if ((*it)->GetChildCount() > 0)
                grid.Expand(*it);
        RunLoop();
        int values = 0;
        for (wxPropertyGridIterator it = grid.GetIterator(wxPG_ITERATE_VISIBLE); !it.AtEnd(); ++it) {
            wxPGProperty& property = **it;
            if (property.IsCategory())
                continue;
            ++values;
            wxClientDC dc(&grid);
            dc.SetFont(grid.GetFont());
            if (ValueRight(grid, dc, property) <= VisibleWidth(grid))
                continue;
            grid.EnsureVisible(&property);
            RunLoop();
            wxMouseEvent motion(wxEVT_MOTION);
            motion.SetPosition(grid.CalcScrolledPosition(
                wxPoint(grid.GetSplitterPosition() + 10, property.GetY() + grid.GetRowHeight() / 2)));
            motion.SetEventObject(&grid);
            grid.ProcessWindowEvent(motion);
            EXPECT_EQ(grid.GetToolTipText(), property.GetValueAsString())
                << property.GetLabel() << " = " << property.GetValueAsString();
        }
        EXPECT_GT(values, 3);
    }
};

// Each tab of a side pane's group shows its title whole, with its icon, or its icon alone: as wide as
// the toolkit's own tabs are for the one or the other, never cut between. The tab in front keeps its
// title whenever the strip has room for it beside the others' icons; with room for every title, all
// show theirs.
void ExpectWholeTitlesOrIcons(wxAuiNotebook& group, const wxString& front) {
    SCOPED_TRACE(front.utf8_string());
    wxAuiTabCtrl* strip = nullptr;
    for (wxWindow* child : group.GetChildren())
        if (auto* tabs = dynamic_cast<wxAuiTabCtrl*>(child); tabs != nullptr && tabs->IsShown())
            strip = tabs;
    ASSERT_NE(strip, nullptr);
    wxClientDC dc(strip);
    wxAuiGenericTabArt toolkit;
    const auto width = [&](const wxString& caption, const wxBitmapBundle& icon) {
        int extent = 0;
        return toolkit.GetTabSize(dc, strip, caption, icon, true, wxAUI_BUTTON_STATE_HIDDEN, &extent).x;
    };
    const int room = strip->GetClientSize().x - toolkit.GetIndentSize();
    const wxAuiNotebookPageArray& pages = strip->GetPages();
    int titles = 0;
    int icons = 0;
    for (std::size_t i = 0; i < pages.GetCount(); ++i) {
        titles += width(pages.Item(i).caption, pages.Item(i).bitmap);
        icons += width(wxString(), pages.Item(i).bitmap);
    }
    for (std::size_t i = 0; i < pages.GetCount(); ++i) {
        const wxAuiNotebookPage& page = pages.Item(i);
        SCOPED_TRACE(page.caption.utf8_string());
        const int title = width(page.caption, page.bitmap);
        const int icon = width(wxString(), page.bitmap);
        EXPECT_TRUE(page.rect.width == title || page.rect.width == icon) << page.rect.width;
        EXPECT_LE(page.rect.GetRight(), strip->GetClientSize().x);
        if (titles <= room || (page.active && title + icons - icon <= room)) {
            EXPECT_EQ(page.rect.width, title);
        }
    }
}

TEST_F(LayoutTest, TheSidePanesTabsShowWholeTitlesOrIconsAtEveryWidth) {
    wxAuiNotebook* simulation = dynamic_cast<wxAuiNotebook*>(Frame().GetSimulationTreeBar()->GetParent());
    wxAuiNotebook* kinematic = dynamic_cast<wxAuiNotebook*>(Frame().GetKinematicTreeBar()->GetParent());
    ASSERT_NE(simulation, nullptr);
    ASSERT_NE(kinematic, nullptr);
    // A small window, the default one, a wide one.
    for (const wxSize size : {wxSize(640, 560), Frame().GetClientSize(), wxSize(1260, 900)}) {
        SCOPED_TRACE(wxString::Format("%dx%d", size.x, size.y).utf8_string());
        Frame().SetClientSize(size);
        for (wxAuiNotebook* group : {simulation, kinematic})
            for (std::size_t front = 0; front < group->GetPageCount(); ++front) {
                group->SetSelection(front);
                RunLoop();
                ExpectWholeTitlesOrIcons(*group, group->GetPageText(front));
            }
    }
}

TEST_F(LayoutTest, AtTheDefaultSizeTheGridsShowTheirNamesInFull) {
    ExpectNamesInFull(Frame().GetSimulationPropertiesBar()->GetGrid(), "Simulation properties");
    ExpectNamesInFull(Frame().GetNodePropertiesBar()->GetGrid(), "Node properties");

    // The settings of each node of a machine, as the user selects it in the kinematic tree, and their
    // values once the user has opened all of the node's groups.
    Choices({Example("machine/three-axis-mill.xml").string()});
    Frame().SendCommand(Command::UtilitiesReadMachineDefinition);
    Pump();
    wxTreeCtrl& tree = Frame().GetKinematicTreeBar()->GetTree();
    tree.ExpandAll();
    int nodes = 0;
    for (const char* node :
         {"Machine", "Bed and column", "Y", "X", "Table", "Clamped part", "Z", "Spindle head", "Spindle"}) {
        SCOPED_TRACE(node);
        tree.GetParent()->Show();
        Click(tree, Find(tree, node));
        Pump();
        ExpectNamesInFull(Frame().GetNodePropertiesBar()->GetGrid(), "Node properties");
        ExpectValuesWholeOrInATip(Frame().GetNodePropertiesBar()->GetGrid());
        ExpectNamesInFull(Frame().GetNodePropertiesBar()->GetGrid(), "Node properties, all groups open");
        ++nodes;
    }
    EXPECT_EQ(nodes, 9);
}

// What the simulation pane shows as the program opens a program: each value of the grid as it opens
// (the groups it shows expanded) and each label of the tree, whole beside the scroll bar.
TEST_F(LayoutTest, AtTheDefaultSizeTheSimulationGridsValuesAndTreesLabelsShowWhole) {
    twVNPropertyGrid& manager = Frame().GetSimulationPropertiesBar()->GetGrid();
    wxPropertyGrid& grid = *manager.GetGrid();
    manager.GetParent()->Show();
    RunLoopUntil([&] { return NamesFit(grid); });
    {
        wxClientDC dc(&grid);
        dc.SetFont(grid.GetFont());
        int values = 0;
        for (wxPropertyGridIterator it = grid.GetIterator(wxPG_ITERATE_VISIBLE); !it.AtEnd(); ++it) {
            wxPGProperty& property = **it;
            if (property.IsCategory())
                continue;
            EXPECT_LE(ValueRight(grid, dc, property), VisibleWidth(grid))
                << property.GetLabel() << " = " << property.GetValueAsString();
            ++values;
        }
        EXPECT_GT(values, 20);
    }

    twVNSimulationTreeCtrl& tree = Frame().GetSimulationTreeBar()->GetTree();
    tree.GetParent()->Show();
    RunLoop();
    std::vector<wxTreeItemId> entries{tree.GetRootItem()};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree.GetFirstChild(entries[i], cookie); child.IsOk();
             child = tree.GetNextChild(entries[i], cookie)) {
            entries.push_back(child);
            wxRect label;
            ASSERT_TRUE(tree.GetBoundingRect(child, label, true));
            EXPECT_LE(label.GetRight(), VisibleWidth(tree)) << tree.GetItemText(child);
        }
    }
    // "Simulation", the process, three synchronous positions and the two groups.
    EXPECT_EQ(entries.size(), 8u);

    // A window too narrow for names and values keeps the values' least width in sight.
    Frame().SetClientSize(800, 600);
    grid.Show();
    RunLoopUntil([&] {
        return VisibleWidth(grid) - grid.GetSplitterPosition() >= twVNPropertyGrid::MinimumValueWidth;
    });
    EXPECT_GE(VisibleWidth(grid) - grid.GetSplitterPosition(), twVNPropertyGrid::MinimumValueWidth);
}

TEST_F(LayoutTest, ASmallWindowKeepsTheViewItsShareOfTheWidthAndTheBarsComeBack) {
    twVNViewWindow& view = *Frame().GetActiveView();
    wxWindow& left = *Frame().GetDockManager().GetPane("SimulationTree").window;
    wxWindow& right = *Frame().GetDockManager().GetPane("KinematicTree").window;
    const int leftWidth = left.GetSize().x;
    const int rightWidth = right.GetSize().x;
    const wxSize normal = Frame().GetClientSize();

    Frame().SetClientSize(800, 600);
    const auto shared = [&] {
        return view.GetSize().x >= Frame().GetClientSize().x * twVNDockManager::CentreShare &&
               left.GetSize().x > 100 && right.GetSize().x > 100;
    };
    EXPECT_TRUE(PumpUntil(shared));
    EXPECT_GE(view.GetSize().x, Frame().GetClientSize().x * twVNDockManager::CentreShare);
    EXPECT_GT(left.GetSize().x, 100);
    EXPECT_GT(right.GetSize().x, 100);

    Frame().SetClientSize(normal);
    EXPECT_TRUE(PumpUntil([&] {
        return std::abs(left.GetSize().x - leftWidth) <= 2 && std::abs(right.GetSize().x - rightWidth) <= 2;
    }));
    EXPECT_NEAR(left.GetSize().x, leftWidth, 2);
    EXPECT_NEAR(right.GetSize().x, rightWidth, 2);
}

} // namespace
