#include "VornalApplicationApp.h"

#include <gtest/gtest.h>

#include <wx/log.h>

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
    wxApp::SetInstance(new TestApplication);
    return wxEntry(argc, argv);
}
