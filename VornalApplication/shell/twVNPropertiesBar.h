#pragma once

#include "twVNDockingBar.h"
#include "twVNPropertyGrid.h"

#include <wx/scopeguard.h>

#include <utility>

CVornalApplicationDoc* GetMainActiveDocument();

// What the two property bars share: a property grid that shows the bar's model and hands the
// user's edits to it, the dispatch of those edits to the main window's document, and the rebuild
// and clearing the frame asks for.
template <class Model>
class twVNPropertiesBar : public twVNDockingBar {
public:
    twVNPropertiesBar(wxWindow* parent, int controlNumber, const wxString& title, const wxBitmap& icon)
        : twVNDockingBar(parent, controlNumber, title, icon),
          m_grid(new twVNPropertyGrid(
              this, m_model.Grid(),
              [this](twGridItem* item, twVariant value) {
                  m_model.SetDocument(GetMainActiveDocument());
                  m_model.ChangePropertyValue(item, std::move(value));
              },
              DocumentAcceptsEdits)) {
        m_model.SetDispatch(DispatchToDocument);
        SetContent(m_grid, wxSize(120, 200));
    }

    // The grid goes before the model it shows, not with the window's children after it.
    ~twVNPropertiesBar() override { DestroyChildren(); }

    // Empties the grid (CMainFrame::ResetUI).
    void ClearProperties() {
        m_model.ClearProperties();
        m_grid->Mirror();
    }

    void ApplyLook(const twVNLook& look) override {
        twVNDockingBar::ApplyLook(look);
        m_grid->ApplyLook(look);
    }

    wxWindow* GetFocusTarget() override { return m_grid->GetGrid(); }

    Model& GetModel() { return m_model; }
    twVNPropertyGrid& GetGrid() { return *m_grid; }

protected:
    // Clears the grid and builds it for the selection. What the build throws reaches the caller; the
    // groups built so far are shown.
    template <class Selection>
    void Setup(const Selection& selection) {
        m_model.SetDocument(GetMainActiveDocument());
        wxON_BLOCK_EXIT_OBJ0(*m_grid, twVNPropertyGrid::Mirror);
        m_model.SetupProperties(selection);
    }

private:
    Model m_model;
    twVNPropertyGrid* m_grid;
};
