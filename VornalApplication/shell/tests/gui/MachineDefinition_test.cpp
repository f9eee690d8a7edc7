// Utilities > Read machine definition as the user sees its result: the stock drawn at once and the
// whole machine in the view.

#include "ScreenCapture.h"
#include "ShellFixture.h"

#include "twVNCommands.h"
#include "twVNViewWindow.h"

namespace {

class MachineDefinitionTest : public ShellFixture {
protected:
    void SetUp() override { ASSERT_TRUE(Start(wxString(), misc::twstring(L"twVornal.dll"))); }
};

TEST_F(MachineDefinitionTest, TheStockShowsAtOnceAndTheWholeMachineIsInView) {
    // The background, from a corner of the empty view.
    const wxImage empty = DrawnView();
    ASSERT_TRUE(empty.IsOk());
    const wxColour background(empty.GetRed(1, 1), empty.GetGreen(1, 1), empty.GetBlue(1, 1));

    Choices({Example("machine/three-axis-mill.xml").string()});
    Frame().SendCommand(Command::UtilitiesReadMachineDefinition);
    Pump();
    ASSERT_TRUE(StatusText().StartsWith("Machine definition ")) << StatusText();
    const wxImage loaded = DrawnView();

    // Nothing of the machine reaches the view's edges.
    int cut = 0;
    const auto check = [&](int x, int y) {
        cut += wxColour(loaded.GetRed(x, y), loaded.GetGreen(x, y), loaded.GetBlue(x, y)) != background;
    };
    for (int x = 0; x < loaded.GetWidth(); ++x) {
        check(x, 0);
        check(x, loaded.GetHeight() - 1);
    }
    for (int y = 0; y < loaded.GetHeight(); ++y) {
        check(0, y);
        check(loaded.GetWidth() - 1, y);
    }
    EXPECT_EQ(cut, 0);

    // Reset draws what the library holds: nothing was missing before it.
    Frame().SendCommand(Command::SimulationReset);
    Pump();
    const wxImage reset = DrawnView();
    ASSERT_EQ(reset.GetSize(), loaded.GetSize());
    int differing = 0;
    for (int y = 0; y < reset.GetHeight(); ++y)
        for (int x = 0; x < reset.GetWidth(); ++x)
            differing += reset.GetRed(x, y) != loaded.GetRed(x, y) ||
                         reset.GetGreen(x, y) != loaded.GetGreen(x, y) ||
                         reset.GetBlue(x, y) != loaded.GetBlue(x, y);
    EXPECT_EQ(differing, 0);
}

} // namespace
