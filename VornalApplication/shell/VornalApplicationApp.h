#pragma once

#include "document/twDocumentHost.h"

#include "misc/twString.h"

#include <wx/app.h>
#include <wx/filehistory.h>

#include <memory>
#include <optional>

class CMainFrame;
class CVornalApplicationDoc;
class twVNShellSettings;
class twVNConfigFile;

namespace Vornal {
class twVornalInterface;
}

// The application object: it makes the one document before any window (so the simulation library
// is loaded, or its failure shown and the program ended with exit code 1, before anything appears),
// then the main frame, shows it, and opens the file named on the command line once the event loop
// runs. It does what the framework did for a document: New, Open, Save and Save As, the recent-file
// list, and closing the document when the frame closes. The document is freed after the frame.
class CVornalApplicationApp : public wxApp {
public:
    struct Options {
        // The simulation library module, as a Part names it ("X.dll" is libX.so).
        misc::twstring moduleName = L"twVornal.dll";
        // A library object of the caller instead of the module (tests); it must outlive the start.
        Vornal::twVornalInterface* library = nullptr;
        // Register the desktop entry and file types under the user's data folder.
        bool registerShell = true;
        // Install the toolkit's message boxes and file dialogs (tests install scripted ones).
        bool toolkitDialogs = true;
        // Play the file of the command line to its end once it is open, and say so on standard
        // output (runs without a user, such as the one of make run on a virtual screen).
        bool playToEnd = false;
    };

    CVornalApplicationApp();
    ~CVornalApplicationApp() override;

    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;
    bool OnExceptionInMainLoop() override;
    void OnUnhandledException() override;
    void ExitMainLoop() override;

    // Document, frame, Show, and the file (may be empty) once the loop runs. False when the
    // program must end; GetExitCode says with what.
    bool StartUp(const Options& options, const wxString& file);
    // Frees the document; the frame must be gone. Also done by OnExit.
    void ShutDown();

    // File > Open, recent files, dropped files and the command line: the document's open operation,
    // guarded. The document, or null after a reported exception.
    CVornalApplicationDoc* OpenDocumentFile(const wxString& path);
    void OnFileNew();
    void OnFileOpen();
    void OnFileSave();
    void OnFileSaveAs();
    void OnRecentFile(std::size_t index);
    void OnAppAbout();
    // The frame is closing: the document is closed while bars and view still exist.
    void CloseDocument();

    CVornalApplicationDoc* GetDocument() const { return m_document.get(); }
    CMainFrame* GetMainFrame() const { return m_frame; }
    wxFileHistory& GetRecentFiles() { return m_recentFiles; }
    twVNShellSettings* GetSettings() const { return m_settings.get(); }

    // Ends the program with the code: at once when the event loop does not run yet, else when
    // control is back in the main loop.
    void EndProcess(int exitCode);
    // A request to end from outside the program (a signal): the window closes as its close button
    // does, once no command of the document waits on the stack for the user.
    void RequestEnd();
    bool IsExitRequested() const { return m_exitRequested; }
    std::optional<int> GetExitCode() const { return m_exitCode; }

    // From the frame: it is closing (the document talks to no window from now on) and it is gone.
    void OnMainFrameClosing(CMainFrame* frame);
    void OnMainFrameDestroyed(CMainFrame* frame);

private:
    void OnIdle(wxIdleEvent& event);
    // Whether a command is on the stack waiting for the user: a modal dialog is open (given) or the
    // document has a box, file dialog or message pump running.
    bool CommandWaits(bool dialogOpen) const;
    void NewDocument();
    bool SaveDocument(const wxString& path);
    void AddToRecentFiles(const wxString& path);
    void SaveRecentFiles();

    std::unique_ptr<twVNConfigFile> m_config;
    std::unique_ptr<twVNShellSettings> m_settings;
    wxFileHistory m_recentFiles;
    // The document's host while there is no main window: before the frame exists and after it has
    // closed. Ending the process goes to the application.
    twSilentDocumentHost m_windowlessHost{[this](int exitCode) { EndProcess(exitCode); }};
    std::unique_ptr<CVornalApplicationDoc> m_document;
    CMainFrame* m_frame = nullptr;
    void PlayToEnd();

    wxString m_commandLineFile;
    bool m_playToEnd = false;
    std::optional<int> m_exitCode;
    bool m_exitRequested = false;
    // A request to end that waits for a command's box or file dialog to return.
    bool m_endRequested = false;
};

wxDECLARE_APP(CVornalApplicationApp);

// The toolkit's failed assertions, in every build type: a trace line naming the toolkit's source
// place, and the program goes on. The toolkit's own box would offer to end the program.
void TraceToolkitAssertion(const wxString& file, int line, const wxString& function,
                           const wxString& condition, const wxString& message);
