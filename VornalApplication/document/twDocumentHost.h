#pragma once

#include "twVornalInterface/vnTypes.h"

#include "misc/twString.h"

#include <functional>
#include <utility>

// How the document reaches the user interface without knowing it: the main frame's update
// operations, the time slider bar, and what the application framework does for a document.
// CMainFrame (through the application) implements it; a document without a host is silent.
//
// Every operation returns silently when the window it concerns (main frame, active view, bar)
// does not exist. They are called on the user-interface thread, also from inside the library's
// blocking time call, and must not throw.
class twDocumentHost {
public:
    virtual ~twDocumentHost() = default;

    // The main frame's update operations.
    virtual void UpdateUI(const SimulationIndex& index) = 0;
    virtual void UpdateUIProperties(const SimulationIndex& index) = 0;
    virtual void UpdateNodeProperties(const Vornal::vnNodeID& node) = 0;
    virtual void UpdateOutputWindow(const misc::twstring& command, const SimulationIndex& index) = 0;
    // Moves the slider forward (never back) and the timeline to the library's current time.
    virtual void UpdateProgress() = 0;
    virtual void SetStatusText(const misc::twstring& text) = 0;
    virtual void ResetUI() = 0;
    virtual void ResetViews() = 0;
    virtual void InvalidateEdgeLines() = 0;
    virtual void InvalidateMeasureBox() = 0;
    // Dispatches what is queued without waiting; false when the program was asked to quit. Commands,
    // the slider and the close button run inside it: the document calls it only through its own
    // PumpMessages, which knows that.
    virtual bool PumpMessages() = 0;

    // A run that reports its progress event by event (the library's time call) begins and ends.
    // In between, a host may hold the status text and the progress it is given and show them, with
    // a turn of its message pump, at a pace of its own in wall time; at the end it shows at once
    // what it held. A host that shows everything when it is given needs neither.
    virtual void BeginRun() {}
    virtual void EndRun() {}

    // The time slider bar.
    virtual void SetProgressPosition(int position) = 0;
    virtual void SetSliderPosition(int position) = 0;
    virtual void ResetTimeline() = 0;

    // The framework.
    virtual bool HasMainWindow() const = 0;
    // Invalidates every view of the document; they paint at their next paint.
    virtual void UpdateAllViews() = 0;
    // A close request to the main window, handled at once (the frame asks the document first).
    virtual void CloseMainWindow() = 0;
    // Ends the process with the code, without closing windows.
    virtual void EndProcess(int exitCode) = 0;
    virtual void SetTitle(const misc::twstring& title) = 0;
};

// Holds a run of the host open while it lives: its end is shown however the run ends.
class twHostRun {
public:
    explicit twHostRun(twDocumentHost& host) : m_host(host) { m_host.BeginRun(); }
    ~twHostRun() { m_host.EndRun(); }
    twHostRun(const twHostRun&) = delete;
    twHostRun& operator=(const twHostRun&) = delete;

private:
    twDocumentHost& m_host;
};

// What a document talks to while there is no main window to show anything: nothing happens, and
// ending the process is handed to the action given, if any (the application's, before its main
// frame exists and after it has gone).
class twSilentDocumentHost : public twDocumentHost {
public:
    twSilentDocumentHost() = default;
    explicit twSilentDocumentHost(std::function<void(int exitCode)> endProcess)
        : endProcess_(std::move(endProcess)) {}

    void UpdateUI(const SimulationIndex&) override {}
    void UpdateUIProperties(const SimulationIndex&) override {}
    void UpdateNodeProperties(const Vornal::vnNodeID&) override {}
    void UpdateOutputWindow(const misc::twstring&, const SimulationIndex&) override {}
    void UpdateProgress() override {}
    void SetStatusText(const misc::twstring&) override {}
    void ResetUI() override {}
    void ResetViews() override {}
    void InvalidateEdgeLines() override {}
    void InvalidateMeasureBox() override {}
    bool PumpMessages() override { return true; }
    void SetProgressPosition(int) override {}
    void SetSliderPosition(int) override {}
    void ResetTimeline() override {}
    bool HasMainWindow() const override { return false; }
    void UpdateAllViews() override {}
    void CloseMainWindow() override {}
    void EndProcess(int exitCode) override {
        if (endProcess_)
            endProcess_(exitCode);
    }
    void SetTitle(const misc::twstring&) override {}

private:
    std::function<void(int exitCode)> endProcess_;
};
