#include "twVNSimulationTreeBar.h"

#include "MainFrm.h"
#include "twVNTreeCtrl.h"

#include "document/VornalApplicationDoc.h"

twVNSimulationTreeBar::twVNSimulationTreeBar(wxWindow* parent, int controlNumber, const wxString& title,
                                             const wxBitmap& icon)
    : twVNDockingBar(parent, controlNumber, title, icon),
      m_wndTree(new twVNSimulationTreeCtrl(this, MakeTreeImages(4))) {
    SetContent(m_wndTree, wxSize(80, 80));
    m_wndTree->OnEntrySelected([](const SimulationIndex& entry) {
        if (CVornalApplicationDoc* document = GetMainActiveDocument())
            SelectSimulationEntry(*document, entry);
    });
    // The time change is a blocking call with a message loop of its own, in which the tree can be
    // cleared or rebuilt: it runs once the double click has been handled, from a copy of the index.
    m_wndTree->OnEntryActivated([this](const SimulationIndex& entry) {
        if (!(entry.time >= 0.0f))
            return;
        CallAfter([entry] {
            if (CVornalApplicationDoc* document = GetMainActiveDocument())
                document->RunGuarded([&] { ActivateSimulationEntry(*document, entry); });
        });
    });
}

void twVNSimulationTreeBar::SetupTree() {
    m_wndTree->Rebuild([](twTreeEntries& entries) { BuildSimulationTree(GetMainActiveDocument(), entries); });
}

void twVNSimulationTreeBar::ClearTree() {
    m_wndTree->Empty();
}

void twVNSimulationTreeBar::ApplyLook(const twVNLook& look) {
    twVNDockingBar::ApplyLook(look);
    m_wndTree->ApplyLook(look);
}
