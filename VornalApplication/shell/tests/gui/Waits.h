#pragma once

// What window tests wait for besides the program's own state: a dialog that shows, the mouse's
// events reaching a window.

#include "twVNToolkitStrings.h"

#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/filedlg.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

// Acts on a modal dialog once it shows, and once it is ready for what the test does with it: asked
// from a timer in the dialog's own loop, since how long a dialog takes to show depends on the
// machine's load. A dialog that is not ready after a long while is ended with wxID_NONE, so that a
// test goes on and tells it.
class WhenShown {
public:
    WhenShown() {
        m_poll.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Poll(); });
    }
    WhenShown(const WhenShown&) = delete;
    WhenShown& operator=(const WhenShown&) = delete;

    void Start(wxDialog& dialog, std::function<void()> act, std::function<bool()> ready = {}) {
        m_dialog = &dialog;
        m_act = std::move(act);
        m_ready = std::move(ready);
        m_giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        m_poll.Start(20);
    }
    void Stop() {
        m_poll.Stop();
        m_dialog = nullptr;
    }

    // The dialogs ended because they did not get ready.
    int givenUp = 0;

private:
    void Poll() {
        if (m_dialog == nullptr)
            return;
        if (m_dialog->IsShown() && (!m_ready || m_ready())) {
            const std::function<void()> act = std::move(m_act);
            Stop();
            act();
        } else if (std::chrono::steady_clock::now() > m_giveUp) {
            wxDialog* const dialog = m_dialog;
            Stop();
            ++givenUp;
            dialog->EndModal(wxID_NONE);
        }
    }

    wxDialog* m_dialog = nullptr;
    std::function<void()> m_act;
    std::function<bool()> m_ready;
    std::chrono::steady_clock::time_point m_giveUp;
    wxTimer m_poll;
};

// Whether the file dialog shows the folder of the file with the file's name typed: it takes the
// folder from the disk after it shows, and OK before that chooses nothing or another file. The
// dialog may complete the name typed with the rest of a file's name there.
inline bool Holds(const wxFileDialog& dialog, const std::filesystem::path& file) {
    return dialog.GetPath().StartsWith(ToolkitPathFromBytes(file.string()));
}

// The mouse's button and motion events a window receives while this lives (they go on to the
// window's own handling).
class MouseEvents {
public:
    explicit MouseEvents(wxWindow& window) : m_window(window) {
        for (const wxEventTypeTag<wxMouseEvent>& type : Types())
            m_window.Bind(type, &MouseEvents::Note, this);
    }
    ~MouseEvents() {
        for (const wxEventTypeTag<wxMouseEvent>& type : Types())
            m_window.Unbind(type, &MouseEvents::Note, this);
    }
    MouseEvents(const MouseEvents&) = delete;
    MouseEvents& operator=(const MouseEvents&) = delete;

    std::size_t Count(wxEventType type) const {
        return static_cast<std::size_t>(std::count(m_received.begin(), m_received.end(), type));
    }

private:
    static std::array<wxEventTypeTag<wxMouseEvent>, 3> Types() {
        return {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION};
    }

    void Note(wxMouseEvent& event) {
        event.Skip();
        m_received.push_back(event.GetEventType());
    }

    wxWindow& m_window;
    std::vector<wxEventType> m_received;
};
