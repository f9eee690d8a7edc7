#include "VornalApplicationApp.h"

#include "MainFrm.h"
#include "twVNCommands.h"
#include "twVNImages.h"
#include "twVNShellRegistration.h"
#include "twVNShellSettings.h"
#include "twVNToolkitStrings.h"
#include "twVNViewWindow.h"
#include "twVNWxUserMessages.h"

#include "document/AppTrace.h"
#include "document/VornalApplicationDoc.h"

#include "misc/twException.h"

#include "twBuildInfo.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/cmdline.h>
#include <wx/config.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <vector>

CVornalApplicationApp& wxGetApp() {
    return *static_cast<CVornalApplicationApp*>(wxApp::GetInstance());
}

namespace {

// The template's document string: the filter of the Open dialog, its extensions.
constexpr char DocumentFilter[] = "VornalApplication Files (*.vnap/*.ipwm/*.nc)|*.vnap;*.ipwm;*.nc";
// What Save As writes is a simulation, whatever was opened: an NC program is read, never written.
constexpr char SimulationFilter[] =
    "VornalApplication Simulation (*.vnap)|*.vnap|VornalApplication Simulation (*.ipwm)|*.ipwm||";

// The About box: the program, its build, and a button that copies the build description (what a
// user is asked for when reporting a problem).
class CAboutDlg : public wxDialog {
public:
    CAboutDlg(wxWindow* parent, const wxString& buildInformation)
        : wxDialog(parent, 100, "About VornalApplication") {
        auto* text = new wxBoxSizer(wxVERTICAL);
        auto* name = new wxStaticText(this, wxID_ANY, "VornalApplication");
        name->SetFont(name->GetFont().Bold().Scaled(1.3f));
        text->Add(name, 0, wxBOTTOM, 6);
        text->Add(new wxStaticText(this, wxID_ANY, "Simulation of milling, turning and wire cutting."), 0,
                  wxBOTTOM, 6);
        text->Add(new wxStaticText(this, wxID_ANY, buildInformation), 0, wxBOTTOM, 6);
        auto* copy = new wxButton(this, wxID_ANY, "Copy build information");
        copy->Bind(wxEVT_BUTTON, [buildInformation](wxCommandEvent&) {
            if (wxTheClipboard->Open()) {
                wxTheClipboard->SetData(new wxTextDataObject(buildInformation));
                wxTheClipboard->Close();
            }
        });
        text->Add(copy, 0, wxTOP, 4);

        auto* row = new wxBoxSizer(wxHORIZONTAL);
        if (const wxBitmap picture = ShellBitmap("application.png"); picture.IsOk())
            row->Add(new wxStaticBitmap(this, wxID_ANY, picture), 0, wxRIGHT, 16);
        row->Add(text, 1);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(row, 1, wxALL, 16);
        sizer->Add(CreateStdDialogButtonSizer(wxOK), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
        SetSizerAndFit(sizer);
        CentreOnParent();
    }
};

// Which program this is: its version, the commit it was built from, when and for what it was built.
wxString BuildInformation() {
    return wxString::Format("Version %s\nCommit %s\nBuilt %d.%d.%d for %s", BuildInfo::Version,
                            BuildInfo::Commit, BuildInfo::Day, BuildInfo::Month, BuildInfo::Year,
                            BuildInfo::Platform);
}

// A request to end from outside (a session ending, kill, Ctrl+C in the terminal) runs in the event
// loop, not in the signal handler.
void CloseOnSignal(int) {
    wxGetApp().RequestEnd();
}

// What the toolkit still reports while the program ends goes to the trace: nobody is there to answer
// a box, and one left open would keep the process from ending.
class TraceLog : public wxLog {
protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override {
        if (level <= wxLOG_Message)
            AppTrace(L"WARNING: " + text.ToStdWstring());
    }
};

std::vector<wxDialog*> ModalDialogs() {
    std::vector<wxDialog*> dialogs;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsModal())
            dialogs.push_back(dialog);
    return dialogs;
}

} // namespace

void TraceToolkitAssertion(const wxString& file, int line, const wxString& function,
                           const wxString& condition, const wxString& message) {
    const std::string source = file.utf8_string();
    AppTrace(L"WARNING: toolkit assertion failed in " + function.ToStdWstring() + L": " +
                 condition.ToStdWstring() + (message.empty() ? L"" : L" " + message.ToStdWstring()),
             misc::twSourcePlace{source.c_str(), line});
}

CVornalApplicationApp::CVornalApplicationApp()
    : m_recentFiles(Command::RecentFileCount, Command::FileRecent1) {
    SetAppName(ApplicationConfigName);
    SetVendorName(ApplicationVendorName);
    SetAppDisplayName(ApplicationTitle);
    wxSetAssertHandler(TraceToolkitAssertion);
    // The settings have a file of their own; a configuration the toolkit made for itself would be
    // written at the end, with its own error box when it cannot be.
    wxConfigBase::DontCreateOnDemand();
    Bind(wxEVT_IDLE, &CVornalApplicationApp::OnIdle, this);
}

CVornalApplicationApp::~CVornalApplicationApp() = default;

void CVornalApplicationApp::OnInitCmdLine(wxCmdLineParser& parser) {
    wxApp::OnInitCmdLine(parser);
    parser.AddParam("file", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL);
    parser.AddSwitch("", "play",
                     "play the file to its end, then write \"Played to time <t>.\" to standard output");
}

bool CVornalApplicationApp::OnCmdLineParsed(wxCmdLineParser& parser) {
    if (parser.GetParamCount() > 0) {
        // Relative to where the program was started: later steps may change the directory.
        wxFileName file(parser.GetParam(0));
        file.MakeAbsolute();
        m_commandLineFile = file.GetFullPath();
    }
    m_playToEnd = parser.Found("play");
    return wxApp::OnCmdLineParsed(parser);
}

bool CVornalApplicationApp::OnInit() {
    if (!wxApp::OnInit()) {
        m_exitCode = 2;
        return true;
    }
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        SetSignalHandler(signal, CloseOnSignal);
    Options options;
    options.playToEnd = m_playToEnd;
    StartUp(options, m_commandLineFile);
    // A failed start ends through OnRun with its exit code; the document is freed by OnExit.
    return true;
}

int CVornalApplicationApp::OnRun() {
    if (m_exitCode)
        return *m_exitCode;
    const int code = wxApp::OnRun();
    return m_exitCode.value_or(code);
}

int CVornalApplicationApp::OnExit() {
    // From here on the toolkit's reports are traced. What it still holds for a box is dropped with
    // the box's log: shown now, it would wait for a user who has already gone.
    {
        wxLogNull quiet;
        delete wxLog::SetActiveTarget(new TraceLog);
    }
    ShutDown();
    return wxApp::OnExit();
}

void CVornalApplicationApp::ExitMainLoop() {
    m_exitRequested = true;
    wxApp::ExitMainLoop();
}

// The window closes as its close button does, so that the layout is saved and the library freed in
// order. A command that waits for the user in a box or file dialog (Save As, the message after a
// save) still has the document and the window on its stack: the close waits until it has returned,
// or it would free them under it. A close that cannot be refused also waits for a running call
// (the document defers it).
void CVornalApplicationApp::RequestEnd() {
    CMainFrame* frame = GetMainFrame();
    if (frame == nullptr) {
        m_endRequested = false;
        EndProcess(1);
        return;
    }
    // Nobody is there to answer a box while the session ends: each open one gets its dismissal, as
    // Escape gives it, and the command that asked goes on with that answer.
    const std::vector<wxDialog*> dialogs = ModalDialogs();
    for (wxDialog* dialog : dialogs)
        dialog->EndModal(wxID_CANCEL);
    if (CommandWaits(!dialogs.empty()) && !(m_document != nullptr && m_document->HasRunningCall())) {
        m_endRequested = true;
        return;
    }
    m_endRequested = false;
    frame->Close(true);
}

bool CVornalApplicationApp::CommandWaits(bool dialogOpen) const {
    return dialogOpen || (m_document != nullptr && m_document->HasNestedLoop());
}

void CVornalApplicationApp::OnIdle(wxIdleEvent& event) {
    event.Skip();
    // Idle work also runs inside a box's loop: only once the command has returned does the close go.
    if (m_endRequested && !CommandWaits(!ModalDialogs().empty()))
        RequestEnd();
}

void CVornalApplicationApp::EndProcess(int exitCode) {
    if (!m_exitCode)
        m_exitCode = exitCode;
    m_exitRequested = true;
    if (IsMainLoopRunning())
        wxApp::ExitMainLoop();
}

bool CVornalApplicationApp::OnExceptionInMainLoop() {
    // Every handler reports its own failures; whatever still gets here is reported the same way,
    // and the program goes on unless the user quits.
    try {
        throw;
    } catch (const misc::twException& e) {
        if (m_document)
            m_document->ReportLibraryException(e);
    } catch (...) {
        if (m_document)
            m_document->ReportUnknownException();
    }
    return true;
}

void CVornalApplicationApp::OnUnhandledException() {
    try {
        throw;
    } catch (...) {
        AppTrace(L"EXCEPTION: unhandled exception at the top of the program.");
    }
}

bool CVornalApplicationApp::StartUp(const Options& options, const wxString& file) {
    m_exitCode.reset();
    m_exitRequested = false;
    m_endRequested = false;
    if (options.toolkitDialogs) {
        platform::SetUserMessages(std::make_shared<twVNWxUserMessages>());
        platform::SetFileChooser(std::make_shared<twVNWxFileChooser>());
    }
    m_config = OpenShellConfig();
    m_settings = std::make_unique<twVNShellSettings>(*m_config);
    while (m_recentFiles.GetCount() > 0)
        m_recentFiles.RemoveFileFromHistory(0);
    // Oldest first, so that the most recent ends on top; the base class keeps the desktop's own
    // recent list out of a plain start.
    const std::vector<std::string> recent = m_settings->ReadRecentFiles();
    for (auto it = recent.rbegin(); it != recent.rend(); ++it)
        m_recentFiles.wxFileHistoryBase::AddFileToHistory(ToolkitPathFromBytes(*it));

    // The document first: the simulation library is loaded (or its failure shown) before any window.
    m_document = options.library != nullptr
                     ? std::make_unique<CVornalApplicationDoc>(&m_windowlessHost, *options.library)
                     : std::make_unique<CVornalApplicationDoc>(&m_windowlessHost, options.moduleName);
    if (m_exitCode)
        return false;

    if (options.registerShell) {
        if (const std::optional<std::filesystem::path> data = UserDataDirectory())
            twVNShellRegistration(*data, wxStandardPaths::Get().GetExecutablePath().utf8_string()).Register();
        else
            AppTrace(L"WARNING: no data folder ($XDG_DATA_HOME, $HOME): file types not registered.");
    }

    auto* frame = new CMainFrame(*m_document, *m_settings, m_recentFiles);
    m_frame = frame;
    if (!frame->CreateContents()) {
        AppTrace(L"EXCEPTION: the main window could not be created.");
        m_frame = nullptr;
        frame->Destroy();
        m_exitCode = 1;
        return false;
    }
    SetTopWindow(frame);
    m_document->SetHost(frame);
    frame->UpdateRecentFileMenu();

    // As File > New at a start: the document is reset and the view gets its initial update. The
    // view can only make its context once shown; it finishes then.
    NewDocument();
    frame->Show();
    if (!file.empty())
        CallAfter([this, file, play = options.playToEnd] {
            // The start fails like the original's when opening the file raised an exception.
            if (OpenDocumentFile(file) == nullptr) {
                EndProcess(1);
                if (m_frame != nullptr)
                    m_frame->Close();
                return;
            }
            if (play)
                PlayToEnd();
        });
    return true;
}

void CVornalApplicationApp::PlayToEnd() {
    if (m_frame == nullptr || !m_document)
        return;
    m_frame->SendCommand(Command::SimulationPlay);
    float time = 0.0f;
    m_document->RunGuarded([&] {
        if (Vornal::twVornalInterface* manager = m_document->GetManager())
            time = manager->GetSimulationTime();
    });
    std::printf("Played to time %g.\n", static_cast<double>(time));
    std::fflush(stdout);
}

void CVornalApplicationApp::ShutDown() {
    if (m_frame != nullptr) {
        AppTrace(L"WARNING: the document is freed while the main window exists.");
        m_document->SetHost(&m_windowlessHost);
    }
    m_document.reset();
    m_settings.reset();
    m_config.reset();
}

void CVornalApplicationApp::OnMainFrameClosing(CMainFrame* frame) {
    if (frame == m_frame && m_document)
        m_document->SetHost(&m_windowlessHost);
}

void CVornalApplicationApp::OnMainFrameDestroyed(CMainFrame* frame) {
    if (frame != m_frame)
        return;
    if (m_document)
        m_document->SetHost(&m_windowlessHost);
    m_frame = nullptr;
}

// ---- The framework's document commands ----

void CVornalApplicationApp::NewDocument() {
    if (!m_document)
        return;
    bool renewed = false;
    m_document->RunGuarded([&] { renewed = m_document->OnNewDocument(); });
    // Refused inside a running call: the simulation, its name and the view stay as they are.
    if (!renewed)
        return;
    if (m_frame == nullptr)
        return;
    if (twVNViewWindow* view = m_frame->GetActiveView())
        m_document->RunGuarded([&] { view->OnInitialUpdate(); });
}

void CVornalApplicationApp::OnFileNew() {
    NewDocument();
}

void CVornalApplicationApp::OnFileOpen() {
    platform::FileRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.filter = std::string(DocumentFilter) + "|All Files (*.*)|*.*||";
    request.mustExist = true;
    if (!m_document)
        return;
    // Through the document, which knows then that a command waits for the user.
    if (const std::optional<misc::twstring> path = m_document->ChooseFile(request))
        OpenDocumentFile(ToolkitPathOf(*path));
}

CVornalApplicationDoc* CVornalApplicationApp::OpenDocumentFile(const wxString& path) {
    if (!m_document)
        return nullptr;
    // What the open returns (refused, cancelled, failed with its own message) does not matter here:
    // only an exception that got out of it makes the result none.
    if (!m_document->RunGuarded([&] { m_document->OnOpenDocument(PathFromToolkit(path)); }))
        return nullptr;
    return m_document.get();
}

bool CVornalApplicationApp::SaveDocument(const wxString& path) {
    if (!m_document)
        return false;
    bool saved = false;
    m_document->RunGuarded([&] { saved = m_document->OnSaveDocument(PathFromToolkit(path)); });
    if (!saved)
        return false;
    // Saved under a name (the document's path from now on): the file joins the recent list.
    AddToRecentFiles(path);
    return true;
}

void CVornalApplicationApp::OnFileSave() {
    if (!m_document)
        return;
    if (m_document->GetPathName().empty()) {
        OnFileSaveAs();
        return;
    }
    SaveDocument(ToolkitPathOf(m_document->GetPathName()));
}

void CVornalApplicationApp::OnFileSaveAs() {
    if (!m_document)
        return;
    platform::FileRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.filter = SimulationFilter;
    request.defaultExtension = DefaultSimulationExtension;
    request.initialName = misc::PathToBytes(m_document->GetProposedPathName());
    if (const std::optional<misc::twstring> path = m_document->ChooseFile(request))
        SaveDocument(ToolkitPathOf(*path));
}

void CVornalApplicationApp::OnRecentFile(std::size_t index) {
    if (index >= m_recentFiles.GetCount())
        return;
    const wxString path = m_recentFiles.GetHistoryFile(index);
    // An entry goes only when opening it raised an exception; a refused or missing file stays.
    if (OpenDocumentFile(path) == nullptr) {
        for (std::size_t i = 0; i < m_recentFiles.GetCount(); ++i)
            if (m_recentFiles.GetHistoryFile(i) == path) {
                m_recentFiles.RemoveFileFromHistory(i);
                break;
            }
        SaveRecentFiles();
    }
}

void CVornalApplicationApp::AddToRecentFiles(const wxString& path) {
    m_recentFiles.AddFileToHistory(path);
    SaveRecentFiles();
}

void CVornalApplicationApp::SaveRecentFiles() {
    if (m_settings) {
        std::vector<std::string> files;
        for (std::size_t i = 0; i < m_recentFiles.GetCount(); ++i)
            files.push_back(ToolkitPathBytes(m_recentFiles.GetHistoryFile(i)));
        m_settings->WriteRecentFiles(files);
    }
    if (m_frame != nullptr)
        m_frame->UpdateRecentFileMenu();
}

void CVornalApplicationApp::CloseDocument() {
    if (!m_document)
        return;
    m_document->OnCloseDocument();
}

void CVornalApplicationApp::OnAppAbout() {
    CAboutDlg dialog(m_frame, BuildInformation());
    dialog.ShowModal();
}
