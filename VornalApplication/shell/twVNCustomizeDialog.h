#pragma once

#include <wx/dialog.h>

class CMainFrame;

// "Customize...": a window beside the frame that shows and hides every bar and toolbar and puts
// the default layout back. It does not block the frame; the frame owns it.
class twVNCustomizeDialog : public wxDialog {
public:
    explicit twVNCustomizeDialog(CMainFrame& frame);

private:
    CMainFrame& m_frame;
};
