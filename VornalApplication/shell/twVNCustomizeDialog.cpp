/*
 * Builds the Customize window, which does not block the frame: one check box per bar, labelled
 * like the matching View > Toolbars item, plus Reset Layout and Close buttons. Every action goes
 * to the frame. Checking a box calls ShowBar, update events set each box from IsBarShown, and
 * Reset Layout calls ResetLayout. Closing only hides the dialog, so the frame can show the same
 * window again.
 */
#include "twVNCustomizeDialog.h"

#include "MainFrm.h"
#include "twVNCommands.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

twVNCustomizeDialog::twVNCustomizeDialog(CMainFrame& frame)
    : wxDialog(&frame, wxID_ANY, "Customize", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxFRAME_FLOAT_ON_PARENT),
      m_frame(frame) {
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Toolbars and bars");
    // The same bars as View > Toolbars, found through the menu so the two lists cannot differ.
    wxMenuBar* bar = frame.GetMenuBar();
    for (int id : {Command::MainToolBar, Command::SimulationToolBar, Command::SimulationTreeBar,
                   Command::SimulationPropertiesBar, Command::KinematicTreeBar, Command::NodePropertiesBar,
                   Command::OutputBar, Command::ControlBar}) {
        // The menu item's id is the command number less 0x8000; with no menu bar or no such item
        // the box gets an empty label.
        const wxMenuItem* item = bar != nullptr ? bar->FindItem(Command::WindowId(id)) : nullptr;
        auto* check =
            new wxCheckBox(box->GetStaticBox(), wxID_ANY, item != nullptr ? item->GetItemLabelText() : "");
        check->Bind(wxEVT_CHECKBOX,
                    [this, id](wxCommandEvent& event) { m_frame.ShowBar(id, event.IsChecked()); });
        // The box keeps no state of its own: a bar shown or hidden elsewhere changes its check at
        // the next update.
        check->Bind(wxEVT_UPDATE_UI,
                    [this, id](wxUpdateUIEvent& event) { event.Check(m_frame.IsBarShown(id)); });
        box->Add(check, 0, wxALL, 4);
    }
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* reset = new wxButton(this, wxID_ANY, "&Reset Layout");
    reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_frame.ResetLayout(); });
    auto* close = new wxButton(this, wxID_CLOSE, "&Close");
    close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); });
    buttons->Add(reset, 0, wxRIGHT, 8);
    buttons->Add(close);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(box, 1, wxEXPAND | wxALL, 8);
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(sizer);
    // Escape acts as the Close button, and the window's close box also only hides, so none of the
    // three destroys the dialog.
    SetEscapeId(wxID_CLOSE);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
}
