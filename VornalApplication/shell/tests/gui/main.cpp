#include "ScopedEnvironment.h"
#include "VornalApplicationApp.h"

#include <gtest/gtest.h>

#include <wx/log.h>

#include <dlfcn.h>
#include <filesystem>

wxAssertHandler_t ProgramAssertHandler = nullptr;

namespace {

// A failed assertion of the toolkit fails the running test instead of opening a modal box that
// nobody would answer.
void FailTest(const wxString& file, int line, const wxString& function, const wxString& condition,
              const wxString& message) {
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "toolkit assertion in " << function << ": " << condition << " " << message;
}

// The application object of the tests: it starts nothing itself; every test starts and ends the
// program's windows, inside the running event loop as the program does.
class TestApplication : public CVornalApplicationApp {
public:
    bool OnInit() override {
        ProgramAssertHandler = wxSetAssertHandler(FailTest);
        // Errors the toolkit logs go to standard error, not into boxes.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        SetExitOnFrameDelete(false);
        CallAfter([this] {
            m_result = RUN_ALL_TESTS();
            ExitMainLoop();
        });
        return true;
    }
    int OnRun() override {
        wxApp::OnRun();
        return m_result;
    }

private:
    int m_result = 1;
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The toolkit's library fixes the user's folders at their first use and keeps them: were that in
    // a case, they would be one case's temporary ones, gone when the toolkit later writes there (its
    // list of recently used files, say) and warns. So they are fixed now, at folders that last as
    // long as the process; each case's own folders serve the program's settings and files.
    const TemporaryFolder toolkitHome;
    const auto folder = [&](const char* name) {
        std::filesystem::create_directories(toolkitHome.Path() / name);
        return (toolkitHome.Path() / name).string();
    };
    const ScopedEnvironment config("XDG_CONFIG_HOME", folder("config"));
    const ScopedEnvironment data("XDG_DATA_HOME", folder("data"));
    const ScopedEnvironment cache("XDG_CACHE_HOME", folder("cache"));
    // The file dialogs store their own settings: in memory, not in the user's settings database,
    // which needs a session bus the virtual screen does not have.
    const ScopedEnvironment settings("GSETTINGS_BACKEND", "memory");
    using FolderOfUser = const char* (*)();
    for (const char* function : {"g_get_user_config_dir", "g_get_user_data_dir", "g_get_user_cache_dir"})
        if (const auto fix = reinterpret_cast<FolderOfUser>(dlsym(RTLD_DEFAULT, function)))
            fix();
    wxApp::SetInstance(new TestApplication);
    return wxEntry(argc, argv);
}
