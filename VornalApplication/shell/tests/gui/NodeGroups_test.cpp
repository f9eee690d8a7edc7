// The node grid as the user arranges it: the groups opened and closed stay so when the grid is
// built anew, as every time change does.

#include "ShellFixture.h"

#include "twVNCommands.h"
#include "twVNNodePropertiesBar.h"
#include "twVNPropertyGrid.h"

#include "twVornalInterface/vnKinematicNode.h"

#include <wx/propgrid/propgrid.h>

#include <map>
#include <string>

namespace {

// Gives the test helpers that find groups of the node grid by label, read whether they are open,
// and open or close them with mouse events sent to the grid's canvas, so that the grid's own
// double-click handling does the work.
class NodeGroupsTest : public ShellFixture {
protected:
    static twVNPropertyGrid& Grid() { return Frame().GetNodePropertiesBar()->GetGrid(); }

    // The group of the grid with that label.
    static wxPGProperty* Group(const wxString& label) {
        // The iterator visits only categories, so a plain property with the same label is never
        // returned; the first match wins, and the result is null when no group has the label.
        for (wxPropertyGridIterator it = Grid().GetGrid()->GetIterator(wxPG_ITERATE_CATEGORIES); !it.AtEnd();
             ++it)
            if ((*it)->GetLabel() == label)
                return *it;
        return nullptr;
    }
    // Whether each group with a label of the list is open.
    static std::map<std::string, bool> Expansion(std::initializer_list<const char*> labels) {
        // A label with no group is left out of the map, so the map's size tells how many of the
        // asked groups the grid holds.
        std::map<std::string, bool> expansion;
        for (const char* label : labels)
            if (const wxPGProperty* group = Group(label))
                expansion[label] = group->IsExpanded();
        return expansion;
    }
    // A double click of the left button on the group's title, as the mouse sends it.
    static void DoubleClick(wxPGProperty* group) {
        // A failed ASSERT here leaves only this helper, not the test; the test goes on with the
        // grid unchanged.
        ASSERT_NE(group, nullptr);
        wxPropertyGrid& canvas = *Grid().GetGrid();
        // The group is scrolled into sight first; CalcScrolledPosition then turns the rectangle's
        // grid position into the canvas position a mouse event carries.
        canvas.EnsureVisible(group);
        const wxRect rect = canvas.GetPropertyRect(group, group);
        const wxPoint at =
            canvas.CalcScrolledPosition(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
        // Motion, down, up, double click and a last up follow one another as a real double click
        // does; the double-click event is what toggles the group.
        for (const wxEventType type :
             {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_LEFT_UP}) {
            wxMouseEvent event(type);
            event.SetPosition(at);
            event.SetEventObject(&canvas);
            // The button counts as held only for the press and the double click; motion and the
            // releases carry it up.
            event.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK;
            canvas.ProcessWindowEvent(event);
        }
    }
};

} // namespace

TEST_F(NodeGroupsTest, GroupsStayAsTheUserLeftThemWhenTheTimeChanges) {
    ASSERT_TRUE(Start(wxString(), misc::twstring(L"twVornal.dll")));
    ASSERT_TRUE(OpenExample("milling_cube.nc"));
    auto* stock = new Vornal::vnKinematicProcessNode();
    stock->process = Vornal::vnProcessID(0);
    SimulationIndex index = Doc().GetCurrentIndex();
    index.node = Doc().GetManager()->AddKinematicNode(misc::twAutoPointer<Vornal::vnKinematicNode>(stock));
    Doc().SetCurrentIndex(index);
    Frame().UpdateUI(index);
    // The grid is read only after it has been built for the new current node; before that, Group
    // finds nothing.
    ASSERT_TRUE(PumpUntil([] { return Grid().IsCurrent(); }));
    const auto labels = {"Node Properties", "Workpiece Collision", "Safety distances.", "Workpiece Origin"};
    const std::map<std::string, bool> built = Expansion(labels);
    ASSERT_EQ(built.size(), 4u);
    // The two groups start in opposite states, so one double click on each moves them both away
    // from how the grid builds them.
    ASSERT_FALSE(built.at("Safety distances."));
    ASSERT_TRUE(built.at("Workpiece Origin"));

    DoubleClick(Group("Safety distances."));
    DoubleClick(Group("Workpiece Origin"));
    const std::map<std::string, bool> left = Expansion(labels);
    ASSERT_TRUE(left.at("Safety distances."));
    ASSERT_FALSE(left.at("Workpiece Origin"));

    for (const int command : {Command::SimulationSetToEnd, Command::SimulationSetToBegin}) {
        SCOPED_TRACE(command);
        // Taken before the command, so the wait below ends only on a build that comes after it,
        // not on the grid already shown.
        const std::uint64_t before = Frame().GetNodePropertiesBar()->GetModel().Grid().GetGeneration();
        Frame().SendCommand(command);
        ASSERT_TRUE(PumpUntil([&] {
            return Frame().GetNodePropertiesBar()->GetModel().Grid().GetGeneration() != before &&
                   Grid().IsCurrent();
        })) << "the grid is built anew";
        // Every group must match the states the user left, not the states the grid was first built
        // with.
        EXPECT_EQ(Expansion(labels), left);
    }
}
