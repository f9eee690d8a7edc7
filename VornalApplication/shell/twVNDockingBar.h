#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/panel.h>

#include <cstdint>

struct twVNLook;

// A look's colour (0xRRGGBB) as the toolkit's.
wxColour LookColour(std::uint32_t rgb);

// What every docking bar of the main frame has: a title (shown in its caption or tab), a control
// number (the command that shows and hides it), an optional icon, and the colours of the current
// application look. The frame places the bar in the docking layout; the bar fills itself.
class twVNDockingBar : public wxPanel {
public:
    twVNDockingBar(wxWindow* parent, int controlNumber, const wxString& title,
                   const wxBitmap& icon = wxNullBitmap);

    const wxString& GetTitle() const { return m_title; }
    int GetControlNumber() const { return m_controlNumber; }
    const wxBitmap& GetIcon() const { return m_icon; }

    // Called by the frame whenever the look changes (and once after creation). A bar recolours
    // its own controls; look.native asks for the toolkit's colours.
    virtual void ApplyLook(const twVNLook& look);
    // The control that takes the keyboard when the user moves to this bar (F6).
    virtual wxWindow* GetFocusTarget() { return m_content; }

protected:
    // Lays one content window over the whole bar less a one-pixel frame, as every bar with a
    // single control does. The content is never made smaller than `minimum`, the least it can draw
    // itself in (its scroll bars, a grid's description area): a bar smaller than that, as the
    // docking layout makes them for a moment while it is built, shows a part of it.
    void SetContent(wxWindow* content, wxSize minimum);

private:
    void LayoutContent();

    wxWindow* m_content = nullptr;
    wxSize m_contentMinimum;
    int m_controlNumber;
    wxString m_title;
    wxBitmap m_icon;
};
