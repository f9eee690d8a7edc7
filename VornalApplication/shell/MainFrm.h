#pragma once

#include "twVNDockManager.h"
#include "twVNProgressPace.h"

#include "document/twDocumentHost.h"

#include <wx/aui/aui.h>
#include <wx/frame.h>

#include <array>
#include <deque>
#include <optional>
#include <string_view>

class CVornalApplicationDoc;
class twVNCustomizeDialog;
class twVNDockingBar;
class twVNKinematicTreeBar;
class twVNNodePropertiesBar;
class twVNOutputBar;
class twVNShellSettings;
class twVNSimulationPropertiesBar;
class twVNSimulationTreeBar;
class twVNSliderProgressBar;
class twVNViewWindow;
class wxFileHistory;
struct twVNLook;

// The main window: menu bar, two toolbars, status bar, the six docking bars around the view, the
// application looks, and the close handling that guards a running simulation. It is the document's
// host: the document and the bars reach the user interface through its update operations, each of
// which returns silently while there is no view (or, where stated, no document).
//
// Commands carry their numbers as window ids. Those that would change the simulation are disabled
// and refused while a running call (a time change, a positioning, an NC import) is on the stack;
// every handler reports what escapes it with the document's two reports.
class CMainFrame : public wxFrame, public twDocumentHost {
public:
    // The names of the docking panes, which a saved layout must name exactly.
    static constexpr std::array<std::string_view, 7> PaneNames{
        "MainToolBar", "SimulationToolBar", "SimulationTree", "KinematicTree", "Output", "Control", "View"};

    CMainFrame(CVornalApplicationDoc& document, twVNShellSettings& settings, wxFileHistory& recentFiles);
    ~CMainFrame() override;

    // Menus, toolbars, status bar, bars, view, the saved layout and the look; false when any part
    // could not be made (the start-up then fails).
    bool CreateContents();
    // Shown at its normal place first, and maximised afterwards when it was closed maximised: the
    // window system then knows the size to return to.
    bool Show(bool show = true) override;
    // Where the window is: the top-left corner with the frame and the size inside the frame, as its
    // normal (not maximised) place is stored.
    wxRect CurrentPlace() const;

    // ---- The document's host ----
    void UpdateUI(const SimulationIndex& index) override;
    void UpdateUIProperties(const SimulationIndex& index) override;
    void UpdateNodeProperties(const Vornal::vnNodeID& node) override;
    void UpdateOutputWindow(const misc::twstring& command, const SimulationIndex& index) override;
    void UpdateProgress() override;
    void SetStatusText(const misc::twstring& text) override;
    void ResetUI() override;
    void ResetViews() override;
    void InvalidateEdgeLines() override;
    void InvalidateMeasureBox() override;
    // While the library's time call runs, the status text and the progress are held, and the
    // toolkit runs, at the pace of twVNProgressPace rather than at every event.
    bool PumpMessages() override;
    void BeginRun() override;
    void EndRun() override;
    void SetProgressPosition(int position) override;
    void SetSliderPosition(int position) override;
    void ResetTimeline() override;
    bool HasMainWindow() const override;
    void UpdateAllViews() override;
    void CloseMainWindow() override;
    void EndProcess(int exitCode) override;
    void SetTitle(const misc::twstring& title) override;
    using wxFrame::SetStatusText;
    using wxFrame::SetTitle;

    // ---- What the bars and the application reach ----
    // Null once the frame is shutting down.
    CVornalApplicationDoc* GetActiveDocument() const;
    // The view's window; null before it is made and after the shut-down released it.
    twVNViewWindow* GetActiveView() const { return m_view; }
    twVNSimulationTreeBar* GetSimulationTreeBar() const { return m_simulationTreeBar; }
    twVNSimulationPropertiesBar* GetSimulationPropertiesBar() const { return m_simulationPropertiesBar; }
    twVNKinematicTreeBar* GetKinematicTreeBar() const { return m_kinematicTreeBar; }
    twVNNodePropertiesBar* GetNodePropertiesBar() const { return m_nodePropertiesBar; }
    twVNOutputBar* GetOutputBar() const { return m_outputBar; }
    twVNSliderProgressBar* GetSliderBar() const { return m_sliderBar; }
    wxAuiManager& GetDockManager() { return m_dockManager; }
    int GetCurrentLook() const { return m_currentLook; }

    // Shows or hides a bar or toolbar by its control number (the command that toggles it).
    void ShowBar(int controlNumber, bool show);
    bool IsBarShown(int controlNumber) const;
    // The layout the frame starts with when none was saved.
    void ResetLayout();
    // Releases the view's context and destroys its window, the first step of the shut-down after
    // the document was closed; the update operations find no view afterwards.
    void ReleaseView();

    // The File menu's recent-file entries, after the list changed.
    void UpdateRecentFileMenu();
    // Files dropped on the window: opened one by one once the drop has returned. False (and a
    // status note) while a running call is on the stack.
    bool DropFiles(const wxArrayString& files);

    // Sends a command as a menu choice would (bars, tests).
    void SendCommand(int command);

private:
    class DropTarget;

    template <class Body>
    void Guarded(Body&& body);
    void BindCommand(int command, void (CMainFrame::*handler)());
    void BindCommandRange(int first, int last, void (CMainFrame::*handler)(int));
    bool Refused(int command);

    // What SetStatusText and UpdateProgress do when nothing holds them. The frame's own answers to
    // the user (a refused command) show at once also during a run.
    void ShowStatusText(const misc::twstring& text);
    void ShowProgress();
    void ShowHeld(const twVNProgressPace::Held& held);

    bool CreateMenuBar();
    bool CreateToolBars();
    bool CreateStatusBarPanes();
    // The framework's idle text in the message pane.
    void ShowIdleText();
    // A highlighted menu item or tool shows its help in the message pane. When the menu closes, the
    // pane shows the idle text unless a command has put its own text there meanwhile: the text from
    // before the menu opened is stale by then.
    void DoGiveHelp(const wxString& help, bool show) override;
    bool CreateBars();
    void BindCommands();
    void ApplySavedLayout();
    void SaveLayout();
    twVNDockingBar* FindBar(int controlNumber) const;
    wxAuiNotebook* GroupOf(const twVNDockingBar* bar) const;
    // A bar as a tab of its group, its title also the tab's tooltip.
    static void InsertTab(wxAuiNotebook* group, std::size_t index, twVNDockingBar* bar, bool select);
    void UpdateGroupCaption(wxAuiNotebook* group);
    void ShutDown();

    // Handlers.
    void OnClose(wxCloseEvent& event);
    void OnIdle(wxIdleEvent& event);
    void RememberNormalPlace();
    void OnContextMenu(wxContextMenuEvent& event);
    void OnApplicationLook(int command);
    void ApplyLook(const twVNLook& look);
    void OnViewCustomize();
    void OnViewStatusBar();
    void OnToggleBar(int command);
    void OnNextPane();
    void OnPreviousPane();
    void MoveFocusToPane(int step);
    void OnEditCopy();
    void OnEditPaste();
    void OnFileNew();
    void OnFileOpen();
    void OnFileSave();
    void OnFileSaveAs();
    void OnRecentFile(int command);
    void OnAppExit();
    void OnAppAbout();
    void OnSimulationSetToBegin();
    void OnSimulationPlay();
    void OnSimulationNextOperation();
    void OnSimulationStop();
    void OnSimulationSetToEnd();
    void OnSimulationReset();
    void OnReadMachineDefinition();
    void OnExportStock();
    void OnRecord();
    void OpenDroppedFiles();

    CVornalApplicationDoc& m_document;
    twVNShellSettings& m_settings;
    wxFileHistory& m_recentFiles;
    twVNDockManager m_dockManager;
    wxMenu* m_fileMenu = nullptr;
    wxMenu* m_toolbarsMenu = nullptr;
    wxAuiToolBar* m_mainToolBar = nullptr;
    wxAuiToolBar* m_simulationToolBar = nullptr;
    twVNSimulationTreeBar* m_simulationTreeBar = nullptr;
    twVNSimulationPropertiesBar* m_simulationPropertiesBar = nullptr;
    twVNKinematicTreeBar* m_kinematicTreeBar = nullptr;
    twVNNodePropertiesBar* m_nodePropertiesBar = nullptr;
    twVNOutputBar* m_outputBar = nullptr;
    twVNSliderProgressBar* m_sliderBar = nullptr;
    wxAuiNotebook* m_simulationGroup = nullptr;
    wxAuiNotebook* m_kinematicGroup = nullptr;
    twVNViewWindow* m_view = nullptr;
    twVNCustomizeDialog* m_customize = nullptr;
    // The current look: any signed 32-bit number, one of 32826..32835 when a look is installed.
    int m_currentLook;
    wxString m_defaultPerspective;
    std::deque<wxString> m_droppedFiles;
    bool m_openingDroppedFiles = false;
    bool m_dockManagerActive = false;
    // The close has begun (layout saved, document being closed) ...
    bool m_closing = false;
    // ... and the windows are going: no update reaches them any more.
    bool m_shuttingDown = false;
    std::array<bool, 3> m_indicators{};
    twVNProgressPace m_progressPace;
    // The help the message pane shows for the highlighted item; none while no menu is open.
    std::optional<wxString> m_shownHelp;
    // The window's last normal place: its top-left corner with the frame and its size inside.
    wxRect m_normalPlace;
    bool m_maximizeWhenShown = false;
};

// The main window, or null when there is none (or it is closing).
CMainFrame* GetMainActiveFrame();
// The main window's document, or null when there is no main window.
CVornalApplicationDoc* GetMainActiveDocument();
