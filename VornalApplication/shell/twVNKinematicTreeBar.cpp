/*
 * Docking bar holding a kinematic tree control. Selecting or activating an entry passes it to
 * ChooseKinematicEntry with the main active document, and SetupTree refills the tree through
 * BuildKinematicTree.
 */
#include "twVNKinematicTreeBar.h"

#include "MainFrm.h"
#include "twVNTreeCtrl.h"

#include "document/VornalApplicationDoc.h"

twVNKinematicTreeBar::twVNKinematicTreeBar(wxWindow* parent, int controlNumber, const wxString& title,
                                           const wxBitmap& icon)
    : twVNDockingBar(parent, controlNumber, title, icon),
      m_wndTree(new twVNKinematicTreeCtrl(this, MakeTreeImages(6))) {
    SetContent(m_wndTree, wxSize(80, 80));
    // Selection and activation share this action, which does nothing while there is no active
    // document.
    const auto choose = [](const SimulationIndex& entry) {
        if (CVornalApplicationDoc* document = GetMainActiveDocument())
            ChooseKinematicEntry(*document, entry);
    };
    m_wndTree->OnEntrySelected(choose);
    m_wndTree->OnEntryActivated(choose);
}

void twVNKinematicTreeBar::SetupTree() {
    // The active document is handed over as it is, null included; BuildKinematicTree fills the
    // entries inside Rebuild.
    m_wndTree->Rebuild([](twTreeEntries& entries) { BuildKinematicTree(GetMainActiveDocument(), entries); });
}

void twVNKinematicTreeBar::ClearTree() {
    m_wndTree->Empty();
}

void twVNKinematicTreeBar::ApplyLook(const twVNLook& look) {
    // The base recolours the panel, then the tree takes the look's colours for its own items.
    twVNDockingBar::ApplyLook(look);
    m_wndTree->ApplyLook(look);
}
