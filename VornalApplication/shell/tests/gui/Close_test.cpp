#include "ShellFixture.h"
#include "Waits.h"

#include "twVNCommands.h"
#include "twVNWxUserMessages.h"

#include <wx/event.h>
#include <wx/modalhook.h>

using platform::Answer;

namespace {

constexpr char RunningQuestion[] = "The simulation is currently running, close application anyway?";

// The user's close button, as the window system delivers it: a close event in the queue, handled
// by whichever message loop runs next.
void QueueClose() {
    CMainFrame& frame = *wxGetApp().GetMainFrame();
    auto* close = new wxCloseEvent(wxEVT_CLOSE_WINDOW, frame.GetId());
    close->SetEventObject(&frame);
    close->SetCanVeto(true);
    wxQueueEvent(&frame, close);
}

class CloseTest : public ShellFixture {
protected:
    // The close arrives while the library raises its event with that number (from 1).
    void CloseAtEvent(int number) {
        library.beforeEvent = [this, number](const Vornal::vnSimulationEvent&) {
            if (++events == number)
                QueueClose();
        };
    }
    bool FrameGone() {
        return PumpUntil([] { return wxGetApp().GetMainFrame() == nullptr; });
    }
    std::size_t Questions() const {
        std::size_t count = 0;
        for (const std::string& text : Shown())
            count += text == RunningQuestion;
        return count;
    }

    int events = 0;
};

TEST_F(CloseTest, IdleClosesWithoutAQuestion) {
    ASSERT_TRUE(Start());
    QueueClose();
    EXPECT_TRUE(FrameGone());
    EXPECT_TRUE(Shown().empty());
}

TEST_F(CloseTest, NoDuringPlayKeepsTheSimulationRunning) {
    Answers({Answer::No});
    ASSERT_TRUE(Start());
    CloseAtEvent(2);
    Frame().SendCommand(Command::SimulationPlay);
    EXPECT_EQ(Questions(), 1u);
    EXPECT_FLOAT_EQ(library.time, 40.0f);
    EXPECT_EQ(library.eventsRaised.size(), 8u);
    Pump();
    ASSERT_NE(App().GetMainFrame(), nullptr);
    EXPECT_TRUE(Frame().IsShown());
}

TEST_F(CloseTest, YesDuringPlayStopsAtTheNextEventAndClosesAfterTheCallReturned) {
    Answers({Answer::Yes});
    ASSERT_TRUE(Start());
    CloseAtEvent(2);
    bool closedInsideTheCall = false;
    Frame().Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        event.Skip();
        closedInsideTheCall = Doc().HasRunningCall();
    });
    Frame().SendCommand(Command::SimulationPlay);
    // The run ended at the event after the question; the window is going, not gone under the call.
    EXPECT_LT(library.eventsRaised.size(), 8u);
    EXPECT_LT(library.time, 40.0f);
    EXPECT_EQ(GetMainActiveFrame(), nullptr);
    EXPECT_TRUE(FrameGone());
    EXPECT_FALSE(closedInsideTheCall);
    EXPECT_EQ(Questions(), 1u);
}

TEST_F(CloseTest, OkInAnExceptionReportDuringPlayClosesWithoutTheRunningQuestion) {
    Answers({Answer::Ok});
    ASSERT_TRUE(Start());
    library.beforeEvent = [this](const Vornal::vnSimulationEvent&) {
        if (++events == 3)
            throw misc::twException(1, L"the library broke");
    };
    Frame().SendCommand(Command::SimulationPlay);
    EXPECT_TRUE(FrameGone());
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0], "Exception in Vornal:\n\nthe library broke\n\nQuit application?");
    EXPECT_EQ(Questions(), 0u);
}

// Asks the program to end (as a signal does) while a command waits for the user in its file dialog.
class EndRequestingChooser : public platform::FileChooser {
public:
    explicit EndRequestingChooser(std::string path) : m_path(std::move(path)) {}
    std::optional<std::string> Choose(const platform::FileRequest&) override {
        wxGetApp().RequestEnd();
        // The window system's events go on meanwhile, idle work included.
        for (int i = 0; i < 5; ++i)
            wxTheApp->Yield();
        return m_path;
    }

private:
    std::string m_path;
};

// Asks the program to end once the toolkit's message box has shown, with nobody to answer.
class EndRequestingHook : public wxModalDialogHook {
public:
    EndRequestingHook() { Register(); }
    ~EndRequestingHook() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override {
        if (!m_entered) {
            m_entered = true;
            m_whenShown.Start(*dialog, [] { wxGetApp().RequestEnd(); });
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { m_whenShown.Stop(); }

private:
    bool m_entered = false;
    WhenShown m_whenShown;
};

// A request to end from outside (a signal, the session ending) while a command waits for the user:
// the box is left as Escape leaves it, the command goes on with that answer, and the window closes
// once the command has returned, never under it (which freed what the command still used).
TEST_F(CloseTest, AnEndRequestedWhileACommandWaitsForTheUserClosesOnceTheCommandHasReturned) {
    const std::string path = (folder.Path() / "part.vnap").string();
    enum class Where { FileDialog, MessageBox };
    for (const Where where : {Where::FileDialog, Where::MessageBox}) {
        SCOPED_TRACE(where == Where::FileDialog ? "in the file dialog" : "in the message after the save");
        std::filesystem::remove(path);
        ASSERT_TRUE(Start());
        std::optional<EndRequestingHook> hook;
        if (where == Where::FileDialog) {
            platform::SetFileChooser(std::make_shared<EndRequestingChooser>(path));
        } else {
            Choices({path});
            platform::SetUserMessages(std::make_shared<twVNWxUserMessages>());
            hook.emplace();
        }
        const std::size_t saves = library.CallCount("SaveSimulation");
        bool inCommand = true;
        bool closedInsideTheCommand = false;
        Frame().Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
            event.Skip();
            closedInsideTheCommand = inCommand;
        });
        Frame().SendCommand(Command::FileSaveAs);
        inCommand = false;
        EXPECT_TRUE(FrameGone());
        EXPECT_FALSE(closedInsideTheCommand);
        EXPECT_EQ(library.CallCount("SaveSimulation"), saves + 1);
        hook.reset();
        Stop();
        Answers({});
    }
}

TEST_F(CloseTest, ExitFromTheMenuIsAClose) {
    ASSERT_TRUE(Start());
    Frame().SendCommand(Command::AppExit);
    EXPECT_TRUE(FrameGone());
}

} // namespace
