// The toolkit reports on standard error what it was asked to do wrong: widgets laid out at a
// negative size, paints of invalid rectangles. A user's session must not show one.

#include "ShellFixture.h"

#include "twVNCommands.h"
#include "twVNPropertyGrid.h"
#include "twVNSimulationPropertiesBar.h"

#include "document/SettingsKeys.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// Standard error of the whole process into a file while it lives.
class StandardErrorCapture {
public:
    explicit StandardErrorCapture(std::filesystem::path file) : m_file(std::move(file)) {
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        if (std::FILE* out = std::fopen(m_file.c_str(), "w")) {
            dup2(fileno(out), STDERR_FILENO);
            std::fclose(out);
        }
    }
    ~StandardErrorCapture() { Stop(); }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // Restores standard error and returns what was written meanwhile.
    std::string Stop() {
        if (m_saved >= 0) {
            std::fflush(stderr);
            dup2(m_saved, STDERR_FILENO);
            close(m_saved);
            m_saved = -1;
        }
        std::ostringstream text;
        text << std::ifstream(m_file).rdbuf();
        return text.str();
    }

private:
    std::filesystem::path m_file;
    int m_saved = -1;
};

class ToolkitWarningsTest : public ShellFixture {};

TEST_F(ToolkitWarningsTest, StartOpenPlayEditAndCloseWriteNoToolkitWarning) {
    StandardErrorCapture capture(folder.Path() / "stderr.txt");
    ASSERT_TRUE(Start(wxString(), misc::twstring(L"twVornal.dll")));
    ASSERT_TRUE(OpenExample("milling_cube.nc"));
    Frame().SendCommand(Command::SimulationPlay);
    Pump();

    // A value edited in the grid as the user does, which rebuilds the stock.
    twVNSimulationPropertiesBar& bar = *Frame().GetSimulationPropertiesBar();
    const twGridItem* accuracy = bar.GetModel().Grid().FindProperty(SettingsKeys::Accuracy.data());
    ASSERT_NE(accuracy, nullptr);
    wxPGProperty* property = bar.GetGrid().PropertyOf(accuracy);
    ASSERT_NE(property, nullptr);
    EXPECT_TRUE(bar.GetGrid().GetGrid()->ChangePropertyValue(property, wxVariant(2L)));
    Pump();
    Stop();

    const std::string written = capture.Stop();
    for (const char* warning :
         {"Gtk-CRITICAL", "Gtk-WARNING", "Gdk-CRITICAL", "Gdk-WARNING", "GLib-GObject-CRITICAL", "pixman"})
        EXPECT_THAT(written, ::testing::Not(::testing::HasSubstr(warning))) << written;
}

} // namespace
