/*
 * Builds the main window: a menu bar from the command table, two toolbars, a status bar with key
 * indicators, the two tree and properties pairs as tabbed notebooks, output and control bars, and
 * the view as centre pane, all laid out by m_dockManager. Commands pass BindCommand or
 * BindCommandRange, which refuse simulation changes during a running call and then run the handler
 * under the document's guard. CreateContents must follow the constructor; it applies the saved
 * layout and look, which ShutDown writes back while fixing the order in which document, view and
 * dock manager go. Dropped files are queued and opened later.
 */
#include "MainFrm.h"

#include "VornalApplicationApp.h"
#include "twVNCloseRule.h"
#include "twVNCommands.h"
#include "twVNCustomizeDialog.h"
#include "twVNImages.h"
#include "twVNKinematicTreeBar.h"
#include "twVNLooks.h"
#include "twVNNodePropertiesBar.h"
#include "twVNOutputBar.h"
#include "twVNRecentFileLabel.h"
#include "twVNShellSettings.h"
#include "twVNSimulationPropertiesBar.h"
#include "twVNSimulationTreeBar.h"
#include "twVNSliderProgressBar.h"
#include "twVNTabArt.h"
#include "twVNToolkitStrings.h"
#include "twVNViewWindow.h"
#include "twVNWindowPlacement.h"

#include "document/AppTrace.h"
#include "document/VornalApplicationDoc.h"

#include "misc/twException.h"

#include <wx/display.h>
#include <wx/dnd.h>
#include <wx/filehistory.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The two toolbars' names, as the View > Toolbars menu, their captions and the customisation list
// show them: each by its own name, not both as "Standard".
const wxString StandardTitle = "Standard";
const wxString SimulationTitle = "Simulation";
const wxString ReadyText = "Ready";
// Shown on the status bar whenever a command or a drop is turned away because the document cannot
// change the simulation.
const misc::twstring RefusedText =
    L"The simulation is running: this command has to wait until it has finished.";

// The indicator panes of the status bar, after the message pane.
constexpr std::array<const char*, 3> IndicatorTexts{"CAP", "NUM", "SCRL"};
// Paired by index with IndicatorTexts; entry i drives status pane i + 1.
constexpr std::array<wxKeyCode, 3> IndicatorKeys{WXK_CAPITAL, WXK_NUMLOCK, WXK_SCROLL};

// The side bars' widths when no layout is stored, which together fit beside the view's share of the
// default window (twVNDockManager squeezes them otherwise). The simulation's side shows its tree's
// position labels, and its grid's names beside its widest values (a colour, the picking hint) and
// the scroll bar, whole; the kinematic side the names of a machine's nodes' settings beside a value
// column.
constexpr int SimulationBarWidth = 370;
constexpr int KinematicBarWidth = 240;

// Toolbar buttons: command, image, and (for the simulation toolbar, whose commands have no prompt)
// the menu text as tooltip.
struct ToolButton {
    int command;
    const char* image;
    const char* tooltip;
};
// A command of 0 stands for a separator. A null tooltip takes the tooltip of the command's prompt
// in the menu table.
constexpr ToolButton MainButtons[] = {{Command::FileNew, "toolbar_new.png", nullptr},
                                      {Command::FileOpen, "toolbar_open.png", nullptr},
                                      {Command::FileSave, "toolbar_save.png", nullptr},
                                      {0, nullptr, nullptr},
                                      {Command::AppAbout, "toolbar_about.png", nullptr}};
constexpr ToolButton SimulationButtons[] = {
    {Command::SimulationSetToBegin, "toolbar_begin.png", "Set to begin"},
    {Command::SimulationPlay, "toolbar_play.png", "Play"},
    {Command::SimulationNextOperation, "toolbar_next.png", "Next Operation"},
    {Command::SimulationStop, "toolbar_stop.png", "Stop"},
    {Command::SimulationSetToEnd, "toolbar_end.png", "Set to end"},
    {Command::SimulationReset, "toolbar_reset.png", "Reset"}};

// The prompt of a command from the menu table.
twVNPrompt PromptOf(int command) {
    // The first menu entry with the command wins; a command found in no menu gets an empty prompt.
    for (const twVNMenu& menu : MenuBarEntries())
        for (const twVNMenuEntry& entry : menu.entries)
            if (entry.id == command)
                return SplitPrompt(entry.prompt);
    return {};
}

wxString Wide(std::string_view text) {
    return wxString::FromUTF8(text.data(), text.size());
}

wxString Wide(const misc::twstring& text) {
    return ToolkitText(text);
}

// Toolbars in a look's colour: the toolkit's toolbar art with its base colour replaced.
class twVNToolBarArt final : public wxAuiGenericToolBarArt {
public:
    // Clone passes the base colour on, so the copies that the toolbar makes of its art keep the
    // look's colour.
    explicit twVNToolBarArt(const wxColour& base) { m_baseColour = base; }
    wxAuiToolBarArt* Clone() override { return new twVNToolBarArt(m_baseColour); }
    // The desktop's colours must not come back when the theme changes.
    void UpdateColoursFromSystem() override {}
};

} // namespace

// Files dropped on the frame or the view.
class CMainFrame::DropTarget final : public wxFileDropTarget {
public:
    // The frame and the view each get their own instance; both hand the file list to DropFiles,
    // whose result accepts or rejects the drop.
    explicit DropTarget(CMainFrame& frame) : m_frame(frame) {}
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override {
        return m_frame.DropFiles(files);
    }

private:
    CMainFrame& m_frame;
};

// Null before the application object exists, with no frame, or once the frame is shutting down or
// being deleted.
CMainFrame* GetMainActiveFrame() {
    if (wxTheApp == nullptr)
        return nullptr;
    CMainFrame* frame = wxGetApp().GetMainFrame();
    return frame != nullptr && frame->HasMainWindow() ? frame : nullptr;
}

CVornalApplicationDoc* GetMainActiveDocument() {
    CMainFrame* frame = GetMainActiveFrame();
    return frame != nullptr ? frame->GetActiveDocument() : nullptr;
}

// Only the bare frame and its icon are made here, at an initial size that ApplySavedLayout
// replaces; CreateContents builds everything else.
CMainFrame::CMainFrame(CVornalApplicationDoc& document, twVNShellSettings& settings,
                       wxFileHistory& recentFiles)
    : wxFrame(nullptr, wxID_ANY, ApplicationTitle, wxDefaultPosition, wxSize(1200, 860)),
      m_document(document), m_settings(settings), m_recentFiles(recentFiles),
      m_currentLook(settings.ReadLook()) {
    SetName("VornalApplication");
    if (const wxBitmap icon = ShellBitmap("application.png"); icon.IsOk()) {
        wxIcon frameIcon;
        frameIcon.CopyFromBitmap(icon);
        SetIcon(frameIcon);
    }
}

CMainFrame::~CMainFrame() {
    // ShutDown uninitialises the manager itself and clears the flag, so this runs only for a frame
    // destroyed without ShutDown.
    if (m_dockManagerActive)
        m_dockManager.UnInit();
    wxGetApp().OnMainFrameDestroyed(this);
}

template <class Body>
void CMainFrame::Guarded(Body&& body) {
    // No exception may leave a handler: the toolkit's C code cannot pass it on.
    try {
        // The document reports whatever the body throws; the catch here only takes a failure of
        // that report.
        m_document.RunGuarded(std::forward<Body>(body));
    } catch (...) {
        AppTrace(L"EXCEPTION: the report of a failed command failed.");
    }
}

// For example, Play while a time change runs: the document cannot change the simulation, the
// refusal text goes to the status bar and the handler is skipped. Commands that do not change the
// simulation always pass.
bool CMainFrame::Refused(int command) {
    if (!Command::ChangesSimulation(command) || m_document.CanChangeSimulation())
        return false;
    ShowStatusText(RefusedText);
    return true;
}

void CMainFrame::BindCommand(int command, void (CMainFrame::*handler)()) {
    Bind(
        wxEVT_MENU,
        [this, command, handler](wxCommandEvent&) {
            // The refusal is checked outside the guard, so a refused command costs no report.
            if (!Refused(command))
                Guarded([&] { (this->*handler)(); });
        },
        Command::WindowId(command));
}

void CMainFrame::BindCommandRange(int first, int last, void (CMainFrame::*handler)(int)) {
    Bind(
        wxEVT_MENU,
        [this, handler](wxCommandEvent& event) {
            // One binding serves a whole ID range; the command number comes back from the event's
            // window ID, for example the recent-file entry that was chosen.
            const int command = Command::FromWindowId(event.GetId());
            if (!Refused(command))
                Guarded([&] { (this->*handler)(command); });
        },
        Command::WindowId(first), Command::WindowId(last));
}

// Goes through the same bindings as a menu choice, so refusal and guarding apply alike.
void CMainFrame::SendCommand(int command) {
    wxCommandEvent event(wxEVT_MENU, Command::WindowId(command));
    event.SetEventObject(this);
    ProcessWindowEvent(event);
}

// ---- Creation ----

bool CMainFrame::CreateContents() {
    // The manager must own the frame before any pane is added. The menu bar comes before the bars
    // because CreateBars fills the Toolbars submenu that CreateMenuBar finds.
    m_dockManager.SetManagedWindow(this);
    m_dockManagerActive = true;
    m_dockManager.SetFlags(wxAUI_MGR_DEFAULT | wxAUI_MGR_ALLOW_ACTIVE_PANE);
    if (!CreateMenuBar() || !CreateToolBars() || !CreateStatusBarPanes() || !CreateBars())
        return false;

    m_view = new twVNViewWindow(this, m_document);
    m_dockManager.AddPane(m_view, wxAuiPaneInfo().Name("View").CenterPane());
    m_view->SetDropTarget(new DropTarget(*this));
    SetDropTarget(new DropTarget(*this));

    m_dockManager.Update();
    // Taken after the first Update and before the saved layout is loaded, so ResetLayout returns
    // to the built-in arrangement.
    m_defaultPerspective = m_dockManager.SavePerspective();
    ApplySavedLayout();
    m_dockManager.FitSideDocks();

    BindCommands();
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_IDLE, &CMainFrame::OnIdle, this);
    Bind(wxEVT_CONTEXT_MENU, &CMainFrame::OnContextMenu, this);

    // Applying the look also writes it back, as choosing it does.
    OnApplicationLook(m_currentLook);
    return true;
}

bool CMainFrame::CreateMenuBar() {
    auto* bar = new wxMenuBar;
    // Each menu is read with a stack of open submenus: SubMenu pushes a new menu and its title,
    // EndSubMenu pops it and appends it to the menu below. The submenu holding the ViewToolbars
    // placeholder becomes m_toolbarsMenu.
    for (const twVNMenu& menu : MenuBarEntries()) {
        std::vector<wxMenu*> open{new wxMenu};
        std::vector<wxString> titles;
        for (const twVNMenuEntry& entry : menu.entries) {
            wxMenu* current = open.back();
            using Kind = twVNMenuEntry::Kind;
            switch (entry.kind) {
            case Kind::Separator:
                current->AppendSeparator();
                break;
            case Kind::SubMenu:
                open.push_back(new wxMenu);
                titles.push_back(Wide(entry.text));
                break;
            case Kind::EndSubMenu: {
                wxMenu* sub = open.back();
                open.pop_back();
                open.back()->AppendSubMenu(sub, titles.back());
                titles.pop_back();
                if (sub->FindItem(Command::WindowId(Command::ViewToolbars)) != nullptr)
                    m_toolbarsMenu = sub;
                break;
            }
            default: {
                // The looks take check marks, not radio items: update-UI sets exactly one, or none
                // for a stored number that is no look, which a radio group cannot show.
                const wxItemKind kind = entry.kind == Kind::Item ? wxITEM_NORMAL : wxITEM_CHECK;
                // Entries other than plain items, such as the looks, become check items; the Item
                // text's prompt help goes to the status bar.
                current->Append(Command::WindowId(entry.id), Wide(entry.text),
                                Wide(SplitPrompt(entry.prompt).help), kind);
            }
            }
        }
        // A SubMenu without its EndSubMenu leaves more than the top menu open, and the whole bar
        // is refused.
        if (open.size() != 1) {
            AppTrace(L"EXCEPTION: the menu table leaves a submenu open.");
            return false;
        }
        bar->Append(open.front(), Wide(menu.title));
        // The File menu is the top menu holding the first recent-file placeholder, which
        // UpdateRecentFileMenu replaces later.
        if (open.front()->FindItem(Command::WindowId(Command::FileRecent1)) != nullptr)
            m_fileMenu = open.front();
    }
    // Both menus are needed by later steps; without either, creation fails and no menu bar is set.
    if (m_fileMenu == nullptr || m_toolbarsMenu == nullptr)
        return false;
    // The placeholder of View > Toolbars becomes the list of bars and the customisation command.
    m_toolbarsMenu->Destroy(Command::WindowId(Command::ViewToolbars));
    // Set only after the placeholder has gone, so the bar never shows it.
    SetMenuBar(bar);
    return true;
}

bool CMainFrame::CreateToolBars() {
    // A missing image ends the whole toolbar with nullptr, and CreateToolBars then fails. Each
    // tool's label and tooltip are the same text, while the prompt's help becomes the long help
    // shown on the status bar.
    const auto make = [this](std::span<const ToolButton> buttons, const wxString& title) -> wxAuiToolBar* {
        auto* toolbar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                         wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORZ_LAYOUT);
        toolbar->SetName(title);
        for (const ToolButton& button : buttons) {
            if (button.command == 0) {
                toolbar->AddSeparator();
                continue;
            }
            const wxBitmap image = ShellBitmap(button.image);
            if (!image.IsOk())
                return nullptr;
            const twVNPrompt prompt = PromptOf(button.command);
            const wxString tooltip =
                button.tooltip != nullptr ? wxString(button.tooltip) : Wide(prompt.tooltip);
            const int id = Command::WindowId(button.command);
            toolbar->AddTool(id, tooltip, image, tooltip, wxITEM_NORMAL);
            toolbar->SetToolLongHelp(id, Wide(prompt.help));
        }
        toolbar->Realize();
        return toolbar;
    };
    m_mainToolBar = make(MainButtons, StandardTitle);
    m_simulationToolBar = make(SimulationButtons, SimulationTitle);
    if (m_mainToolBar == nullptr || m_simulationToolBar == nullptr)
        return false;
    // Both toolbars share the top row, Standard at position 0 and Simulation beside it at 1.
    m_dockManager.AddPane(
        m_mainToolBar,
        wxAuiPaneInfo().Name("MainToolBar").Caption(StandardTitle).ToolbarPane().Top().Row(0).Position(0));
    m_dockManager.AddPane(m_simulationToolBar, wxAuiPaneInfo()
                                                   .Name("SimulationToolBar")
                                                   .Caption(SimulationTitle)
                                                   .ToolbarPane()
                                                   .Top()
                                                   .Row(0)
                                                   .Position(1));
    return true;
}

bool CMainFrame::CreateStatusBarPanes() {
    // One stretching message pane plus one pane per indicator: four panes in all.
    wxStatusBar* status = CreateStatusBar(1 + static_cast<int>(IndicatorTexts.size()), wxSTB_DEFAULT_STYLE);
    if (status == nullptr)
        return false;
    std::vector<int> widths{-1};
    std::vector<int> styles{wxSB_NORMAL};
    for (const char* text : IndicatorTexts) {
        // Each indicator pane is as wide as its text plus 16 pixels of margin, so the text fits
        // even when it is shown.
        widths.push_back(status->GetTextExtent(text).x + 16);
        styles.push_back(wxSB_SUNKEN);
    }
    status->SetStatusWidths(static_cast<int>(widths.size()), widths.data());
    status->SetStatusStyles(static_cast<int>(styles.size()), styles.data());
    // Menu and toolbar help is shown in pane 0, which DoGiveHelp uses.
    SetStatusBarPane(0);
    ShowIdleText();
    return true;
}

void CMainFrame::ShowIdleText() {
    if (GetStatusBar() != nullptr)
        wxFrame::SetStatusText(ReadyText, 0);
}

// The help shown is remembered. When it is taken away, "Ready" returns only if the pane still
// holds that same help, so a text written meanwhile, such as simulation progress, stays.
void CMainFrame::DoGiveHelp(const wxString& help, bool show) {
    wxStatusBar* status = GetStatusBar();
    if (status == nullptr || GetStatusBarPane() < 0)
        return;
    const int pane = GetStatusBarPane();
    if (show) {
        m_shownHelp = help;
        status->SetStatusText(help, pane);
        return;
    }
    const std::optional<wxString> shown = std::exchange(m_shownHelp, std::nullopt);
    if (shown && status->GetStatusText(pane) == *shown)
        ShowIdleText();
}

bool CMainFrame::CreateBars() {
    const wxBitmap treeIcon = ShellBitmap("bar_tree.png");
    const wxBitmap propertiesIcon = ShellBitmap("bar_properties.png");
    if (!treeIcon.IsOk() || !propertiesIcon.IsOk())
        return false;

    // Each tree bar and its properties bar share one pane as tabs; the properties tab is added
    // without being made the active one. A tab takes the width its title needs (twVNTabArt), not a
    // fixed share of the pane, which cut the titles.
    m_simulationGroup = new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition, wxSize(200, 200),
                                          wxAUI_NB_BOTTOM | wxAUI_NB_TAB_MOVE);
    // The tree tab is inserted selected and the properties tab behind it, so each group opens on
    // its tree.
    m_simulationTreeBar =
        new twVNSimulationTreeBar(m_simulationGroup, Command::SimulationTreeBar, "Simulation tree", treeIcon);
    m_simulationPropertiesBar = new twVNSimulationPropertiesBar(
        m_simulationGroup, Command::SimulationPropertiesBar, "Simulation properties ", propertiesIcon);
    InsertTab(m_simulationGroup, 0, m_simulationTreeBar, true);
    InsertTab(m_simulationGroup, 1, m_simulationPropertiesBar, false);

    m_kinematicGroup = new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition, wxSize(200, 200),
                                         wxAUI_NB_BOTTOM | wxAUI_NB_TAB_MOVE);
    m_kinematicTreeBar =
        new twVNKinematicTreeBar(m_kinematicGroup, Command::KinematicTreeBar, "Kinematic tree", treeIcon);
    m_nodePropertiesBar = new twVNNodePropertiesBar(m_kinematicGroup, Command::NodePropertiesBar,
                                                    "Node properties ", propertiesIcon);
    InsertTab(m_kinematicGroup, 0, m_kinematicTreeBar, true);
    InsertTab(m_kinematicGroup, 1, m_nodePropertiesBar, false);

    for (wxAuiNotebook* group : {m_simulationGroup, m_kinematicGroup})
        group->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, [this, group](wxAuiNotebookEvent& event) {
            event.Skip();
            // The pane caption and icon follow the selected tab, since a notebook pane has a
            // single caption.
            UpdateGroupCaption(group);
        });

    m_outputBar = new twVNOutputBar(this, Command::OutputBar, "Output", wxNullBitmap);
    m_sliderBar = new twVNSliderProgressBar(this, Command::ControlBar, "Control", wxNullBitmap);

    // The side bars take the outer layer, so that they run the full height beside output and control.
    m_dockManager.AddPane(m_simulationGroup, wxAuiPaneInfo()
                                                 .Name("SimulationTree")
                                                 .Caption(m_simulationTreeBar->GetTitle())
                                                 .Icon(treeIcon)
                                                 .Left()
                                                 .Layer(1)
                                                 .BestSize(SimulationBarWidth, 200)
                                                 .MinSize(120, 100)
                                                 .CloseButton(true)
                                                 .MaximizeButton(false));
    // Both side groups use layer 1, which puts them outside the bottom bars' layer 0.
    m_dockManager.AddPane(m_kinematicGroup, wxAuiPaneInfo()
                                                .Name("KinematicTree")
                                                .Caption(m_kinematicTreeBar->GetTitle())
                                                .Icon(treeIcon)
                                                .Right()
                                                .Layer(1)
                                                .BestSize(KinematicBarWidth, 200)
                                                .MinSize(120, 100)
                                                .CloseButton(true));
    // Row 1 puts the output bar above the control bar in row 0 on the same bottom dock.
    m_dockManager.AddPane(m_outputBar, wxAuiPaneInfo()
                                           .Name("Output")
                                           .Caption(m_outputBar->GetTitle())
                                           .Bottom()
                                           .Layer(0)
                                           .Row(1)
                                           .BestSize(150, 150)
                                           .MinSize(100, 60)
                                           .CloseButton(true));
    m_dockManager.AddPane(m_sliderBar, wxAuiPaneInfo()
                                           .Name("Control")
                                           .Caption(m_sliderBar->GetTitle())
                                           .Bottom()
                                           .Layer(0)
                                           .Row(0)
                                           .BestSize(150, 150)
                                           .MinSize(100, 60)
                                           .CloseButton(true));

    // View > Toolbars: every bar, toolbars first, then the customisation.
    for (const auto& [id, title] : std::initializer_list<std::pair<int, wxString>>{
             {Command::MainToolBar, StandardTitle},
             {Command::SimulationToolBar, SimulationTitle},
             {Command::SimulationTreeBar, m_simulationTreeBar->GetTitle()},
             {Command::SimulationPropertiesBar, m_simulationPropertiesBar->GetTitle()},
             {Command::KinematicTreeBar, m_kinematicTreeBar->GetTitle()},
             {Command::NodePropertiesBar, m_nodePropertiesBar->GetTitle()},
             {Command::OutputBar, m_outputBar->GetTitle()},
             {Command::ControlBar, m_sliderBar->GetTitle()}})
        m_toolbarsMenu->AppendCheckItem(Command::WindowId(id), title);
    m_toolbarsMenu->AppendSeparator();
    // A plain item, not a check item, so the context menu copies it as a command rather than as a
    // bar switch.
    m_toolbarsMenu->Append(Command::WindowId(Command::ViewCustomize), "Customize...");
    return true;
}

void CMainFrame::InsertTab(wxAuiNotebook* group, std::size_t index, twVNDockingBar* bar, bool select) {
    // The title serves as tab text and tooltip, and the icon comes from the bar.
    group->InsertPage(index, bar, bar->GetTitle(), select, bar->GetIcon());
    group->SetPageToolTip(index, bar->GetTitle());
}

// An empty group has no selection and keeps its caption; a page that is not a docking bar changes
// nothing.
void CMainFrame::UpdateGroupCaption(wxAuiNotebook* group) {
    const int selection = group->GetSelection();
    if (selection == wxNOT_FOUND)
        return;
    wxAuiPaneInfo& pane = m_dockManager.GetPane(group);
    if (!pane.IsOk())
        return;
    if (const auto* bar = dynamic_cast<twVNDockingBar*>(group->GetPage(static_cast<size_t>(selection)))) {
        pane.Caption(bar->GetTitle()).Icon(bar->GetIcon());
        m_dockManager.Update();
    }
}

// ---- Bars: which, where, shown ----

twVNDockingBar* CMainFrame::FindBar(int controlNumber) const {
    // Only the six docking bars are searched; the two toolbars are plain wxAuiToolBar and are
    // handled by their command numbers directly.
    for (twVNDockingBar* bar : std::initializer_list<twVNDockingBar*>{
             m_simulationTreeBar, m_simulationPropertiesBar, m_kinematicTreeBar, m_nodePropertiesBar,
             m_outputBar, m_sliderBar})
        if (bar != nullptr && bar->GetControlNumber() == controlNumber)
            return bar;
    return nullptr;
}

wxAuiNotebook* CMainFrame::GroupOf(const twVNDockingBar* bar) const {
    if (bar == m_simulationTreeBar || bar == m_simulationPropertiesBar)
        return m_simulationGroup;
    if (bar == m_kinematicTreeBar || bar == m_nodePropertiesBar)
        return m_kinematicGroup;
    return nullptr;
}

bool CMainFrame::IsBarShown(int controlNumber) const {
    // GetPane is not const in the toolkit, although nothing is changed here.
    auto& manager = const_cast<twVNDockManager&>(m_dockManager);
    if (controlNumber == Command::MainToolBar)
        return m_mainToolBar != nullptr && manager.GetPane(m_mainToolBar).IsShown();
    if (controlNumber == Command::SimulationToolBar)
        return m_simulationToolBar != nullptr && manager.GetPane(m_simulationToolBar).IsShown();
    twVNDockingBar* bar = FindBar(controlNumber);
    if (bar == nullptr)
        return false;
    // A grouped bar counts as shown only while its group's pane is shown and it is still one of
    // the group's tabs.
    if (wxAuiNotebook* group = GroupOf(bar))
        return manager.GetPane(group).IsShown() && group->GetPageIndex(bar) != wxNOT_FOUND;
    return manager.GetPane(bar).IsShown();
}

// Three cases: a grouped bar adds or removes its tab, a toolbar or a lone bar shows or hides its
// pane, and an unknown number changes nothing without a layout update.
void CMainFrame::ShowBar(int controlNumber, bool show) {
    wxWindow* paneWindow = nullptr;
    if (controlNumber == Command::MainToolBar)
        paneWindow = m_mainToolBar;
    else if (controlNumber == Command::SimulationToolBar)
        paneWindow = m_simulationToolBar;
    twVNDockingBar* bar = FindBar(controlNumber);
    wxAuiNotebook* group = GroupOf(bar);
    if (bar != nullptr && group == nullptr)
        paneWindow = bar;
    if (group != nullptr) {
        // A hidden tab leaves its group; the group's pane goes when its last tab has gone.
        const int index = group->GetPageIndex(bar);
        // Showing a bar that is already a tab, or hiding one that is not, leaves the tabs as they
        // are but still refreshes the group's pane and caption.
        if (show && index == wxNOT_FOUND) {
            // The tree tab stays in front of its properties tab.
            const bool tree = bar == m_simulationTreeBar || bar == m_kinematicTreeBar;
            // Inserted without selecting it, so the tab the user is looking at stays in front.
            InsertTab(group, tree ? 0 : group->GetPageCount(), bar, false);
            bar->Show();
        } else if (!show && index != wxNOT_FOUND) {
            group->RemovePage(static_cast<size_t>(index));
            bar->Hide();
        }
        // A group whose last tab has gone hides its pane, and the first tab shown again brings the
        // pane back.
        m_dockManager.GetPane(group).Show(group->GetPageCount() > 0);
        UpdateGroupCaption(group);
    } else if (paneWindow != nullptr) {
        m_dockManager.GetPane(paneWindow).Show(show);
    } else {
        return;
    }
    m_dockManager.Update();
}

void CMainFrame::ResetLayout() {
    // Every tab returns, each tree is selected, and then the default perspective is loaded over
    // the result.
    for (int id : {Command::SimulationTreeBar, Command::SimulationPropertiesBar, Command::KinematicTreeBar,
                   Command::NodePropertiesBar})
        ShowBar(id, true);
    m_simulationGroup->SetSelection(
        static_cast<size_t>(m_simulationGroup->GetPageIndex(m_simulationTreeBar)));
    m_kinematicGroup->SetSelection(static_cast<size_t>(m_kinematicGroup->GetPageIndex(m_kinematicTreeBar)));
    m_dockManager.LoadPerspective(m_defaultPerspective, true);
    // The status bar is only toggled back on; one that is already shown stays as it is.
    if (GetStatusBar() != nullptr && !GetStatusBar()->IsShown())
        OnViewStatusBar();
}

void CMainFrame::ApplySavedLayout() {
    // Without stored settings the frame is still placed from the default size; only the steps
    // after the early return need a stored layout.
    const std::optional<twVNShellSettings::Layout> layout = m_settings.ReadLayout();
    std::vector<wxRect> areas;
    // The primary display first.
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
        const wxDisplay display(i);
        // Inserting at the front puts the primary display's work area first, whatever its number
        // is.
        areas.insert(display.IsPrimary() ? areas.begin() : areas.end(), display.GetClientArea());
    }
    // The size stored is the client size, and the difference between the frame and client sizes
    // tells Place how much the border and bars add.
    const wxRect place = twVNWindowPlacement::Place(layout ? layout->position : std::nullopt,
                                                    layout ? wxSize(layout->width, layout->height) : wxSize(),
                                                    GetSize() - GetClientSize(), areas);
    // Setting the size inside the frame also keeps the toolkit from showing the window before the
    // window manager has told it the frame's size: the window manager then takes the position.
    Move(place.GetPosition());
    // The frame's client size as placed is also the normal place, the one that is saved until the
    // user moves or resizes the frame.
    SetClientSize(place.GetSize());
    m_normalPlace = place;
    if (!layout)
        return;
    // Maximising waits for the first Show, because a hidden frame cannot be maximised on every
    // platform.
    m_maximizeWhenShown = layout->maximized;
    if (!layout->statusBar && GetStatusBar() != nullptr) {
        GetStatusBar()->Hide();
        SendSizeEvent();
    }
    const std::string perspective = layout->perspective.utf8_string();
    // A perspective that names other panes, or misses one, would leave bars out of the layout; it
    // is ignored while the position, size, maximised state and status bar above still apply.
    if (!PerspectiveNamesExactly(perspective, PaneNames)) {
        AppTrace(
            L"WARNING: the saved layout does not describe this program's bars; the default layout is used.");
        return;
    }
    // Hidden tabs are removed before the perspective loads, so that a group left without tabs can
    // be hidden below.
    for (int id : layout->hiddenTabs)
        if (GroupOf(FindBar(id)) != nullptr)
            ShowBar(id, false);
    // A perspective that names the right panes but does not load falls back to the default.
    if (!m_dockManager.LoadPerspective(layout->perspective, false)) {
        AppTrace(L"WARNING: the saved layout could not be read; the default layout is used.");
        m_dockManager.LoadPerspective(m_defaultPerspective, false);
    }
    // Captions are the program's, not the saved file's; a group without tabs stays hidden.
    m_dockManager.GetPane(m_mainToolBar).Caption(StandardTitle);
    m_dockManager.GetPane(m_simulationToolBar).Caption(SimulationTitle);
    m_dockManager.GetPane(m_outputBar).Caption(m_outputBar->GetTitle());
    m_dockManager.GetPane(m_sliderBar).Caption(m_sliderBar->GetTitle());
    m_dockManager.GetPane(m_view).CenterPane().Show();
    // A group is hidden even if the saved perspective shows it, when all its tabs were hidden.
    for (wxAuiNotebook* group : {m_simulationGroup, m_kinematicGroup}) {
        if (group->GetPageCount() == 0)
            m_dockManager.GetPane(group).Hide();
        UpdateGroupCaption(group);
    }
    m_dockManager.Update();
}

void CMainFrame::SaveLayout() {
    twVNShellSettings::Layout layout;
    // The perspective is saved as the manager holds it; the tab set is stored alongside it because
    // a perspective only knows panes, not notebook tabs.
    layout.perspective = m_dockManager.SavePerspectiveAsGiven();
    for (int id : {Command::SimulationTreeBar, Command::SimulationPropertiesBar, Command::KinematicTreeBar,
                   Command::NodePropertiesBar}) {
        twVNDockingBar* bar = FindBar(id);
        if (GroupOf(bar)->GetPageIndex(bar) == wxNOT_FOUND)
            layout.hiddenTabs.push_back(id);
    }
    layout.statusBar = GetStatusBar() != nullptr && GetStatusBar()->IsShown();
    // Also true for a frame never shown that still waits to be maximised, so loading and saving
    // without showing keeps the state.
    layout.maximized = IsMaximized() || (m_maximizeWhenShown && !IsShown());
    // Taken before the place is stored, so a frame in its normal state saves its current size,
    // while a maximised one keeps the last normal size.
    RememberNormalPlace();
    layout.position = m_normalPlace.GetPosition();
    layout.width = m_normalPlace.width;
    layout.height = m_normalPlace.height;
    m_settings.WriteLayout(layout);
}

// ---- Commands ----

void CMainFrame::BindCommands() {
    BindCommand(Command::FileNew, &CMainFrame::OnFileNew);
    BindCommand(Command::FileOpen, &CMainFrame::OnFileOpen);
    BindCommand(Command::FileSave, &CMainFrame::OnFileSave);
    BindCommand(Command::FileSaveAs, &CMainFrame::OnFileSaveAs);
    BindCommandRange(Command::FileRecent1, Command::FileRecent1 + Command::RecentFileCount - 1,
                     &CMainFrame::OnRecentFile);
    BindCommand(Command::AppExit, &CMainFrame::OnAppExit);
    BindCommand(Command::AppAbout, &CMainFrame::OnAppAbout);
    BindCommand(Command::NextPane, &CMainFrame::OnNextPane);
    BindCommand(Command::PreviousPane, &CMainFrame::OnPreviousPane);
    BindCommand(Command::EditCopy, &CMainFrame::OnEditCopy);
    BindCommand(Command::EditPaste, &CMainFrame::OnEditPaste);
    BindCommand(Command::SimulationSetToBegin, &CMainFrame::OnSimulationSetToBegin);
    BindCommand(Command::SimulationPlay, &CMainFrame::OnSimulationPlay);
    BindCommand(Command::SimulationNextOperation, &CMainFrame::OnSimulationNextOperation);
    BindCommand(Command::SimulationStop, &CMainFrame::OnSimulationStop);
    BindCommand(Command::SimulationSetToEnd, &CMainFrame::OnSimulationSetToEnd);
    BindCommand(Command::SimulationReset, &CMainFrame::OnSimulationReset);
    BindCommand(Command::UtilitiesReadMachineDefinition, &CMainFrame::OnReadMachineDefinition);
    BindCommand(Command::UtilitiesExportStock, &CMainFrame::OnExportStock);
    BindCommand(Command::UtilitiesRecord, &CMainFrame::OnRecord);
    BindCommand(Command::ViewCustomize, &CMainFrame::OnViewCustomize);
    BindCommand(Command::ViewStatusBar, &CMainFrame::OnViewStatusBar);
    BindCommandRange(Command::LookFirst, Command::LookLast, &CMainFrame::OnApplicationLook);
    // Each bar command toggles its bar, and its menu item's check follows IsBarShown on every
    // update-UI pass.
    for (int id : {Command::MainToolBar, Command::SimulationToolBar, Command::SimulationTreeBar,
                   Command::SimulationPropertiesBar, Command::KinematicTreeBar, Command::NodePropertiesBar,
                   Command::OutputBar, Command::ControlBar}) {
        BindCommandRange(id, id, &CMainFrame::OnToggleBar);
        Bind(
            wxEVT_UPDATE_UI, [this, id](wxUpdateUIEvent& event) { event.Check(IsBarShown(id)); },
            Command::WindowId(id));
    }

    // Update-UI: what a running call forbids is disabled; the looks and the status bar carry marks.
    const auto enableUnlessRunning = [this](wxUpdateUIEvent& event) {
        // These commands are refused while a call runs, and update-UI greys them at the same time.
        event.Enable(m_document.CanChangeSimulation());
    };
    // SimulationStop is not in this list, so it stays enabled during a running call.
    for (int id : {Command::FileNew, Command::FileOpen, Command::FileSave, Command::FileSaveAs,
                   Command::SimulationSetToBegin, Command::SimulationPlay, Command::SimulationNextOperation,
                   Command::SimulationSetToEnd, Command::SimulationReset, Command::UtilitiesExportStock,
                   Command::UtilitiesReadMachineDefinition})
        Bind(wxEVT_UPDATE_UI, enableUnlessRunning, Command::WindowId(id));
    // The recording item says whether a recording runs; starting or stopping one inside a running
    // call would change the library under that call, so it is disabled then as well.
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& event) {
            event.Enable(m_document.CanChangeSimulation());
            event.SetText(Wide(m_document.OnUpdateRecord()));
        },
        Command::WindowId(Command::UtilitiesRecord));
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& event) {
            // Enabled only for entries the history holds; with three files, the fourth recent ID
            // and above are greyed.
            const auto index =
                static_cast<std::size_t>(Command::FromWindowId(event.GetId()) - Command::FileRecent1);
            event.Enable(index < m_recentFiles.GetCount() && m_document.CanChangeSimulation());
        },
        Command::WindowId(Command::FileRecent1),
        Command::WindowId(Command::FileRecent1 + Command::RecentFileCount - 1));
    // Cut and Undo have no handler anywhere.
    for (int id : {Command::EditCut, Command::EditUndo})
        Bind(
            wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(false); }, Command::WindowId(id));
    // The look items are checked by comparing with m_currentLook, so a stored number that is no
    // look checks none of them.
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& event) {
            event.Check(Command::FromWindowId(event.GetId()) == m_currentLook);
        },
        Command::WindowId(Command::LookFirst), Command::WindowId(Command::LookLast));
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& event) {
            event.Check(GetStatusBar() != nullptr && GetStatusBar()->IsShown());
        },
        Command::WindowId(Command::ViewStatusBar));

    // The accelerators of the original table; Ctrl+N and Ctrl+S come from the menu texts, which the
    // toolkit turns into accelerators of their own.
    using Command::WindowId;
    // F6 and Shift+F6 step the keyboard focus through the panes; the Cut and Undo keys reach only
    // update-UI handlers that disable them.
    wxAcceleratorEntry entries[] = {{wxACCEL_CTRL, 'C', WindowId(Command::EditCopy)},
                                    {wxACCEL_CTRL, WXK_INSERT, WindowId(Command::EditCopy)},
                                    {wxACCEL_CTRL, 'V', WindowId(Command::EditPaste)},
                                    {wxACCEL_SHIFT, WXK_INSERT, WindowId(Command::EditPaste)},
                                    {wxACCEL_CTRL, 'X', WindowId(Command::EditCut)},
                                    {wxACCEL_SHIFT, WXK_DELETE, WindowId(Command::EditCut)},
                                    {wxACCEL_CTRL, 'Z', WindowId(Command::EditUndo)},
                                    {wxACCEL_ALT, WXK_BACK, WindowId(Command::EditUndo)},
                                    {wxACCEL_NORMAL, WXK_F6, WindowId(Command::NextPane)},
                                    {wxACCEL_SHIFT, WXK_F6, WindowId(Command::PreviousPane)}};
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(std::size(entries)), entries));
}

// Also run once from CreateContents with the stored look, which is why the look is written back
// here as well.
void CMainFrame::OnApplicationLook(int command) {
    m_currentLook = command;
    // A number that is no look changes nothing on the screen but is still the current one.
    if (const std::optional<twVNLook> look = FindLook(command))
        ApplyLook(*look);
    // Written even for a number that is no look, so the stored setting matches the current one.
    m_settings.WriteLook(command);
}

void CMainFrame::OnToggleBar(int command) {
    ShowBar(command, !IsBarShown(command));
}

void CMainFrame::OnViewStatusBar() {
    if (wxStatusBar* status = GetStatusBar()) {
        // The size event lays the frame out again so that the client area takes or gives back the
        // bar's height.
        status->Show(!status->IsShown());
        SendSizeEvent();
    }
}

void CMainFrame::OnViewCustomize() {
    // Created on first use and then shown and raised again; ShutDown destroys it.
    if (m_customize == nullptr)
        m_customize = new twVNCustomizeDialog(*this);
    m_customize->Show();
    m_customize->Raise();
}

void CMainFrame::OnNextPane() {
    MoveFocusToPane(1);
}

void CMainFrame::OnPreviousPane() {
    MoveFocusToPane(-1);
}

void CMainFrame::MoveFocusToPane(int step) {
    // The shown panes in the order they stand on the screen: left, centre, right, then the bars
    // along the bottom from the top down.
    std::vector<wxWindow*> panes;
    // The order here is the cycling order.
    for (wxWindow* pane : std::initializer_list<wxWindow*>{m_simulationGroup, m_view, m_kinematicGroup,
                                                           m_outputBar, m_sliderBar})
        if (pane != nullptr && pane->IsShown() && m_dockManager.GetPane(pane).IsShown())
            panes.push_back(pane);
    if (panes.empty())
        return;
    const wxWindow* focus = wxWindow::FindFocus();
    const auto current = std::find_if(panes.begin(), panes.end(), [&](wxWindow* pane) {
        return focus != nullptr && (focus == pane || pane->IsDescendant(const_cast<wxWindow*>(focus)));
    });
    // From outside every pane (a toolbar, nothing), F6 goes to the first and Shift+F6 to the last.
    const auto count = static_cast<std::ptrdiff_t>(panes.size());
    // For example, with five panes shown and the focus in the slider bar (index 4), F6 gives (4 +
    // 1) mod 5 = 0, the simulation group. From outside all panes, F6 starts from -1 and lands on
    // 0; Shift+F6 starts from 5 and lands on 4.
    const std::ptrdiff_t from = current == panes.end() ? (step > 0 ? -1 : count) : current - panes.begin();
    // Adding count before the second modulo keeps a step back from 0 positive: (-1 mod 5 + 5) mod
    // 5 = 4.
    wxWindow* pane = panes[static_cast<std::size_t>(((from + step) % count + count) % count)];
    wxWindow* target = pane;
    // For a group, the focus goes to its current tab's focus target when that tab offers one;
    // otherwise the pane window itself takes it.
    if (auto* group = dynamic_cast<wxAuiNotebook*>(pane))
        pane = group->GetCurrentPage();
    if (auto* bar = dynamic_cast<twVNDockingBar*>(pane); bar != nullptr && bar->GetFocusTarget() != nullptr)
        target = bar->GetFocusTarget();
    target->SetFocus();
}

void CMainFrame::OnEditCopy() {
    // Copy and paste act only on the output bar, and only while it holds the clipboard focus;
    // elsewhere the keys do nothing here.
    if (m_outputBar != nullptr && m_outputBar->HasClipboardFocus())
        m_outputBar->Copy();
}

void CMainFrame::OnEditPaste() {
    if (m_outputBar != nullptr && m_outputBar->HasClipboardFocus())
        m_outputBar->Paste();
}

void CMainFrame::OnFileNew() {
    wxGetApp().OnFileNew();
}

void CMainFrame::OnFileOpen() {
    wxGetApp().OnFileOpen();
}

void CMainFrame::OnFileSave() {
    wxGetApp().OnFileSave();
}

void CMainFrame::OnFileSaveAs() {
    wxGetApp().OnFileSaveAs();
}

void CMainFrame::OnRecentFile(int command) {
    // The command's offset from the first recent entry is the history index: FileRecent1 + 2 opens
    // the third file.
    wxGetApp().OnRecentFile(static_cast<std::size_t>(command - Command::FileRecent1));
}

void CMainFrame::OnAppAbout() {
    wxGetApp().OnAppAbout();
}

void CMainFrame::OnAppExit() {
    // Goes through OnClose like any other close, so the document can still keep the window open.
    Close();
}

void CMainFrame::OnSimulationSetToBegin() {
    m_document.OnSimulationSetToBegin();
}

void CMainFrame::OnSimulationPlay() {
    m_document.OnSimulationPlay();
}

void CMainFrame::OnSimulationNextOperation() {
    m_document.OnSimulationNextOperation();
}

void CMainFrame::OnSimulationStop() {
    m_document.OnSimulationStop();
}

void CMainFrame::OnSimulationSetToEnd() {
    m_document.OnSimulationSetToEnd();
}

void CMainFrame::OnSimulationReset() {
    m_document.OnSimulationReset();
}

void CMainFrame::OnReadMachineDefinition() {
    m_document.OnReadMachineDefinition();
}

void CMainFrame::OnExportStock() {
    m_document.OnExportStock();
}

void CMainFrame::OnRecord() {
    m_document.OnRecord();
}

// Every recent entry is removed, and the position of the first one found is kept. Then either a
// greyed "Recent File" placeholder or one labelled entry per history file is inserted there. With
// no recent entry found, the position is unknown and the menu is left without any.
void CMainFrame::UpdateRecentFileMenu() {
    if (m_fileMenu == nullptr)
        return;
    using Command::WindowId;
    // The entries sit where the placeholder was: after the separator that follows Save As.
    int position = wxNOT_FOUND;
    for (int command = Command::FileRecent1; command < Command::FileRecent1 + Command::RecentFileCount;
         ++command) {
        if (wxMenuItem* item = m_fileMenu->FindItem(WindowId(command))) {
            if (position == wxNOT_FOUND) {
                size_t at = 0;
                m_fileMenu->FindChildItem(WindowId(command), &at);
                position = static_cast<int>(at);
            }
            m_fileMenu->Destroy(item);
        }
    }
    if (position == wxNOT_FOUND)
        return;
    const wxString help = Wide(PromptOf(Command::FileRecent1).help);
    if (m_recentFiles.GetCount() == 0) {
        // The placeholder keeps the first recent ID, so update-UI and the range binding still
        // cover it.
        m_fileMenu->Insert(static_cast<size_t>(position), WindowId(Command::FileRecent1), "Recent File",
                           help);
        m_fileMenu->Enable(WindowId(Command::FileRecent1), false);
        return;
    }
    for (std::size_t i = 0; i < m_recentFiles.GetCount(); ++i)
        m_fileMenu->Insert(static_cast<size_t>(position) + i,
                           WindowId(Command::FileRecent1 + static_cast<int>(i)),
                           RecentFileLabel(i, PathFromToolkit(m_recentFiles.GetHistoryFile(i))), help);
}

// ---- Looks ----

void CMainFrame::ApplyLook(const twVNLook& look) {
    // The native look uses the toolkit's default arts and null colours, which return the frame and
    // status bar to the platform's own colours.
    if (look.native) {
        m_dockManager.SetArtProvider(new wxAuiDefaultDockArt);
        for (wxAuiToolBar* toolbar : {m_mainToolBar, m_simulationToolBar})
            toolbar->SetArtProvider(new wxAuiDefaultToolBarArt);
        for (wxAuiNotebook* group : {m_simulationGroup, m_kinematicGroup})
            group->SetArtProvider(new twVNTabArt);
        SetBackgroundColour(wxNullColour);
        if (GetStatusBar() != nullptr) {
            GetStatusBar()->SetBackgroundColour(wxNullColour);
            GetStatusBar()->SetForegroundColour(wxNullColour);
        }
    } else {
        // Each look colour goes to the dock art's background, sash, border, gripper and both
        // caption states, with the gradient direction chosen by the look.
        auto* dockArt = new wxAuiDefaultDockArt;
        dockArt->SetColour(wxAUI_DOCKART_BACKGROUND_COLOUR, LookColour(look.background));
        dockArt->SetColour(wxAUI_DOCKART_SASH_COLOUR, LookColour(look.background));
        dockArt->SetColour(wxAUI_DOCKART_BORDER_COLOUR, LookColour(look.border));
        dockArt->SetColour(wxAUI_DOCKART_GRIPPER_COLOUR, LookColour(look.border));
        dockArt->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR, LookColour(look.caption));
        dockArt->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_GRADIENT_COLOUR, LookColour(look.captionGradient));
        dockArt->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_TEXT_COLOUR, LookColour(look.captionText));
        dockArt->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_COLOUR, LookColour(look.inactiveCaption));
        dockArt->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_GRADIENT_COLOUR,
                           LookColour(look.inactiveCaptionGradient));
        dockArt->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_TEXT_COLOUR, LookColour(look.inactiveCaptionText));
        dockArt->SetMetric(wxAUI_DOCKART_GRADIENT_TYPE,
                           look.verticalGradient ? wxAUI_GRADIENT_VERTICAL : wxAUI_GRADIENT_NONE);
        m_dockManager.SetArtProvider(dockArt);
        for (wxAuiToolBar* toolbar : {m_mainToolBar, m_simulationToolBar})
            toolbar->SetArtProvider(new twVNToolBarArt(LookColour(look.toolbar)));
        for (wxAuiNotebook* group : {m_simulationGroup, m_kinematicGroup}) {
            auto* tabArt = new twVNTabArt;
            tabArt->SetColour(LookColour(look.inactiveTab));
            tabArt->SetActiveColour(LookColour(look.activeTab));
            group->SetArtProvider(tabArt);
        }
        SetBackgroundColour(LookColour(look.background));
        if (GetStatusBar() != nullptr) {
            GetStatusBar()->SetBackgroundColour(LookColour(look.statusBar));
            GetStatusBar()->SetForegroundColour(LookColour(look.statusText));
        }
    }
    // Every docking bar applies the look to its own controls, which the art providers above do not
    // reach.
    for (twVNDockingBar* bar : std::initializer_list<twVNDockingBar*>{
             m_simulationTreeBar, m_simulationPropertiesBar, m_kinematicTreeBar, m_nodePropertiesBar,
             m_outputBar, m_sliderBar})
        bar->ApplyLook(look);
    // Update lays the panes out with the new art, and Refresh with Update repaints the frame now
    // rather than on the next paint.
    m_dockManager.Update();
    Refresh();
    Update();
}

// ---- Close and shut-down ----

void CMainFrame::OnClose(wxCloseEvent& event) {
    // A close while the frame is already closing (a box of the document's close runs a loop of its
    // own) waits for that one.
    if (m_closing) {
        // Vetoed when possible; a close that cannot be vetoed is ignored here, since the close
        // already under way finishes the job.
        if (event.CanVeto())
            event.Veto();
        return;
    }
    // DecideClose returns what to do: stay vetoes, hide keeps the frame alive without showing it,
    // and close runs the shut-down.
    switch (DecideClose(m_document, event.CanVeto())) {
    case twVNCloseAction::Stay:
        event.Veto();
        return;
    case twVNCloseAction::Hide:
        Hide();
        return;
    case twVNCloseAction::Close:
        ShutDown();
        return;
    }
}

void CMainFrame::ShutDown() {
    // Set first, so that any close asked for during the boxes below is turned away by OnClose.
    m_closing = true;
    try {
        // The layout is saved while the frame still has its real size and bars; a failure is only
        // traced and the shut-down goes on.
        SaveLayout();
        m_settings.WriteLook(m_currentLook);
    } catch (...) {
        AppTrace(L"EXCEPTION: saving the layout failed.");
    }
    // Closing the document resets the simulation, which clears the bars and the view's lists: both
    // must still exist.
    Guarded([&] { wxGetApp().CloseDocument(); });
    // Set only after the document is closed, since HasMainWindow must stay true while closing it
    // updates the bars and the view.
    m_shuttingDown = true;
    if (m_customize != nullptr)
        m_customize->Destroy();
    m_customize = nullptr;
    ReleaseView();
    // The application is told before the manager lets the frame go; Destroy then deletes the frame
    // later, when the toolkit is idle.
    wxGetApp().OnMainFrameClosing(this);
    m_dockManager.UnInit();
    m_dockManagerActive = false;
    Destroy();
}

void CMainFrame::ReleaseView() {
    if (m_view == nullptr)
        return;
    // m_view is cleared first, so no later update finds the view while it is being taken apart.
    twVNViewWindow* view = std::exchange(m_view, nullptr);
    // The context goes while its window still exists; from now on no update reaches a view.
    view->ReleaseContext();
    m_dockManager.DetachPane(view);
    // The pane is detached before the window is destroyed, so the manager keeps no pointer to it.
    view->Destroy();
}

bool CMainFrame::HasMainWindow() const {
    // False from the moment the document has closed during shut-down, and while the toolkit
    // deletes the frame.
    return !m_shuttingDown && !IsBeingDeleted();
}

CVornalApplicationDoc* CMainFrame::GetActiveDocument() const {
    return HasMainWindow() ? &m_document : nullptr;
}

void CMainFrame::CloseMainWindow() {
    Close();
}

void CMainFrame::EndProcess(int exitCode) {
    wxGetApp().EndProcess(exitCode);
}

void CMainFrame::SetTitle(const misc::twstring& title) {
    // An empty title shows as "Untitled", followed by " - " and the application title.
    wxFrame::SetTitle((title.empty() ? wxString("Untitled") : Wide(title)) + " - " + ApplicationTitle);
}

// ---- Drops, context menu, idle ----

bool CMainFrame::DropFiles(const wxArrayString& files) {
    // A drop onto a frame that is shutting down, or during a running call, is rejected, and the
    // toolkit treats the files as not taken.
    if (!HasMainWindow())
        return false;
    if (!m_document.CanChangeSimulation()) {
        ShowStatusText(RefusedText);
        return false;
    }
    // Files are queued, and only the first drop while nothing is being opened schedules
    // OpenDroppedFiles; later drops join the queue that the running loop works through.
    for (const wxString& file : files)
        m_droppedFiles.push_back(file);
    // The drop's own callback must return before any question is asked or a file is imported.
    if (!m_openingDroppedFiles)
        CallAfter(&CMainFrame::OpenDroppedFiles);
    return true;
}

// The flag keeps a nested call, made from another message loop during an open, from opening files
// out of order.
void CMainFrame::OpenDroppedFiles() {
    if (m_openingDroppedFiles)
        return;
    m_openingDroppedFiles = true;
    while (!m_droppedFiles.empty() && HasMainWindow()) {
        // This can run inside another call's message loop: what arrived then waits for nothing.
        if (!m_document.CanChangeSimulation()) {
            // Once a call is running, every queued file is dropped with one refusal message rather
            // than one per file.
            m_droppedFiles.clear();
            ShowStatusText(RefusedText);
            break;
        }
        const wxString file = m_droppedFiles.front();
        m_droppedFiles.pop_front();
        // Each file is taken off the queue before it is opened, so a failed open is not tried
        // again.
        Guarded([&] { wxGetApp().OpenDocumentFile(file); });
    }
    m_openingDroppedFiles = false;
}

void CMainFrame::OnContextMenu(wxContextMenuEvent& event) {
    // Only over the frame's own space (captions, dock space) and the toolbars: the bars' controls
    // have menus of their own.
    wxObject* source = event.GetEventObject();
    // The event object tells which window asked; other windows' requests are passed on with Skip.
    if (source != this && dynamic_cast<wxAuiToolBar*>(source) == nullptr) {
        event.Skip();
        return;
    }
    wxMenu menu;
    // The menu copies the Toolbars submenu with the same IDs, so a choice runs the same bindings.
    // The checks are set here from IsBarShown because a popup copy gets no update-UI pass of its
    // own.
    for (wxMenuItem* item : m_toolbarsMenu->GetMenuItems()) {
        if (item->IsSeparator())
            menu.AppendSeparator();
        else if (item->IsCheckable())
            menu.AppendCheckItem(item->GetId(), item->GetItemLabel())
                ->Check(IsBarShown(Command::FromWindowId(item->GetId())));
        else
            menu.Append(item->GetId(), item->GetItemLabel());
    }
    PopupMenu(&menu);
}

// A maximise deferred by ApplySavedLayout happens once, on the first Show after it.
bool CMainFrame::Show(bool show) {
    const bool changed = wxFrame::Show(show);
    if (show && m_maximizeWhenShown) {
        m_maximizeWhenShown = false;
        Maximize();
    }
    return changed;
}

wxRect CMainFrame::CurrentPlace() const {
    return wxRect(GetPosition(), GetClientSize());
}

// Only a shown frame in its normal state is recorded, so a maximised, minimised or full-screen
// size never becomes the saved size; an empty size is ignored.
void CMainFrame::RememberNormalPlace() {
    if (!IsShown() || IsMaximized() || IsIconized() || IsFullScreen())
        return;
    if (const wxRect place = CurrentPlace(); place.width > 0 && place.height > 0)
        m_normalPlace = place;
}

void CMainFrame::OnIdle(wxIdleEvent& event) {
    event.Skip();
    // Taken when the window system's events have been handled: a maximise can bring the new size
    // and the maximised state in either order.
    RememberNormalPlace();
    // Nothing is updated once the shut-down has begun.
    wxStatusBar* status = GetStatusBar();
    if (status == nullptr || m_shuttingDown)
        return;
    for (std::size_t i = 0; i < IndicatorKeys.size(); ++i) {
        const bool on = wxGetKeyState(IndicatorKeys[i]);
        // A pane is rewritten when the key state changed or when its text disagrees with the
        // state. With Caps Lock on and the pane empty, "CAP" is written even if the stored state
        // already said on.
        if (on != m_indicators[i] || status->GetStatusText(static_cast<int>(i) + 1).empty() == on) {
            m_indicators[i] = on;
            status->SetStatusText(on ? IndicatorTexts[i] : "", static_cast<int>(i) + 1);
        }
    }
}
