#pragma once

#include "ScopedEnvironment.h"
#include "ScreenCapture.h"

#include "MainFrm.h"
#include "VornalApplicationApp.h"
#include "twVNViewWindow.h"

#include "document/VornalApplicationDoc.h"
#include "document/testing/FakeVornal.h"

#include "platform/testing/twScriptedFileChooser.h"
#include "platform/testing/twScriptedUserMessages.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the program's application object installed for the toolkit's failed assertions, before the
// tests' own handler replaced it.
extern wxAssertHandler_t ProgramAssertHandler;

// The program's windows on a screen of their own (the tests run under Xvfb), with configuration and
// data in temporary XDG folders, questions answered from a script and file dialogs scripted. The
// simulation library is the test library of the document unless a test names a module.
class ShellFixture : public ::testing::Test {
protected:
    ShellFixture() {
        library.operations = {{0, 0.0f, 40.0f}};
        library.steps = 8;
    }
    ~ShellFixture() override { Stop(); }

    // The answers to the next questions, in order (the default button once they are used up).
    void Answers(std::vector<platform::Answer> answers) {
        messages = std::make_shared<platform::ScriptedUserMessages>(std::move(answers));
        platform::SetUserMessages(messages);
    }
    void Choices(std::vector<std::optional<std::string>> paths) {
        chooser = std::make_shared<platform::ScriptedFileChooser>(std::move(paths));
        platform::SetFileChooser(chooser);
    }

    // Starts as the program does; false when the start failed.
    bool Start(const wxString& file = wxString(), std::optional<misc::twstring> module = std::nullopt) {
        platform::SetUserMessages(messages);
        platform::SetFileChooser(chooser);
        CVornalApplicationApp::Options options;
        options.toolkitDialogs = false;
        options.registerShell = false;
        if (module)
            options.moduleName = *module;
        else
            options.library = &library;
        // The start resets the library as File > New does; what the test set up stands for a
        // simulation opened afterwards.
        const auto processes = library.processes;
        const auto operations = library.operations;
        const auto workpieces = library.workpieces;
        const bool started = App().StartUp(options, file);
        library.processes = processes;
        library.operations = operations;
        library.workpieces = workpieces;
        Pump();
        return started;
    }
    // Closes the window (forcing nothing) and frees the document, as the end of the program does.
    void Stop() {
        if (CMainFrame* frame = App().GetMainFrame())
            frame->Close();
        PumpUntil([] { return wxGetApp().GetMainFrame() == nullptr; });
        App().ShutDown();
        platform::SetUserMessages(nullptr);
        platform::SetFileChooser(nullptr);
    }
    // Starts again with what the last run left in the configuration.
    bool Restart() {
        Stop();
        return Start();
    }

    static CVornalApplicationApp& App() { return wxGetApp(); }
    static CMainFrame& Frame() {
        CMainFrame* frame = wxGetApp().GetMainFrame();
        EXPECT_NE(frame, nullptr);
        return *frame;
    }
    static CVornalApplicationDoc& Doc() { return *wxGetApp().GetDocument(); }

    // A file of the repository's examples folder, seen from the tests' working folder.
    static std::filesystem::path Example(const std::filesystem::path& name) {
        return (std::filesystem::absolute("../../../examples") / name).lexically_normal();
    }
    // Opens an example as File > Open does and lets the window show it.
    static bool OpenExample(const std::filesystem::path& name) {
        const bool opened = App().OpenDocumentFile(Example(name).string()) != nullptr;
        Pump();
        return opened;
    }

    // Lets the event loop run what is queued, idle work and deletions included.
    static void Pump(int rounds = 5) {
        for (int i = 0; i < rounds; ++i) {
            wxTheApp->Yield();
            wxMilliSleep(2);
        }
    }
    // Runs an event loop of its own for a while: unlike Pump, the toolkit's idle work runs as it
    // does in the program's main loop, outside any yield.
    static void RunLoop(std::chrono::milliseconds time = std::chrono::milliseconds(100)) {
        wxEventLoop loop;
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.Exit(); });
        timer.StartOnce(static_cast<int>(time.count()));
        loop.Run();
    }
    // The view as the screen shows it, once it has painted what is pending.
    static wxImage DrawnView() {
        twVNViewWindow& view = *Frame().GetActiveView();
        view.Refresh(false);
        RunLoop();
        view.DrawNow();
        RunLoop();
        return CaptureScreen(view.GetScreenRect());
    }
    // Waits for what a test checks next, which on a busy machine may take the toolkit, the window
    // manager or the X server a long while; false when it did not come within the limit.
    static bool PumpUntil(const std::function<bool()>& done,
                          std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        return WaitUntil(done, limit, [] {
            wxTheApp->Yield();
            wxMilliSleep(2);
        });
    }
    // As PumpUntil, with the toolkit's idle work run as in the program's main loop (see RunLoop).
    static bool RunLoopUntil(const std::function<bool()>& done,
                             std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        return WaitUntil(done, limit, [] { RunLoop(std::chrono::milliseconds(20)); });
    }
    static bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                          const std::function<void()>& turn) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            turn();
        }
        return true;
    }
    // Moves the pointer as the mouse does and waits until the X server has it there.
    static bool MovePointer(const wxPoint& to) {
        wxUIActionSimulator().MouseMove(to);
        return PumpUntil([&] { return wxGetMousePosition() == to; });
    }

    // The tree's entry with the label, searched depth first; none when there is no such entry.
    static wxTreeItemId Find(wxTreeCtrl& tree, const wxString& label, wxTreeItemId from = wxTreeItemId()) {
        if (!from.IsOk())
            from = tree.GetRootItem();
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = tree.GetFirstChild(from, cookie); item.IsOk();
             item = tree.GetNextChild(from, cookie)) {
            if (tree.GetItemText(item) == label)
                return item;
            if (const wxTreeItemId inner = Find(tree, label, item); inner.IsOk())
                return inner;
        }
        return {};
    }
    // A click (two with `twice`) of the left button on the entry, as the mouse sends it.
    static void Click(wxTreeCtrl& tree, const wxTreeItemId& item, bool twice = false) {
        ASSERT_TRUE(item.IsOk());
        tree.EnsureVisible(item);
        tree.Update();
        Pump(2);
        wxRect rect;
        ASSERT_TRUE(tree.GetBoundingRect(item, rect, true));
        for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_LEFT_UP}) {
            if (!twice && type == wxEVT_LEFT_DCLICK)
                break;
            wxMouseEvent event(type);
            event.SetPosition(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
            event.SetEventObject(&tree);
            event.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK;
            tree.ProcessWindowEvent(event);
        }
    }

    std::vector<std::string> Shown() const {
        std::vector<std::string> texts;
        for (const auto& message : messages->Messages())
            texts.push_back(message.text);
        return texts;
    }
    static wxString StatusText() { return Frame().GetStatusBar()->GetStatusText(0); }

    TemporaryFolder folder;
    ScopedEnvironment configHome{"XDG_CONFIG_HOME", (folder.Path() / "config").string()};
    ScopedEnvironment dataHome{"XDG_DATA_HOME", (folder.Path() / "data").string()};
    FakeVornal library;
    std::shared_ptr<platform::ScriptedUserMessages> messages =
        std::make_shared<platform::ScriptedUserMessages>();
    std::shared_ptr<platform::ScriptedFileChooser> chooser =
        std::make_shared<platform::ScriptedFileChooser>();
};
