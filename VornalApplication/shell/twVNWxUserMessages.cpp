#include "twVNWxUserMessages.h"

#include "twVNFileFilters.h"
#include "twVNToolkitStrings.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcscreen.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
// After the toolkit's own box, on which it builds.
#include <wx/generic/msgdlgg.h>
#include <wx/settings.h>
#include <wx/window.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>

namespace {

using platform::Answer;
using platform::MessageIcon;

long IconStyle(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information:
        return wxICON_INFORMATION;
    case MessageIcon::Warning:
        return wxICON_WARNING;
    case MessageIcon::Error:
        return wxICON_ERROR;
    case MessageIcon::Question:
        return wxICON_QUESTION;
    case MessageIcon::None:
        break;
    }
    // The toolkit's own box shows no icon only when given no icon bit: wxICON_NONE is one of them,
    // and it shows every icon bit other than the four as the error icon.
    return 0;
}

// The main window, when it is there to own a box.
wxWindow* Owner() {
    wxWindow* top = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
    return top != nullptr && top->IsShown() && !top->IsBeingDeleted() ? top : nullptr;
}

// Where a line too wide for `width` is broken: at the last blank before which it fits, or else at its
// first blank (a word wider than the width stays whole); npos where it fits or cannot be broken.
size_t BreakAt(const wxDC& dc, const wxString& line, int width) {
    wxArrayInt extents;
    if (line.empty() || !dc.GetPartialTextExtents(line, extents) || extents.back() <= width)
        return wxString::npos;
    const auto fitting =
        static_cast<size_t>(std::upper_bound(extents.begin(), extents.end(), width) - extents.begin());
    const size_t blank = line.rfind(' ', fitting);
    return blank != wxString::npos && blank > 0 ? blank : line.find(' ', 1);
}

// A message's lines broken at blanks to a width in the font of a box's text. Measured on the screen:
// the box has no window of its own yet while its text is set, and a drawing context of a window
// that is not made yet makes the toolkit complain.
wxString Wrapped(const wxString& text, int width) {
    wxScreenDC screen;
    screen.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    wxString wrapped;
    for (wxString rest = text;;) {
        const size_t end = rest.find('\n');
        wxString line = rest.substr(0, end);
        for (size_t blank = BreakAt(screen, line, width); blank != wxString::npos;
             blank = BreakAt(screen, line, width)) {
            wrapped += line.substr(0, blank) + '\n';
            line = line.substr(blank + 1);
        }
        wrapped += line;
        if (end == wxString::npos)
            return wrapped;
        wrapped += '\n';
        rest = rest.substr(end + 1);
    }
}

// The message box of the program: the toolkit's own box, which lays itself out with the toolkit
// (the desktop's native box sizes itself to its text alone, and the window manager then cuts its
// title to "VornalA...lication"). It is made wide enough for its title beside the window manager's
// icon and buttons, and it is left with Escape or the window's close button as the native box is:
// with wxID_CANCEL, whatever its buttons.
class twVNMessageBox : public wxGenericMessageDialog {
public:
    twVNMessageBox(wxWindow* owner, const std::string& title, const std::string& text, long style)
        : wxGenericMessageDialog(owner, wxString::FromUTF8(text), wxString::FromUTF8(title), style) {
        // A report of one long line (a parser's trace, say) would otherwise make the box as wide as
        // the screen, its buttons far from the text.
        SetMessage(Wrapped(GetMessage(), TextWidth()));
        Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
            if (event.GetKeyCode() == WXK_ESCAPE && IsModal())
                EndModal(wxID_CANCEL);
            else
                event.Skip();
        });
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
            if (IsModal())
                EndModal(wxID_CANCEL);
            else
                event.Skip();
        });
    }

    // The width a box needs for its title: the title in bold with room for the window manager's
    // icon and three buttons, each about as wide as the title bar is high.
    static int TitleWidth(const wxTopLevelWindow& box) {
        const wxFont bold = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold();
        int width = 0;
        int height = 0;
        box.GetTextExtent(box.GetTitle(), &width, &height, nullptr, nullptr, &bold);
        return width * 5 / 4 + 8 * height;
    }

    // The widest a line of text gets: half the screen, and no less than a usual box's text.
    static int TextWidth() { return std::max(480, wxSystemSettings::GetMetric(wxSYS_SCREEN_X) / 2); }

    bool Show(bool show = true) override {
        // The toolkit has made the buttons and laid the box out (and centred it) by now; before it
        // shows, it is widened and its default button is made the one Return presses.
        if (show && !IsShown()) {
            if (GetSize().x < TitleWidth(*this)) {
                SetSize(TitleWidth(*this), GetSize().y);
                Centre(wxBOTH | wxCENTER_FRAME);
            }
            MakeDefault(DefaultButton(GetMessageDialogStyle()));
        }
        return wxGenericMessageDialog::Show(show);
    }

private:
    // The button the style names as the default. wxOK_DEFAULT and wxYES_DEFAULT are no bits: the
    // first button.
    static int DefaultButton(long style) {
        if ((style & wxCANCEL_DEFAULT) != 0)
            return wxID_CANCEL;
        if ((style & wxNO_DEFAULT) != 0)
            return wxID_NO;
        return (style & wxYES_NO) != 0 ? wxID_YES : wxID_OK;
    }

    // The toolkit's box honours only wxNO_DEFAULT when it makes its buttons and gives the focus to
    // the first one otherwise; and Return presses the button with the focus, not the default one. A
    // box whose default is Cancel would end the program on Return. So the default button gets both.
    void MakeDefault(int id) {
        if (auto* button = dynamic_cast<wxButton*>(FindWindow(id))) {
            button->SetDefault();
            button->SetFocus();
        }
    }
};

// A box runs over the main window when there is one. Without (at start-up, before the window
// exists) it is centred on the screen: a new window would go wherever the window manager, or none,
// puts it.
template <class Configure>
int RunBox(const std::string& title, const std::string& text, long style, Configure&& configure) {
    wxWindow* owner = Owner();
    twVNMessageBox box(owner, title, text, owner != nullptr ? style : style | wxCENTRE);
    configure(box);
    return box.ShowModal();
}

int ShowBox(const std::string& title, const std::string& text, long style) {
    return RunBox(title, text, style, [](wxMessageDialogBase&) {});
}

} // namespace

void twVNWxUserMessages::Show(const std::string& title, const std::string& text, MessageIcon icon) {
    ShowBox(title, text, wxOK | IconStyle(icon));
}

Answer twVNWxUserMessages::AskOkCancel(const std::string& title, const std::string& text, MessageIcon icon,
                                       Answer defaultAnswer) {
    const long button = defaultAnswer == Answer::Cancel ? wxCANCEL_DEFAULT : wxOK_DEFAULT;
    return ShowBox(title, text, wxOK | wxCANCEL | button | IconStyle(icon)) == wxID_OK ? Answer::Ok
                                                                                       : Answer::Cancel;
}

Answer twVNWxUserMessages::AskYesNo(const std::string& title, const std::string& text, MessageIcon icon,
                                    Answer defaultAnswer, platform::Dismissal dismissal) {
    const long button = defaultAnswer == Answer::No ? wxNO_DEFAULT : wxYES_DEFAULT;
    switch (ShowBox(title, text, wxYES_NO | button | IconStyle(icon))) {
    case wxID_YES:
        return Answer::Yes;
    case wxID_NO:
        return Answer::No;
    default:
        // Escape and the window's close button end the box with wxID_CANCEL, buttons or not.
        return dismissal == platform::Dismissal::Distinct ? Answer::Dismissed : Answer::No;
    }
}

Answer twVNWxUserMessages::AskAbortRetryIgnore(const std::string& title, const std::string& text,
                                               MessageIcon icon, Answer defaultAnswer) {
    // The toolkit's box has three buttons only as Yes, No and Cancel: they carry the three answers.
    const long button = defaultAnswer == Answer::Retry    ? wxNO_DEFAULT
                        : defaultAnswer == Answer::Ignore ? wxCANCEL_DEFAULT
                                                          : wxYES_DEFAULT;
    switch (RunBox(title, text, wxYES_NO | wxCANCEL | button | IconStyle(icon), [](wxMessageDialogBase& box) {
        box.SetYesNoCancelLabels("&Abort", "&Retry", "&Ignore");
    })) {
    case wxID_YES:
        return Answer::Abort;
    case wxID_NO:
        return Answer::Retry;
    default:
        return Answer::Ignore;
    }
}

std::optional<std::string> twVNWxFileChooser::Choose(const platform::FileRequest& request) {
    const bool save = request.kind == platform::FileDialogKind::Save;
    // The replace question is asked below, about the name written: the toolkit's own would ask about
    // the name as typed, before the extension that makes it a file of the type saved.
    long style = save ? wxFD_SAVE : wxFD_OPEN;
    if (!save && request.mustExist)
        style |= wxFD_FILE_MUST_EXIST;
    // "*.stl" as a name only repeats the filter; the dialog starts empty instead. A name with its
    // folder (the file saved last) opens the dialog in that folder: the toolkit takes a bare name.
    // The toolkit shows the name in the dialog's text field, which holds text only: a name that is
    // not UTF-8 is left out (with U+FFFD for its bad bytes, a Save would write another file).
    const wxFileName initial(request.initialName.find_first_of("*?") == std::string::npos
                                 ? ToolkitPathFromBytes(request.initialName)
                                 : wxString());
    const std::filesystem::path initialName = std::filesystem::path(request.initialName).filename();
    wxFileDialog dialog(Owner(), save ? "Save As" : "Open", initial.GetPath(),
                        misc::IsUtf8(initialName.string()) ? initial.GetFullName() : wxString(),
                        wxString::FromUTF8(ToolkitFileFilter(request.filter)), style);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    const std::string chosen = ToolkitPathBytes(dialog.GetPath());
    if (!save)
        return chosen;
    const int filter = dialog.GetFilterIndex();
    const std::string path = WithDefaultExtension(
        chosen, platform::SaveExtension(request, filter < 0 ? SIZE_MAX : static_cast<std::size_t>(filter)),
        request.filter);
    if (wxFileName::FileExists(ToolkitPathFromBytes(path)) &&
        ShowBox("Save As",
                misc::ToUtf8(PathFromToolkit(wxFileName(ToolkitPathFromBytes(path)).GetFullName())) +
                    " already exists.\nDo you want to replace it?",
                wxYES_NO | wxNO_DEFAULT | wxICON_WARNING) != wxID_YES)
        return std::nullopt;
    return path;
}
