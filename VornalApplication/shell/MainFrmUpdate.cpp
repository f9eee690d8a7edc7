#include "MainFrm.h"

#include "VornalApplicationApp.h"

#include "twVNKinematicTreeBar.h"
#include "twVNNodePropertiesBar.h"
#include "twVNOutputBar.h"
#include "twVNSimulationPropertiesBar.h"
#include "twVNSimulationTreeBar.h"
#include "twVNSliderProgressBar.h"
#include "twVNToolkitStrings.h"
#include "twVNViewWindow.h"

#include "document/AppTrace.h"
#include "document/PropertyEdits.h"
#include "document/SettingsKeys.h"
#include "document/VornalApplicationDoc.h"
#include "document/twConversions.h"

#include "misc/twException.h"

#include <wx/app.h>
#include <wx/statusbr.h>

// The document's calls into the user interface. They run on the user-interface thread, also from
// inside the library's blocking time call and the NC import's progress report, so other frame code
// can be on the stack; none of them may throw.

namespace {

namespace Key = SettingsKeys;

misc::twstring Id(const Vornal::vnID& id) {
    return misc::ToString(id.GetID());
}

// A guarded body of an update operation: true when it completed. What fails is reported with the
// document's two reports, and the operation then ends without its closing trace line.
template <class Body>
bool Guard(CVornalApplicationDoc& document, Body&& body) {
    try {
        return document.RunGuarded(std::forward<Body>(body));
    } catch (...) {
        AppTrace(L"EXCEPTION: the report of a failed update failed.");
        return false;
    }
}

} // namespace

void CMainFrame::UpdateUI(const SimulationIndex& index) {
    AppTrace(L"Update UI");
    if (m_view == nullptr || !HasMainWindow())
        return;
    if (CVornalApplicationDoc* document = GetActiveDocument();
        document != nullptr && !Guard(*document, [&] {
            m_simulationTreeBar->SetupTree();
            m_simulationPropertiesBar->SetupProperties(index);
            m_kinematicTreeBar->SetupTree();
            m_nodePropertiesBar->SetupProperties(index.node);
        }))
        return;
    AppTrace(L"Update UI done");
}

void CMainFrame::UpdateUIProperties(const SimulationIndex& index) {
    AppTrace(L"Update UI Properties for prID = " + Id(index.process));
    if (m_view == nullptr || !HasMainWindow())
        return;
    if (CVornalApplicationDoc* document = GetActiveDocument();
        document != nullptr && !Guard(*document, [&] { m_simulationPropertiesBar->SetupProperties(index); }))
        return;
    AppTrace(L"Update UI Properties done for prID = " + Id(index.process));
}

void CMainFrame::UpdateNodeProperties(const Vornal::vnNodeID& node) {
    AppTrace(L"Update Node Properties for node = " + Id(node));
    if (m_view == nullptr || !HasMainWindow())
        return;
    if (CVornalApplicationDoc* document = GetActiveDocument();
        document != nullptr && !Guard(*document, [&] { m_nodePropertiesBar->SetupProperties(node); }))
        return;
    AppTrace(L"Update Node Properties done for node = " + Id(node));
}

void CMainFrame::UpdateOutputWindow(const misc::twstring& command, const SimulationIndex& index) {
    CVornalApplicationDoc* document = GetActiveDocument();
    if (m_view == nullptr || document == nullptr)
        return;
    // The command is compared as a whole: another letter case or an extra blank names nothing.
    Guard(*document, [&] {
        if (IsKey(command, Key::DumpOperation)) {
            AppTrace(L"Update Output Window for opID = " + Id(index.operation));
            m_outputBar->DumpOperation(index);
            AppTrace(L"Update Output Window done for opID = " + Id(index.operation));
        } else if (IsKey(command, Key::StockAreaDumpContour)) {
            AppTrace(L"Update Stock Area Contour Output Window");
            m_outputBar->DumpMeasurement(index);
        } else if (IsKey(command, Key::StockEdgesDumpContour)) {
            AppTrace(L"Update Stock Edges Contour Output Window");
            m_outputBar->DumpStockEdges(index);
        }
    });
}

void CMainFrame::UpdateProgress() {
    if (!m_progressPace.HoldProgress())
        ShowProgress();
}

void CMainFrame::ShowProgress() {
    CVornalApplicationDoc* document = GetActiveDocument();
    if (m_view == nullptr || document == nullptr)
        return;
    Guard(*document, [&] {
        Vornal::twVornalInterface* manager = document->GetManager();
        if (manager == nullptr)
            return;
        // Rounded to the nearest whole time; a NaN or a time beyond the integers is clamped, not cast.
        const int t = TimelinePosition(manager->GetSimulationTime());
        // The slider never moves back here: the user may have dragged it ahead of the run.
        if (m_sliderBar->GetSliderPosition() < t)
            m_sliderBar->SetSliderPosition(t);
        m_sliderBar->SetProgressPosition(t);
    });
}

void CMainFrame::SetStatusText(const misc::twstring& text) {
    if (!m_progressPace.HoldStatusText(text))
        ShowStatusText(text);
}

void CMainFrame::ShowStatusText(const misc::twstring& text) {
    wxStatusBar* status = GetStatusBar();
    if (status == nullptr || !HasMainWindow())
        return;
    status->SetStatusText(ToolkitText(text), 0);
    // Shown at once, also while a blocking call keeps the loop from painting.
    status->Update();
    Update();
}

void CMainFrame::ResetUI() {
    AppTrace(L"Reset UI");
    if (m_simulationTreeBar == nullptr || !HasMainWindow())
        return;
    m_simulationTreeBar->ClearTree();
    m_simulationPropertiesBar->ClearProperties();
    m_simulationPropertiesBar->Refresh();
    m_simulationPropertiesBar->Update();
    m_kinematicTreeBar->ClearTree();
    m_nodePropertiesBar->ClearProperties();
    m_nodePropertiesBar->Refresh();
    m_nodePropertiesBar->Update();
    m_outputBar->Clear();
    // No time or run of the simulation that went is left standing in the message pane.
    ShowIdleText();
    if (m_view != nullptr) {
        m_sliderBar->ResetTimeline();
        m_view->DeleteDisplayLists();
    }
}

void CMainFrame::ResetViews() {
    AppTrace(L"Reset Views");
    if (m_view != nullptr && HasMainWindow())
        m_view->ResetViewer();
}

void CMainFrame::InvalidateEdgeLines() {
    if (m_view != nullptr && HasMainWindow())
        m_view->DeleteEdgeLinesList();
}

void CMainFrame::InvalidateMeasureBox() {
    if (m_view != nullptr && HasMainWindow())
        m_view->DeleteMeasureBoxList();
}

bool CMainFrame::PumpMessages() {
    if (!HasMainWindow())
        return false;
    if (m_progressPace.TurnDue()) {
        ShowHeld(m_progressPace.TakeHeld());
        try {
            // Also runs queued calls, an idle cycle and pending deletions; the toolkit hands back
            // here any exception a handler let out while it dispatched.
            wxTheApp->Yield();
        } catch (const misc::twException& e) {
            Guard(m_document, [&] { throw e; });
        } catch (...) {
            Guard(m_document, [] { throw; });
        }
        m_progressPace.Turned();
    }
    // The main window closing, or the program asked to end, ends the caller's loop too; the main
    // loop still ends afterwards, since the toolkit keeps its own exit request.
    return HasMainWindow() && !wxGetApp().IsExitRequested();
}

void CMainFrame::BeginRun() {
    m_progressPace.BeginRun();
}

void CMainFrame::EndRun() {
    // However the run ended (its end, Stop, an answer, a failure), the status bar, the slider and
    // the timeline show where it stopped.
    ShowHeld(m_progressPace.EndRun());
}

void CMainFrame::ShowHeld(const twVNProgressPace::Held& held) {
    if (held.statusText)
        ShowStatusText(*held.statusText);
    if (held.progress)
        ShowProgress();
}

void CMainFrame::SetProgressPosition(int position) {
    if (m_sliderBar != nullptr && HasMainWindow())
        m_sliderBar->SetProgressPosition(position);
}

void CMainFrame::SetSliderPosition(int position) {
    if (m_sliderBar != nullptr && HasMainWindow())
        m_sliderBar->SetSliderPosition(position);
}

void CMainFrame::ResetTimeline() {
    if (m_sliderBar != nullptr && HasMainWindow())
        m_sliderBar->ResetTimeline();
}

void CMainFrame::UpdateAllViews() {
    if (m_view != nullptr && HasMainWindow()) {
        m_view->Invalidate();
        // An animated run draws every update it asks for.
        m_progressPace.RedrawAsked();
    }
}
