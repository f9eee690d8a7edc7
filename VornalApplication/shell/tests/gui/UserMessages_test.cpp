// The toolkit's message boxes behind the user's questions: which button a plain Enter takes, what
// the box answers when it is left with Escape or the window's close button, and which icon it shows.
// The boxes are
// intercepted where the toolkit would show them and closed with the id a button, Escape or the
// close button gives (the toolkit's own box over the main window ends with wxID_CANCEL when it is
// left without a button, whether it has a Cancel button or not), before the main window exists and
// over it.

#include "ShellFixture.h"
#include "Waits.h"

#include "twVNCommands.h"
#include "twVNWxUserMessages.h"

#include <gtest/gtest.h>

#include <wx/artprov.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::Answer;
using platform::Dismissal;
using platform::MessageIcon;

// Closes every modal box with a given id before it shows, and keeps its style.
class ClosingHook : public wxModalDialogHook {
public:
    explicit ClosingHook(int closeWith) : closeWith_(closeWith) { Register(); }
    ~ClosingHook() override { Unregister(); }

    std::optional<long> style;
    std::string text;

protected:
    int Enter(wxDialog* dialog) override {
        if (const auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            style = box->GetMessageDialogStyle();
            text = box->GetMessage().utf8_string();
        }
        return closeWith_;
    }
    void Exit(wxDialog*) override {}

private:
    int closeWith_;
};

enum class Question { OkCancel, YesNo, YesNoDistinct };

struct BoxCase {
    const char* name;
    Question question;
    Answer defaultAnswer;
    int closedWith;
    long defaultStyle; // the style bit that names the default button, 0 for the box's first
    Answer answer;
};

const BoxCase kCases[] = {
    {"report, OK", Question::OkCancel, Answer::Cancel, wxID_OK, wxCANCEL_DEFAULT, Answer::Ok},
    {"report, Enter or Escape", Question::OkCancel, Answer::Cancel, wxID_CANCEL, wxCANCEL_DEFAULT,
     Answer::Cancel},
    {"OK by default", Question::OkCancel, Answer::Ok, wxID_OK, 0, Answer::Ok},
    {"open question, Yes", Question::YesNoDistinct, Answer::Yes, wxID_YES, 0, Answer::Yes},
    {"open question, No", Question::YesNoDistinct, Answer::Yes, wxID_NO, 0, Answer::No},
    {"open question, Escape", Question::YesNoDistinct, Answer::Yes, wxID_CANCEL, 0, Answer::Dismissed},
    {"other question, Escape", Question::YesNo, Answer::Yes, wxID_CANCEL, 0, Answer::No},
    {"No by default", Question::YesNo, Answer::No, wxID_NO, wxNO_DEFAULT, Answer::No},
};

class WxUserMessagesTest : public ShellFixture {};

TEST_F(WxUserMessagesTest, DefaultButtonsAndBoxesLeftWithoutAButton) {
    twVNWxUserMessages messages;
    for (const bool mainWindow : {false, true}) {
        if (mainWindow) {
            ASSERT_TRUE(Start());
        }
        for (const BoxCase& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + (mainWindow ? " over the main window" : " before it"));
            ClosingHook hook(c.closedWith);
            Answer answer = Answer::Abort;
            switch (c.question) {
            case Question::OkCancel:
                answer =
                    messages.AskOkCancel("Title", "Quit application?", MessageIcon::Warning, c.defaultAnswer);
                break;
            case Question::YesNo:
                answer = messages.AskYesNo("Title", "Quit application?", MessageIcon::Question,
                                           c.defaultAnswer, Dismissal::AsNo);
                break;
            case Question::YesNoDistinct:
                answer = messages.AskYesNo("Title", "Quit application?", MessageIcon::Question,
                                           c.defaultAnswer, Dismissal::Distinct);
                break;
            }
            EXPECT_EQ(answer, c.answer) << platform::AnswerName(answer);
            ASSERT_TRUE(hook.style);
            EXPECT_EQ(hook.text, "Quit application?");
            const long defaults =
                *hook.style & (wxCANCEL_DEFAULT | wxNO_DEFAULT | wxOK_DEFAULT | wxYES_DEFAULT);
            // wxOK_DEFAULT and wxYES_DEFAULT are 0: the first button.
            EXPECT_EQ(defaults, c.defaultStyle);
        }
    }
}

// Lets every box show and presses Return on the keyboard, as a user does who does not read it. A box
// that the key does not end is ended after a while with an id no button has, so that the test goes
// on and tells it.
class ReturnHook : public wxModalDialogHook {
public:
    ReturnHook() {
        Register();
        m_giveUp.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (m_box != nullptr) {
                ++unanswered;
                m_box->EndModal(wxID_NONE);
            }
        });
    }
    ~ReturnHook() override { Unregister(); }

    int pressed = 0;
    int unanswered = 0;

protected:
    int Enter(wxDialog* dialog) override {
        // The toolkit's box enters twice, once before it has made its buttons.
        if (auto* box = dynamic_cast<wxGenericMessageDialog*>(dialog); box != nullptr && box != m_box) {
            m_box = box;
            ++pressed;
            m_whenShown.Start(*box, [this] {
                // The window manager gives a new box the keyboard; on a screen without one the keyboard
                // goes to the window under the pointer.
                wxUIActionSimulator input;
                const wxRect rect = m_box->GetScreenRect();
                input.MouseMove(rect.x + rect.width / 2, rect.y + rect.height / 3);
                input.Char(WXK_RETURN);
                m_giveUp.StartOnce(30000);
            });
        }
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override {
        if (dialog == m_box) {
            m_box = nullptr;
            m_whenShown.Stop();
            m_giveUp.Stop();
        }
    }

private:
    wxGenericMessageDialog* m_box = nullptr;
    WhenShown m_whenShown;
    wxTimer m_giveUp;
};

// Return takes the button the caller names as the default, in every kind of box the program asks.
TEST_F(WxUserMessagesTest, ReturnChoosesTheDefaultButton) {
    twVNWxUserMessages messages;
    const auto okCancel = [&](Answer defaultAnswer) {
        return messages.AskOkCancel("VornalApplication", "Quit application?", MessageIcon::Warning,
                                    defaultAnswer);
    };
    const auto yesNo = [&](Answer defaultAnswer) {
        return messages.AskYesNo("VornalApplication", "A question?", MessageIcon::Question, defaultAnswer,
                                 Dismissal::Distinct);
    };
    const auto abortRetryIgnore = [&](Answer defaultAnswer) {
        return messages.AskAbortRetryIgnore("VornalApplication", "A warning message:", MessageIcon::None,
                                            defaultAnswer);
    };
    const struct {
        const char* name;
        std::function<Answer(Answer)> ask;
        Answer defaultAnswer;
    } cases[] = {
        {"failure report", okCancel, Answer::Cancel},
        {"OK/Cancel with OK", okCancel, Answer::Ok},
        {"Yes/No with Yes", yesNo, Answer::Yes},
        {"Yes/No with No", yesNo, Answer::No},
        {"warning with Abort", abortRetryIgnore, Answer::Abort},
        {"warning with Retry", abortRetryIgnore, Answer::Retry},
        {"warning with Ignore", abortRetryIgnore, Answer::Ignore},
    };
    for (const bool mainWindow : {false, true}) {
        if (mainWindow) {
            ASSERT_TRUE(Start());
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (mainWindow ? " over the main window" : " before it"));
            ReturnHook hook;
            const Answer answer = c.ask(c.defaultAnswer);
            EXPECT_EQ(hook.pressed, 1);
            EXPECT_EQ(hook.unanswered, 0) << "Return did not end the box";
            EXPECT_STREQ(platform::AnswerName(answer), platform::AnswerName(c.defaultAnswer));
        }
    }

    // The program's own questions when a file is opened over a simulation: Return does not replace
    // the simulation (which would lose it and what was set in it), and adds a program to it.
    Stop();
    ASSERT_TRUE(Start(wxString(), L"twVornal.dll"));
    ASSERT_TRUE(OpenExample("generic_tool.nc"));
    const misc::twstring saved = misc::FromUtf8((folder.Path() / "saved.vnap").string());
    ASSERT_TRUE(Doc().OnSaveDocument(saved));
    Frame().SendCommand(Command::FileNew);
    ASSERT_TRUE(OpenExample("milling_cube.nc"));
    platform::SetUserMessages(std::make_shared<twVNWxUserMessages>());
    const auto processNames = [] {
        std::vector<Vornal::vnProcessID> ids;
        Doc().GetManager()->GetProcessIDs(ids);
        std::vector<std::string> names;
        for (const Vornal::vnProcessID& id : ids)
            names.push_back(misc::ToUtf8(Doc().GetManager()->GetProcessName(id)));
        return names;
    };
    const struct {
        const char* name;
        wxString file;
        std::vector<std::string> processes;
    } questions[] = {
        {"replace the simulation: No", wxString(saved), {"milling_cube"}},
        {"add the toolpath: Yes",
         Example("turning_cylinder.nc").string(),
         {"milling_cube", "turning_cylinder 01 "}},
    };
    for (const auto& q : questions) {
        SCOPED_TRACE(q.name);
        ReturnHook hook;
        App().OpenDocumentFile(q.file);
        EXPECT_EQ(hook.pressed, 1);
        EXPECT_EQ(hook.unanswered, 0) << "Return did not end the box";
        EXPECT_EQ(processNames(), q.processes);
    }
}

// The user who presses Return on every box: the toolpath is added (Yes), the failure of its file is
// a message naming it, and the program and the simulation played to its end stay.
TEST_F(WxUserMessagesTest, ReturnOnAFailureReportKeepsTheProgramAndItsSimulation) {
    ASSERT_TRUE(Start(wxString(), L"twVornal.dll"));
    ASSERT_TRUE(OpenExample("milling_cube.nc"));
    Frame().SendCommand(Command::SimulationSetToEnd);
    const float end = Doc().GetManager()->GetSimulationTime();
    ASSERT_GT(end, 0.0f);
    const std::filesystem::path text = folder.Path() / "notes.nc";
    std::ofstream(text) << "These are notes, not a program.\n";
    platform::SetUserMessages(std::make_shared<twVNWxUserMessages>());

    ReturnHook hook;
    App().OpenDocumentFile(text.string());
    Pump(20);

    EXPECT_EQ(hook.pressed, 2) << "the question to add the toolpath, then the message";
    EXPECT_EQ(hook.unanswered, 0);
    ASSERT_NE(App().GetMainFrame(), nullptr);
    EXPECT_FALSE(App().IsExitRequested());
    EXPECT_FALSE(App().GetExitCode());
    ASSERT_NE(Doc().GetManager(), nullptr);
    EXPECT_EQ(Doc().GetManager()->GetSimulationTime(), end);
    EXPECT_EQ(StatusText().rfind("Cannot open '" + text.string() + "': ", 0), 0u) << StatusText();
}

// Lets every box show, then measures it and leaves it as the user does: with Escape or with the
// window's close button.
class LeavingHook : public wxModalDialogHook {
public:
    enum class Way { Escape, CloseButton };

    explicit LeavingHook(Way way) : way_(way) { Register(); }
    ~LeavingHook() override { Unregister(); }

    int width = 0;
    // What the title needs at the least: its text in bold, and beside it the window manager's icon
    // and buttons, each at least as wide as the title's text is high.
    int titleNeeds = 0;

protected:
    int Enter(wxDialog* dialog) override {
        if (dialog != box_) {
            box_ = dialog;
            whenShown_.Start(*dialog, [this] { Leave(); });
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    void Leave() {
        width = box_->GetSize().x;
        const wxFont bold = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold();
        int text = 0;
        int height = 0;
        box_->GetTextExtent(box_->GetTitle(), &text, &height, nullptr, nullptr, &bold);
        titleNeeds = text + 4 * height;
        if (way_ == Way::Escape) {
            wxKeyEvent escape(wxEVT_CHAR_HOOK);
            escape.m_keyCode = WXK_ESCAPE;
            escape.SetEventObject(box_);
            box_->GetEventHandler()->ProcessEvent(escape);
        } else {
            box_->Close();
        }
    }

    Way way_;
    wxDialog* box_ = nullptr;
    WhenShown whenShown_;
};

TEST_F(WxUserMessagesTest, ABoxShowsItsWholeTitleAndEscapeOrTheCloseButtonLeaveIt) {
    twVNWxUserMessages messages;
    for (const bool mainWindow : {false, true}) {
        if (mainWindow) {
            ASSERT_TRUE(Start());
        }
        for (const LeavingHook::Way way : {LeavingHook::Way::Escape, LeavingHook::Way::CloseButton}) {
            SCOPED_TRACE(std::string(way == LeavingHook::Way::Escape ? "Escape" : "close button") +
                         (mainWindow ? " over the main window" : " before it"));
            {
                LeavingHook hook(way);
                EXPECT_EQ(messages.AskYesNo("VornalApplication",
                                            "Add toolpath \n\nmilling_cube.nc\n\nto current simulation ?",
                                            MessageIcon::Question, Answer::Yes, Dismissal::Distinct),
                          Answer::Dismissed);
                EXPECT_GE(hook.width, hook.titleNeeds);
            }
            {
                LeavingHook hook(way);
                EXPECT_EQ(messages.AskOkCancel("VornalApplication", "Quit application?", MessageIcon::Warning,
                                               Answer::Ok),
                          Answer::Cancel);
                EXPECT_GE(hook.width, hook.titleNeeds);
            }
        }
    }
}

TEST_F(WxUserMessagesTest, ALongLineOfTextWrapsToHalfTheScreen) {
    twVNWxUserMessages messages;
    std::string trace = "Debug information:";
    // As long as a parser's trace gets; the toolkit keeps a box at least half again as wide as it
    // is high, so a much longer text makes a wider box.
    while (trace.size() < 1200)
        trace += " TARGETFILE > T^ARGETFILE | TOOL > T^OOL";
    LeavingHook hook(LeavingHook::Way::Escape);
    messages.Show("VornalApplication", "Exception in Vornal:\n\n" + trace, MessageIcon::Warning);
    ASSERT_GT(hook.width, 0);
    const int screen = wxSystemSettings::GetMetric(wxSYS_SCREEN_X);
    EXPECT_LE(hook.width, std::max(480, screen / 2) + 200) << "on a screen " << screen << " wide";
}

// The icon a box shows: none, one of the toolkit's four message-box icons, or something else.
enum class ShownIcon { None, Information, Warning, Error, Question, Other };

const char* IconName(ShownIcon icon) {
    constexpr const char* names[] = {"none", "information", "warning", "error", "question", "other"};
    return names[static_cast<int>(icon)];
}

bool SamePicture(const wxImage& a, const wxImage& b) {
    const auto bytes = [](const wxImage& image) {
        return static_cast<std::size_t>(image.GetWidth()) * image.GetHeight();
    };
    return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize() && a.HasAlpha() == b.HasAlpha() &&
           std::memcmp(a.GetData(), b.GetData(), 3 * bytes(a)) == 0 &&
           (!a.HasAlpha() || std::memcmp(a.GetAlpha(), b.GetAlpha(), bytes(a)) == 0);
}

// Reads the picture of the box's one bitmap control, as the box shows it, against the icons the
// toolkit's art provider gives message boxes.
ShownIcon IconOf(const wxWindow& box) {
    std::vector<const wxStaticBitmap*> pictures;
    for (const wxWindow* child : box.GetChildren())
        if (const auto* picture = dynamic_cast<const wxStaticBitmap*>(child);
            picture != nullptr && picture->IsShown())
            pictures.push_back(picture);
    if (pictures.empty())
        return ShownIcon::None;
    if (pictures.size() > 1)
        return ShownIcon::Other;
    const wxImage shown = pictures.front()->GetBitmap().ConvertToImage();
    for (const auto& [style, icon] :
         {std::pair{wxICON_INFORMATION, ShownIcon::Information},
          std::pair{wxICON_WARNING, ShownIcon::Warning}, std::pair{wxICON_ERROR, ShownIcon::Error},
          std::pair{wxICON_QUESTION, ShownIcon::Question}})
        if (SamePicture(shown, wxBitmap(wxArtProvider::GetMessageBoxIcon(style)).ConvertToImage()))
            return icon;
    return ShownIcon::Other;
}

// Lets every box show, notes its text and the icon it shows, and leaves it with Escape.
class IconReadingHook : public wxModalDialogHook {
public:
    struct Box {
        std::string text;
        ShownIcon icon;
    };

    IconReadingHook() { Register(); }
    ~IconReadingHook() override { Unregister(); }

    std::vector<Box> boxes;

protected:
    int Enter(wxDialog* dialog) override {
        // The toolkit's box enters twice, once before it has made its controls.
        if (auto* box = dynamic_cast<wxGenericMessageDialog*>(dialog); box != nullptr && box != m_box) {
            m_box = box;
            m_whenShown.Start(*box, [this] {
                boxes.push_back({m_box->GetMessage().utf8_string(), IconOf(*m_box)});
                m_box->EndModal(wxID_CANCEL);
            });
        }
        return wxID_NONE;
    }
    // The next box may be made where this one was.
    void Exit(wxDialog* dialog) override {
        if (dialog == m_box) {
            m_box = nullptr;
            m_whenShown.Stop();
        }
    }

private:
    wxGenericMessageDialog* m_box = nullptr;
    WhenShown m_whenShown;
};

TEST_F(WxUserMessagesTest, ABoxShowsTheIconItIsGivenAndNoneWithoutOne) {
    twVNWxUserMessages messages;
    const struct {
        MessageIcon given;
        ShownIcon shown;
    } cases[] = {
        {MessageIcon::None, ShownIcon::None},         {MessageIcon::Information, ShownIcon::Information},
        {MessageIcon::Warning, ShownIcon::Warning},   {MessageIcon::Error, ShownIcon::Error},
        {MessageIcon::Question, ShownIcon::Question},
    };
    ASSERT_TRUE(Start());
    for (const auto& c : cases) {
        IconReadingHook hook;
        messages.Show("VornalApplication", "A message.", c.given);
        messages.AskYesNo("VornalApplication", "A question?", c.given, Answer::Yes, Dismissal::AsNo);
        messages.AskOkCancel("VornalApplication", "Quit application?", c.given, Answer::Ok);
        messages.AskAbortRetryIgnore("VornalApplication", "A warning message:", c.given, Answer::Abort);
        ASSERT_EQ(hook.boxes.size(), 4u);
        for (const IconReadingHook::Box& box : hook.boxes)
            EXPECT_EQ(IconName(box.icon), std::string(IconName(c.shown))) << box.text;
    }
}

// The program's own boxes as the user meets them: the save message and the question of a stock cut
// into chunks come without an icon, the report of a failed library call with the exclamation icon.
TEST_F(WxUserMessagesTest, TheProgramsMessagesAndQuestionsShowTheirOwnIcons) {
    Choices({(folder.Path() / "part.vnap").string(), (folder.Path() / "failed.vnap").string()});
    ASSERT_TRUE(Start());
    platform::SetUserMessages(std::make_shared<twVNWxUserMessages>());
    IconReadingHook hook;

    Frame().SendCommand(Command::FileSave);
    Vornal::vnSimulationEvent chunks;
    chunks.kind = Vornal::vnSimulationEvent::Chunks;
    chunks.time = 10.0f;
    chunks.partsBefore = 1.0f;
    chunks.partsAfter = 2.0f;
    library.nextRunEvents = {chunks};
    Frame().SendCommand(Command::SimulationPlay);
    library.failing.insert("SaveSimulation");
    Frame().SendCommand(Command::FileSaveAs);

    ASSERT_EQ(hook.boxes.size(), 3u);
    EXPECT_EQ(hook.boxes[0].text, "Simulation part successfully saved.");
    EXPECT_STREQ(IconName(hook.boxes[0].icon), "none");
    EXPECT_NE(hook.boxes[1].text.find("Continue chunk processing?"), std::string::npos) << hook.boxes[1].text;
    EXPECT_STREQ(IconName(hook.boxes[1].icon), "none");
    EXPECT_EQ(hook.boxes[2].text, "Cannot save the simulation to '" +
                                      (folder.Path() / "failed.vnap").string() + "': SaveSimulation failed")
        << hook.boxes[2].text;
    EXPECT_STREQ(IconName(hook.boxes[2].icon), "warning");
    EXPECT_NE(App().GetMainFrame(), nullptr);
}

} // namespace
